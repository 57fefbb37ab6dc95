// The bars over the page's foot (the notice, the permission question) lie
// in one column there, each above the next, so that none covers another:
// a notice that comes while a question waits leaves both to be read. The
// column shows only while a bar of it does, and covers no more of the page
// than its bars.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kColumnKey = "velmora-foot-bars";

void FollowBars(GtkWidget* column) {
  bool any = false;
  gtk_container_foreach(
      GTK_CONTAINER(column),
      [](GtkWidget* bar, gpointer data) { *static_cast<bool*>(data) |= gtk_widget_get_visible(bar); }, &any);
  gtk_widget_set_visible(column, any);
}

}  // namespace

void AddFootBar(const WindowTexts& texts, GtkOverlay* overlay, GtkWidget* bar) {
  auto* column = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(overlay), kColumnKey));
  if (column == nullptr) {
    column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_valign(column, GTK_ALIGN_END);
    gtk_widget_set_halign(column, GTK_ALIGN_FILL);
    gtk_widget_set_no_show_all(column, TRUE);
    gtk_overlay_add_overlay(overlay, column);
    g_object_set_data(G_OBJECT(overlay), kColumnKey, column);
  }
  ApplyTextDirection(texts, bar);
  gtk_widget_show_all(bar);
  gtk_widget_hide(bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  gtk_box_pack_start(GTK_BOX(column), bar, FALSE, FALSE, 0);
  g_signal_connect_swapped(bar, "notify::visible", G_CALLBACK(FollowBars), column);
}

}  // namespace velmora::framework::gtk
