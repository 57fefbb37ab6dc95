// The notice bar of a web-view window: one line over the foot of the page
// that tells the user what the window did on its own (a file saved, a page
// that stopped), with a button that opens a folder when there is one. It
// hides itself after a while or when closed.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr guint kShownSeconds = 20;
constexpr int kOpenFolder = 1;

struct NoticeState {
  GtkLabel* label = nullptr;
  GtkWidget* open_folder = nullptr;
  std::string folder_uri;
  guint hide_source = 0;
};

NoticeState& StateOf(GtkWidget* bar) {
  return *static_cast<NoticeState*>(g_object_get_data(G_OBJECT(bar), "velmora-notice"));
}

void Hide(GtkWidget* bar) {
  NoticeState& state = StateOf(bar);
  if (state.hide_source != 0) g_source_remove(state.hide_source);
  state.hide_source = 0;
  gtk_widget_hide(bar);
}

void OnResponse(GtkInfoBar* bar, gint response, gpointer) {
  NoticeState& state = StateOf(GTK_WIDGET(bar));
  if (response == kOpenFolder && !state.folder_uri.empty()) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(bar));
    gtk_show_uri_on_window(GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
                           state.folder_uri.c_str(), GDK_CURRENT_TIME, nullptr);
  }
  Hide(GTK_WIDGET(bar));
}

}  // namespace

void AttachNotice(WebViewWindow& window, GtkOverlay* overlay) {
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_INFO);
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  gtk_widget_set_valign(bar, GTK_ALIGN_END);
  gtk_widget_set_halign(bar, GTK_ALIGN_FILL);

  auto* state = new NoticeState;
  g_object_set_data_full(G_OBJECT(bar), "velmora-notice", state, [](gpointer data) {
    auto* owned = static_cast<NoticeState*>(data);
    if (owned->hide_source != 0) g_source_remove(owned->hide_source);
    delete owned;
  });
  GtkWidget* label = gtk_label_new("");
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_selectable(GTK_LABEL(label), TRUE);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar))), label);
  state->label = GTK_LABEL(label);
  state->open_folder = gtk_info_bar_add_button(GTK_INFO_BAR(bar), window.texts.open_folder.c_str(), kOpenFolder);
  g_signal_connect(bar, "response", G_CALLBACK(OnResponse), nullptr);

  AddHiddenBar(window.texts, overlay, bar);
  window.notice = bar;
}

void ShowNotice(WebViewWindow& window, const std::string& text,
                const std::optional<std::filesystem::path>& folder) {
  if (window.notice == nullptr) return;
  NoticeState& state = StateOf(window.notice);
  gtk_label_set_text(state.label, text.c_str());
  state.folder_uri.clear();
  if (folder) {
    if (gchar* uri = g_filename_to_uri(folder->c_str(), nullptr, nullptr)) {
      state.folder_uri = uri;
      g_free(uri);
    }
  }
  gtk_widget_set_visible(state.open_folder, !state.folder_uri.empty());
  if (state.hide_source != 0) g_source_remove(state.hide_source);
  state.hide_source = g_timeout_add_seconds(
      kShownSeconds,
      [](gpointer bar) -> gboolean {
        StateOf(GTK_WIDGET(bar)).hide_source = 0;
        gtk_widget_hide(GTK_WIDGET(bar));
        return G_SOURCE_REMOVE;
      },
      window.notice);
  gtk_widget_show(window.notice);
}

}  // namespace velmora::framework::gtk
