// A watcher script in a world of its own, in the top frame only, that posts
// strings to the window. Its messages travel the one connection from the web
// process in order with WebKit's own navigation requests, so the window hears
// of what the script saw before WebKit asks about the navigation that
// follows. The page's own world gets no message handler and sees nothing.
#include <memory>
#include <string>
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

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

void WatchTopFrame(WebKitWebView* web_view, const TopFrameWatcher& watcher,
                   std::function<void(std::string_view)> notice) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(web_view);
  auto* watch = new Watch{WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)), 0, std::move(notice)};
  const std::string signal = std::string("script-message-received::") + watcher.handler;
  watch->handler = g_signal_connect(manager, signal.c_str(), G_CALLBACK(OnMessage), watch);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, watcher.handler,
                                                                       watcher.world);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      watcher.script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      watcher.world, nullptr, nullptr);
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
