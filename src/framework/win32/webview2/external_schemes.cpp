// The engine launches no application of its own. Before it would open an
// external scheme (mailto:, tel:, an app's own scheme) from any frame, it
// raises LaunchingExternalUriScheme (ICoreWebView2_18) and asks the user in
// a prompt of its own. The routing hands addresses to the system itself and
// never through the engine, so every such launch is cancelled, prompt and
// all. Frames' ordinary loads are not touched. A runtime older than that
// interface launches as it always did: only the main frame's navigations
// are routed there.
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {

HRESULT BlockExternalLaunches(EngineCore& core) {
  ComRef<ICoreWebView2_18> webview;
  if (FAILED(core.webview->QueryInterface(IID_ICoreWebView2_18, reinterpret_cast<void**>(webview.put()))) ||
      !webview) {
    return S_OK;
  }
  const auto handler = LaunchingExternalUriSchemeHandler::Make(
      [](ICoreWebView2*, ICoreWebView2LaunchingExternalUriSchemeEventArgs* args) {
        return args != nullptr ? args->put_Cancel(TRUE) : S_OK;
      });
  return webview->add_LaunchingExternalUriScheme(handler.get(), &core.launching_external_uri_scheme);
}

void StopBlockingExternalLaunches(EngineCore& core) {
  if (!core.webview) return;
  ComRef<ICoreWebView2_18> webview;
  if (SUCCEEDED(core.webview->QueryInterface(IID_ICoreWebView2_18, reinterpret_cast<void**>(webview.put()))) &&
      webview) {
    webview->remove_LaunchingExternalUriScheme(core.launching_external_uri_scheme);
  }
}

}  // namespace velmora::webview2
