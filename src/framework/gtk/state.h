// What the GTK backend keeps for the application and each web-view window.
// Private to src/framework/gtk; shell code sees only the opaque types.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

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

// Sets the application-wide default window icon from the context's icon.
void ApplyDefaultWindowIcon(const std::optional<Icon>& icon);

// Whether `text` parses as an absolute URL; nothing otherwise.
std::optional<url::Url> ParseAbsolute(const char* text);

}  // namespace gtk
}  // namespace velmora::framework
