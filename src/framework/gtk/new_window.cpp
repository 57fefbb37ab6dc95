// New-window requests of a window's page: window.open, links aimed at a new
// window and the context menu's "Open Link in New Window" reach WebKit's
// `create` signal; a middle click or Ctrl+click on a link arrives as a
// navigation of the window itself and is turned into a request here.
//
// A request reaches the window's new-window callback only when a click or a
// key press of the user started it, and each such input event allows one
// request, and only for the engine's activation span after it, as a
// browser's popup blocker does: a page cannot open windows or hand addresses
// over on its own, nor many for one click, nor later on an old click
// (user_input.cpp counts them). When no input event is left for it, an
// activation that the engine reports without one (a screen reader's action)
// allows one request per activation (hand_over_gate.cpp).
//
// An allowed request opens in a popup of the engine's own: a related web
// view in a window of its own, not routed, at a usable size.
#include <algorithm>
#include <optional>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

WebViewWindow& Owner(gpointer data) { return *static_cast<WebViewWindow*>(data); }

// How long after the context menu closed its entry's request may come.
constexpr gint64 kMenuGrace = 2 * G_USEC_PER_SEC;

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer data) {
  WebViewWindow& window = Owner(data);
  window.menu_gesture = window.gestures;
  window.menu_deadline = G_MAXINT64;
  return FALSE;
}

void OnContextMenuDismissed(WebKitWebView*, gpointer data) {
  WebViewWindow& window = Owner(data);
  window.menu_deadline = g_get_monotonic_time() + kMenuGrace;
}

// Whether the request may go on to the callback: a user gesture started it
// (the engine says so, or it came from the context menu), and no request has
// used the latest input event yet and it is recent (hand_over_gate.cpp), or
// else the engine's activation may count for it. What the gate is told of the engine's gesture, when it may.
std::optional<EngineGesture> TakeGesture(WebViewWindow& window, WebKitNavigationAction* action) {
  const bool from_menu = window.menu_gesture == window.gestures &&
                         g_get_monotonic_time() < window.menu_deadline;
  EngineGesture gesture = GestureOf(action);
  if (gesture.kind == EngineGesture::No && !from_menu) return std::nullopt;
  if (window.gestures_used != window.gestures && InputMayOpenWindow(window, from_menu)) {
    window.gestures_used = window.gestures;
    return gesture;
  }
  if (!TakeEngineActivation(window, gesture)) return std::nullopt;
  gesture.kind = EngineGesture::Taken;
  return gesture;
}

// What the opener's window lends its popups: its sizes, and the size its
// page had when it asked.
struct PopupSizes {
  LogicalSize inner;
  LogicalSize min;
  LogicalSize opener;
};

PopupSizes SizesOf(const WebViewWindow& window) {
  return {window.inner_size, window.min_inner_size,
          {gtk_widget_get_allocated_width(GTK_WIDGET(window.web_view)),
           gtk_widget_get_allocated_height(GTK_WIDGET(window.web_view))}};
}

// The page's requested size when it gave one, else the main window's; never
// below the main window's minimum. Where the page gave no size, WebKit
// reports the opener's size for window.open and its floor of 100x100 for a
// link or the context menu.
LogicalSize PopupSize(const PopupSizes& sizes, const GdkRectangle& requested) {
  constexpr int kEngineFloor = 100;
  const bool asked = (requested.width > kEngineFloor || requested.height > kEngineFloor) &&
                     !(requested.width == sizes.opener.width && requested.height == sizes.opener.height);
  LogicalSize size = asked ? LogicalSize{requested.width, requested.height} : sizes.inner;
  size.width = std::max(size.width, sizes.min.width);
  size.height = std::max(size.height, sizes.min.height);
  return size;
}

void OnPopupClose(WebKitWebView* popup, gpointer) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  gtk_widget_destroy(gtk_widget_is_toplevel(toplevel) ? toplevel : GTK_WIDGET(popup));
}

void ShowPopup(const PopupSizes& sizes, WebKitWebView* popup) {
  // WebKit may announce a popup as ready more than once (the context menu's
  // "Open Link in New Window" does); it gets one window.
  if (gtk_widget_get_parent(GTK_WIDGET(popup)) != nullptr) return;
  GdkRectangle requested{};
  webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(popup), &requested);
  const LogicalSize size = PopupSize(sizes, requested);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), size.width, size.height);
  GdkGeometry geometry{};
  geometry.min_width = sizes.min.width;
  geometry.min_height = sizes.min.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  g_object_bind_property(popup, "title", window, "title", G_BINDING_SYNC_CREATE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
  g_signal_connect(popup, "close", G_CALLBACK(OnPopupClose), nullptr);
  gtk_widget_show_all(window);
}

void OnPopupReady(WebKitWebView* popup, gpointer data) {
  ShowPopup(*static_cast<PopupSizes*>(data), popup);
}

// A related web view for an allowed request: the page's opener stays linked.
// It gets user content of its own, so that nothing in it reports into the
// window's routing; the window's main-frame filter goes with it, so its top
// frame shows no sign-in page either.
WebKitWebView* NewPopup(WebViewWindow& window) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (window.main_frame_filter != nullptr) {
    webkit_user_content_manager_add_filter(content, window.main_frame_filter);
  }
  auto* popup = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "related-view", window.web_view, "settings",
      webkit_web_view_get_settings(window.web_view), "user-content-manager", content, nullptr));
  g_object_unref(content);
  return popup;
}

// Asks the callback about a request that a gesture started.
bool Allowed(WebViewWindow& window, WebKitNavigationAction* action) {
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::optional<url::Url> url = ParseAbsolute(uri);
  if (!url) return false;  // denied unasked
  std::optional<EngineGesture> gesture = TakeGesture(window, action);
  if (!gesture) return false;
  const bool allowed = AskNewWindow(window, std::move(*url), *gesture);
  // Whatever the answer, the request had the user's hand.
  NoteAllowedWindow(window);
  return allowed;
}

GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer data) {
  WebViewWindow& window = Owner(data);
  if (!Allowed(window, action)) return nullptr;
  WebKitWebView* popup = NewPopup(window);
  g_signal_connect_data(popup, "ready-to-show", G_CALLBACK(OnPopupReady),
                        new PopupSizes(SizesOf(window)),
                        [](gpointer sizes, GClosure*) { delete static_cast<PopupSizes*>(sizes); },
                        G_CONNECT_DEFAULT);
  return GTK_WIDGET(popup);
}

}  // namespace

void ConnectNewWindows(WebViewWindow& window) {
  g_signal_connect(window.web_view, "create", G_CALLBACK(OnCreate), &window);
}

void CountGestures(WebViewWindow& window) {
  CountUserInput(window);
  g_signal_connect(window.web_view, "context-menu", G_CALLBACK(OnContextMenu), &window);
  g_signal_connect(window.web_view, "context-menu-dismissed", G_CALLBACK(OnContextMenuDismissed),
                   &window);
}

bool DecideNewWindowClick(WebViewWindow& window, WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(decision);
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED) {
    return false;
  }
  const guint button = webkit_navigation_action_get_mouse_button(action);
  const bool control = (webkit_navigation_action_get_modifiers(action) & GDK_CONTROL_MASK) != 0;
  if (button != GDK_BUTTON_MIDDLE && !(button == GDK_BUTTON_PRIMARY && control)) return false;

  // The window itself never follows such a click.
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  if (!Allowed(window, action)) return true;
  WebKitWebView* popup = NewPopup(window);
  ShowPopup(SizesOf(window), popup);
  webkit_web_view_load_uri(
      popup, webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
  return true;
}

}  // namespace velmora::framework::gtk
