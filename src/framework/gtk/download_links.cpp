// Download links of the page's own bytes: an <a download> in the main
// frame's document whose address is a data: or blob: document ("Export").
// The routing keeps such documents out of the window; as downloads they save
// like any other (download.cpp). A watcher in the top frame tells the window
// of each such click before WebKit asks about the navigation.
#include <string>

#include "state.h"

namespace velmora::framework::gtk {
namespace {

constexpr const char* kWorld = "velmora-downloads";
constexpr const char* kHandler = "downloadLink";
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

}  // namespace

void WatchDownloadLinks(WebViewWindow& window) {
  WatchTopFrame(window.web_view, {.world = kWorld, .handler = kHandler, .script = kWatcher},
                [&window](std::string_view link) {
                  window.download_link = link;
                  window.download_link_time = g_get_monotonic_time();
                });
}

bool TakeDownloadLink(WebViewWindow& window, const char* uri) {
  const bool taken = uri != nullptr && window.download_link == uri &&
                     g_get_monotonic_time() - window.download_link_time < kLinkLifetime;
  if (taken) window.download_link.clear();
  return taken;
}

}  // namespace velmora::framework::gtk
