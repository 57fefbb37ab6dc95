// The notice bar of a web-view window: one line over the foot of the page
// that tells the user what the window did on its own (a file saved, a page
// that stopped), with a button that opens a folder when there is one. It
// hides itself after a while or when closed. A screen reader meets it as a
// notification in the shell's words, told of each notice as it appears.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr guint kShownSeconds = 20;
constexpr int kOpenFolder = 1;

struct NoticeState {
  GtkWidget* page = nullptr;  // where the keys go back to when the bar closes
  GtkLabel* label = nullptr;
  GtkWidget* open_folder = nullptr;
  GtkWidget* close = nullptr;
  std::string folder_uri;
  guint hide_source = 0;
};

NoticeState& StateOf(GtkWidget* bar) {
  return *static_cast<NoticeState*>(g_object_get_data(G_OBJECT(bar), "velmora-notice"));
}

// Whether the keys go to the bar or a button of it.
bool HasKeys(GtkWidget* bar) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(bar);
  GtkWidget* focus = GTK_IS_WINDOW(toplevel) ? gtk_window_get_focus(GTK_WINDOW(toplevel)) : nullptr;
  return focus != nullptr && (focus == bar || gtk_widget_is_ancestor(focus, bar));
}

// Hides the bar; the keys that were in it go back to the page.
void Hide(GtkWidget* bar) {
  NoticeState& state = StateOf(bar);
  if (state.hide_source != 0) g_source_remove(state.hide_source);
  state.hide_source = 0;
  const bool had_keys = HasKeys(bar);
  gtk_widget_hide(bar);
  if (had_keys) gtk_widget_grab_focus(state.page);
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

// The first button in `widget` that a screen reader would find no name for.
GtkWidget* FindUnnamedButton(GtkWidget* widget) {
  if (GTK_IS_BUTTON(widget)) {
    const char* name = atk_object_get_name(gtk_widget_get_accessible(widget));
    return name == nullptr || *name == '\0' ? widget : nullptr;
  }
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto& result = *static_cast<GtkWidget**>(data);
        if (result == nullptr) result = FindUnnamedButton(child);
      },
      &found);
  return found;
}

void AttachNotice(WebViewWindow& window, GtkOverlay* overlay) {
  GtkWidget* bar = gtk_info_bar_new();
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar), GTK_MESSAGE_INFO);
  // A notification: screen readers speak one when it shows.
  AtkObject* accessible = gtk_widget_get_accessible(bar);
  atk_object_set_role(accessible, ATK_ROLE_NOTIFICATION);
  // GTK names it after its message type, in English.
  SetAccessibleName(bar, window.texts.notice_name);
  gtk_widget_set_valign(bar, GTK_ALIGN_END);
  gtk_widget_set_halign(bar, GTK_ALIGN_FILL);

  auto* state = new NoticeState;
  state->page = GTK_WIDGET(window.web_view);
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
  SetAccessibleName(state->open_folder, window.texts.open_folder);
  // GTK's close button (which Escape in the bar presses too) has no name of
  // its own: it gets the shell's.
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar), TRUE);
  state->close = FindUnnamedButton(bar);
  if (state->close != nullptr) {
    SetAccessibleName(state->close, window.texts.notice_close);
    gtk_widget_set_tooltip_text(state->close, window.texts.notice_close.c_str());
  }
  g_signal_connect(bar, "response", G_CALLBACK(OnResponse), nullptr);

  AddFootBar(window.texts, overlay, bar);
  window.notice = bar;
}

void ShowNotice(WebViewWindow& window, const std::string& text,
                const std::optional<std::filesystem::path>& folder, NoticeLasts lasts) {
  if (window.notice == nullptr) return;
  NoticeState& state = StateOf(window.notice);
  gtk_label_set_text(state.label, text.c_str());
  // Read with the bar's name when it shows.
  atk_object_set_description(gtk_widget_get_accessible(window.notice), text.c_str());
  state.folder_uri.clear();
  if (folder) {
    if (gchar* uri = g_filename_to_uri(folder->c_str(), nullptr, nullptr)) {
      state.folder_uri = uri;
      g_free(uri);
    }
  }
  gtk_widget_set_visible(state.open_folder, !state.folder_uri.empty());
  if (state.hide_source != 0) g_source_remove(state.hide_source);
  state.hide_source = 0;
  if (lasts == NoticeLasts::AWhile) {
    state.hide_source = g_timeout_add_seconds(
        kShownSeconds,
        [](gpointer bar) -> gboolean {
          StateOf(GTK_WIDGET(bar)).hide_source = 0;
          Hide(GTK_WIDGET(bar));
          return G_SOURCE_REMOVE;
        },
        window.notice);
  }
  // A screen reader speaks a notification as it comes to show: a notice
  // that replaces one still shown shows anew.
  const bool had_keys = HasKeys(window.notice);
  gtk_widget_hide(window.notice);
  gtk_widget_show(window.notice);
  if (had_keys && state.close != nullptr) {
    gtk_widget_grab_focus(state.close);
  } else if (gtk_window_get_focus(window.window) == nullptr) {
    // A notice shown as the window opens would otherwise take the keys
    // (its text can be selected) from the page.
    gtk_widget_grab_focus(state.page);
  }
}

}  // namespace velmora::framework::gtk
