// Which navigations the main frame's own document starts by a link or a
// form: a script in a world of its own, in the top frame only, tells the
// window before WebKit asks about the navigation that follows (both travel
// the one connection from the web process, in order). Clicks and form
// submissions inside frames happen in other documents and are never seen.
// The page's own world gets no message handler and sees nothing of this.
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
// any of the page's handlers); an empty text when a form builds its data,
// which every submission does.
constexpr const char* kWatcher = R"((() => {
  const post = (message) => window.webkit.messageHandlers.activation.postMessage(message);
  addEventListener("click", (event) => {
    for (const node of event.composedPath()) {
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) {
        if (node.hasAttribute("href")) post(node.href);
        return;
      }
    }
  }, true);
  addEventListener("formdata", () => post(""), true);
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
  // The content manager may outlive the web view (a popup shares it): stop
  // listening when the web view goes.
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
