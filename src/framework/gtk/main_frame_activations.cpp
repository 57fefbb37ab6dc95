// Which links of the main frame's own document the user activates: a script
// in a world of its own, in the top frame only, tells the window before
// WebKit asks about the navigation that follows (both travel the one
// connection from the web process, in order). Only trusted clicks count
// (the engine's own, from the user's mouse, touch or keys), never a click
// that a script dispatches or calls. Clicks inside frames happen in other
// documents and are never seen; popups have content of their own.
#include <utility>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kWorld = "velmora-routing";
constexpr const char* kHandler = "activation";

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

}  // namespace

void WatchMainFrameActivations(WebKitWebView* web_view, std::function<void(std::string_view)> notice) {
  WatchTopFrame(web_view, {.world = kWorld, .handler = kHandler, .script = kWatcher}, std::move(notice));
}

}  // namespace velmora::framework::gtk
