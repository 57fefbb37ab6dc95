// New-window requests of a window's page. Each reaches the window's
// new-window callback once, from WebKit's `create` signal. An allowed
// request opens in a popup of the engine's own: a related web view in a
// window of its own, not routed, closed with its parent.
#include "state.h"

namespace velmora::framework::gtk {
namespace {

void OnPopupClose(WebKitWebView* popup, gpointer) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  gtk_widget_destroy(gtk_widget_is_toplevel(toplevel) ? toplevel : GTK_WIDGET(popup));
}

void OnPopupReady(WebKitWebView* popup, gpointer data) {
  // The opener's window may have closed while the popup was being created.
  auto* parent = static_cast<GtkWindow*>(g_weak_ref_get(static_cast<GWeakRef*>(data)));
  if (parent == nullptr) {
    gtk_widget_destroy(GTK_WIDGET(popup));
    return;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_transient_for(GTK_WINDOW(window), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  g_object_unref(parent);
  GdkRectangle geometry{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &geometry);
  gtk_window_set_default_size(GTK_WINDOW(window), geometry.width > 0 ? geometry.width : 800,
                              geometry.height > 0 ? geometry.height : 600);
  g_object_bind_property(popup, "title", window, "title", G_BINDING_SYNC_CREATE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
  gtk_widget_show_all(window);
}

GtkWidget* OnCreate(WebKitWebView* web_view, WebKitNavigationAction* action, gpointer data) {
  WebViewWindow& window = *static_cast<WebViewWindow*>(data);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (!url) return nullptr;  // denied unasked
  if (window.on_new_window &&
      window.on_new_window(std::move(*url), WindowFeatures{}) == NewWindowAnswer::Deny) {
    return nullptr;
  }
  GtkWidget* popup = webkit_web_view_new_with_related_view(web_view);
  auto* parent = g_new0(GWeakRef, 1);
  g_weak_ref_init(parent, window.window);
  g_signal_connect_data(
      popup, "ready-to-show", G_CALLBACK(OnPopupReady), parent,
      [](gpointer weak_parent, GClosure*) {
        g_weak_ref_clear(static_cast<GWeakRef*>(weak_parent));
        g_free(weak_parent);
      },
      G_CONNECT_DEFAULT);
  g_signal_connect(popup, "close", G_CALLBACK(OnPopupClose), nullptr);
  return popup;
}

}  // namespace

void ConnectNewWindows(WebViewWindow& window) {
  g_signal_connect(window.web_view, "create", G_CALLBACK(OnCreate), &window);
}

}  // namespace velmora::framework::gtk
