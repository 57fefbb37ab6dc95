// Which links of the main frame's own document the user activates: a script
// in a world of its own, in the top frame only, tells the window before
// WebKit asks about the navigation that follows (both travel the one
// connection from the web process, in order). Only trusted clicks count
// (the engine's own, from the user's mouse, touch or keys), never a click
// that a script dispatches or calls. Clicks inside frames happen in other
// documents and are never seen; popups have content of their own. The
// page's own world gets no message handler and sees nothing of this.
#include <memory>
#include <string>
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kWorld = "velmora-routing";
constexpr const char* kHandler = "activation";
constexpr const char* kSignal = "script-message-received::activation";

// A link's resolved address on its activation (capture phase, so before
// any of the page's handlers).
constexpr const char* kWatcher = R"((() => {
  addEventListener("click", (event) => {
    if (!event.isTrusted) return;
    for (const node of event.composedPath()) {
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) {
        if (node.hasAttribute("href")) window.webkit.messageHandlers.activation.postMessage(node.href);
        return;
      }
    }
  }, true);
})();)";

struct Watch {
  WebKitUserContentManager* manager;  // owned reference
  gulong handler = 0;
  std::function<void(std::string_view)> notice;
};

void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  static_cast<Watch*>(data)->notice(text);
  g_free(text);
}

}  // namespace

void WatchMainFrameActivations(WebKitWebView* web_view, std::function<void(std::string_view)> notice) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(web_view);
  auto* watch = new Watch{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)), 0, std::move(notice)};
  watch->handler = g_signal_connect(manager, kSignal, G_CALLBACK(OnMessage), watch);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandler, kWorld);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kWatcher, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  // The content manager may outlive the web view: stop listening when the
  // web view goes.
  g_signal_connect_data(
      web_view, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) {}), watch,
      [](gpointer data, GClosure*) {
        std::unique_ptr<Watch> owned(static_cast<Watch*>(data));
        g_signal_handler_disconnect(owned->manager, owned->handler);
        g_object_unref(owned->manager);
      },
      G_CONNECT_DEFAULT);
}

}  // namespace velmora::framework::gtk
