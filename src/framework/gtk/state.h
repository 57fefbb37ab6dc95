// What the GTK backend keeps for the application and each web-view window.
// Private to src/framework/gtk; shell code sees only the opaque types.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/framework.h"

namespace velmora::framework {

struct WebViewWindow {
  App* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* web_view = nullptr;
  NavigationCallback on_navigation;
  NewWindowCallback on_new_window;
  DocumentTitleCallback on_document_title;
  // Popups open at the main window's sizes unless the page asks for one.
  LogicalSize inner_size;
  LogicalSize min_inner_size;
  // Input events of the window: each allows at most one new window.
  std::uint64_t gestures = 0;
  std::uint64_t gestures_used = 0;
  // The gesture that opened the context menu, good until shortly after the
  // menu closed: the engine does not mark the menu's requests as gestures.
  std::uint64_t menu_gesture = 0;
  std::int64_t menu_deadline = 0;
  // The bar at the foot of the window that tells the user what happened.
  GtkWidget* notice = nullptr;
  // Undone when the window is destroyed, before the record goes.
  std::vector<std::function<void()>> on_destroy;
};

struct App {
  std::vector<WindowEventCallback> window_event_handlers;
  AppContext context;
  std::vector<std::unique_ptr<WebViewWindow>> windows;
  std::optional<Error> setup_error;
};

namespace gtk {

// Delivers a window event to every application-wide handler.
void ReportWindowEvent(WebViewWindow& window, const WindowEvent& event);

// The web context for one profile directory: its own data manager, with
// cookies kept in SQLite and the local origin registered.
WebKitWebContext* ProfileContext(App& app, const std::filesystem::path& profile_directory);

// The local origin's URI scheme: velmora://localhost/<key>.
inline constexpr const char* kLocalScheme = "velmora";
void RegisterLocalOrigin(App& app, WebKitWebContext* context);

// Routing of the window's web view through its navigation and new-window
// callbacks.
void ConnectNavigation(WebViewWindow& window);
void ConnectNewWindows(WebViewWindow& window);

// Compiles the filter that keeps the main frame to the documents the shell
// lets into the window and adds it to the web view's content; `done` gets
// the outcome on the event loop. Holds a reference to the web view until then.
void AddMainFrameFilter(WebKitWebView* web_view, std::function<void(Status)> done);
// Whether that filter holds the address back from the main frame.
bool MainFrameFilterHoldsBack(const url::Url& url);

// Tells `notice`, before WebKit asks about the navigation that follows, of
// each link the main frame's own document activates (its address) and each
// form it submits (an empty text).
void WatchMainFrameActivations(WebKitWebView* web_view, std::function<void(std::string_view)> notice);

// Counts the window's clicks, touches and key presses as user gestures.
void CountGestures(WebViewWindow& window);

// Handles a click on a link that asks for a new window (middle button,
// or Ctrl with the primary button) as a new-window request. Returns whether
// it did; then the decision has been answered.
bool DecideNewWindowClick(WebViewWindow& window, WebKitNavigationPolicyDecision* decision);

// Saves the downloads of the window's web context into the user's
// download folder and tells the user; see download.cpp.
void ConnectDownloads(WebViewWindow& window, WebKitWebContext* context);
void ConnectContextMenu(WebViewWindow& window);

// Reloads after a crash of the web process and after a load failed for want
// of network; F5 and Ctrl+R reload.
void ConnectRecovery(WebViewWindow& window);
void ConnectReloadKeys(WebViewWindow& window);

// The notice bar: `overlay` holds the web view; the bar lies over its foot.
// A notice with a folder offers a button that opens it.
void AttachNotice(WebViewWindow& window, GtkOverlay* overlay);
void ShowNotice(WebViewWindow& window, const std::string& text,
                const std::optional<std::filesystem::path>& folder = std::nullopt);

// Engine settings for a window that shows one app.
void ApplyEngineSettings(WebKitWebView* web_view);

// Sets the application-wide default window icon from the context's icon.
void ApplyDefaultWindowIcon(const std::optional<Icon>& icon);

// Whether `text` parses as an absolute URL; nothing otherwise.
std::optional<url::Url> ParseAbsolute(const char* text);

}  // namespace gtk
}  // namespace velmora::framework
