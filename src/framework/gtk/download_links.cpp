// Download links of the page's own bytes: an <a download> in the main
// frame's document whose address is a data: or blob: document ("Export").
// The routing keeps such documents out of the window; as downloads they save
// like any other (download.cpp). A script in a world of its own tells the
// window of each such click before WebKit asks about the navigation; the
// page's own world gets no message handler and sees nothing of this.
#include <memory>
#include <string>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kWorld = "velmora-downloads";
constexpr const char* kHandler = "downloadLink";
constexpr const char* kSignal = "script-message-received::downloadLink";
constexpr gint64 kLinkLifetime = G_USEC_PER_SEC;

// Capture phase, so before any of the page's handlers.
constexpr const char* kWatcher = R"((() => {
  addEventListener("click", (event) => {
    for (const node of event.composedPath()) {
      if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) {
        if (node.hasAttribute("download") && /^(data|blob):/i.test(node.href)) {
          window.webkit.messageHandlers.downloadLink.postMessage(node.href);
        }
        return;
      }
    }
  }, true);
})();)";

struct Watch {
  WebViewWindow* window;
  WebKitUserContentManager* manager;  // owned reference
  gulong handler = 0;
};

void OnMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  gchar* text = jsc_value_to_string(value);
  WebViewWindow& window = *static_cast<Watch*>(data)->window;
  window.download_link = text;
  window.download_link_time = g_get_monotonic_time();
  g_free(text);
}

}  // namespace

void WatchDownloadLinks(WebViewWindow& window) {
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(window.web_view);
  auto* watch = new Watch{&window, WEBKIT_USER_CONTENT_MANAGER(g_object_ref(manager)), 0};
  watch->handler = g_signal_connect(manager, kSignal, G_CALLBACK(OnMessage), watch);
  webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandler, kWorld);
  WebKitUserScript* script = webkit_user_script_new_for_world(
      kWatcher, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  window.on_destroy.push_back([watch] {
    std::unique_ptr<Watch> owned(watch);
    g_signal_handler_disconnect(owned->manager, owned->handler);
    g_object_unref(owned->manager);
  });
}

bool TakeDownloadLink(WebViewWindow& window, const char* uri) {
  const bool taken = uri != nullptr && window.download_link == uri &&
                     g_get_monotonic_time() - window.download_link_time < kLinkLifetime;
  if (taken) window.download_link.clear();
  return taken;
}

}  // namespace velmora::framework::gtk
