// The find bar of a web-view window (Ctrl+F): a search field over the top of
// the page with the number of matches and buttons for the previous and next
// match. Enter finds the next match, Shift+Enter the previous one, and Escape
// closes the bar and returns the keys to the page. It reads the way the
// shell's texts do.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr guint kFindOptions = WEBKIT_FIND_OPTIONS_CASE_INSENSITIVE | WEBKIT_FIND_OPTIONS_WRAP_AROUND;

struct FindBar {
  WebViewWindow* window = nullptr;
  GtkEntry* entry = nullptr;
  GtkLabel* matches = nullptr;
};

FindBar& Of(gpointer data) { return *static_cast<FindBar*>(data); }

WebKitFindController* Controller(const FindBar& bar) {
  return webkit_web_view_get_find_controller(bar.window->web_view);
}

void OnSearchChanged(GtkSearchEntry*, gpointer data) {
  FindBar& bar = Of(data);
  const char* text = gtk_entry_get_text(bar.entry);
  if (text == nullptr || *text == '\0') {
    webkit_find_controller_search_finish(Controller(bar));
    gtk_label_set_text(bar.matches, "");
    return;
  }
  webkit_find_controller_search(Controller(bar), text, kFindOptions, G_MAXUINT);
  webkit_find_controller_count_matches(Controller(bar), text, kFindOptions, G_MAXUINT);
}

void OnCountedMatches(WebKitFindController*, guint count, gpointer data) {
  FindBar& bar = Of(data);
  const WindowTexts& texts = bar.window->texts;
  const std::string shown = count == 0 ? texts.find_no_matches
                                       : FillText(texts.find_matches, "{count}", WriteNumber(texts, count));
  gtk_label_set_text(bar.matches, shown.c_str());
}

void OnFailedToFind(WebKitFindController*, gpointer data) {
  FindBar& bar = Of(data);
  gtk_label_set_text(bar.matches, bar.window->texts.find_no_matches.c_str());
}

void FindNext(FindBar& bar) {
  const char* text = gtk_entry_get_text(bar.entry);
  if (text != nullptr && *text != '\0') webkit_find_controller_search_next(Controller(bar));
}

void FindPrevious(FindBar& bar) {
  const char* text = gtk_entry_get_text(bar.entry);
  if (text != nullptr && *text != '\0') webkit_find_controller_search_previous(Controller(bar));
}

gboolean OnEntryKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter) return FALSE;
  if ((event->state & GDK_SHIFT_MASK) != 0) {
    FindPrevious(Of(data));
  } else {
    FindNext(Of(data));
  }
  return TRUE;
}

GtkWidget* Button(const std::string& label, GCallback clicked, gpointer data) {
  GtkWidget* button = gtk_button_new_with_label(label.c_str());
  gtk_widget_set_can_focus(button, FALSE);  // the keys stay in the field
  SetAccessibleName(button, label);
  g_signal_connect_swapped(button, "clicked", clicked, data);
  return button;
}

}  // namespace

void AttachFindBar(WebViewWindow& window, GtkOverlay* overlay) {
  auto* bar = new FindBar{&window, nullptr, nullptr};
  GtkWidget* frame = gtk_frame_new(nullptr);
  g_object_set_data_full(G_OBJECT(frame), "velmora-find-bar", bar,
                         [](gpointer data) { delete static_cast<FindBar*>(data); });
  gtk_style_context_add_class(gtk_widget_get_style_context(frame), "app-notification");
  gtk_widget_set_valign(frame, GTK_ALIGN_START);
  gtk_widget_set_halign(frame, GTK_ALIGN_END);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 6);
  gtk_container_set_border_width(GTK_CONTAINER(row), 6);
  GtkWidget* entry = gtk_search_entry_new();
  gtk_entry_set_placeholder_text(GTK_ENTRY(entry), window.texts.find_placeholder.c_str());
  // GTK names a search field "Search", in English.
  SetAccessibleName(entry, window.texts.find_placeholder);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 24);
  bar->entry = GTK_ENTRY(entry);
  GtkWidget* matches = gtk_label_new("");
  gtk_label_set_width_chars(GTK_LABEL(matches), 10);
  bar->matches = GTK_LABEL(matches);
  gtk_box_pack_start(GTK_BOX(row), entry, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), matches, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), Button(window.texts.find_previous, G_CALLBACK(+[](FindBar* b) { FindPrevious(*b); }), bar),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), Button(window.texts.find_next, G_CALLBACK(+[](FindBar* b) { FindNext(*b); }), bar),
                     FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), Button(window.texts.find_close, G_CALLBACK(+[](FindBar* b) { CloseFindBar(*b->window); }), bar),
                     FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(frame), row);

  g_signal_connect(entry, "search-changed", G_CALLBACK(OnSearchChanged), bar);
  g_signal_connect(entry, "key-press-event", G_CALLBACK(OnEntryKey), bar);
  WebKitFindController* controller = webkit_web_view_get_find_controller(window.web_view);
  g_signal_connect(controller, "counted-matches", G_CALLBACK(OnCountedMatches), bar);
  g_signal_connect(controller, "failed-to-find-text", G_CALLBACK(OnFailedToFind), bar);
  // The bar goes before the web view that owns the controller.
  window.on_destroy.push_back([controller, bar] { g_signal_handlers_disconnect_by_data(controller, bar); });

  AddHiddenBar(window.texts, overlay, frame);
  window.find_bar = frame;
}

void OpenFindBar(WebViewWindow& window) {
  if (window.find_bar == nullptr) return;
  gtk_widget_show(window.find_bar);
  auto& bar = *static_cast<FindBar*>(g_object_get_data(G_OBJECT(window.find_bar), "velmora-find-bar"));
  gtk_widget_grab_focus(GTK_WIDGET(bar.entry));
  // A search that was there finds again.
  OnSearchChanged(nullptr, &bar);
}

bool CloseFindBar(WebViewWindow& window) {
  if (window.find_bar == nullptr || !gtk_widget_get_visible(window.find_bar)) return false;
  webkit_find_controller_search_finish(webkit_web_view_get_find_controller(window.web_view));
  gtk_widget_hide(window.find_bar);
  gtk_widget_grab_focus(GTK_WIDGET(window.web_view));
  return true;
}

}  // namespace velmora::framework::gtk
