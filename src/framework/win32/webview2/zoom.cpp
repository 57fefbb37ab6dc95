// The page's zoom as the user chose it last (Ctrl with the wheel, Ctrl+plus,
// Ctrl+minus, Ctrl+0). WebView2 sets it back to 100 % when the page
// navigates (WebView2 feedback 2451 and 3459), so it is given back once each
// navigation has ended. While a navigation is under way, a change to 100 %
// is taken for that reset; any other is the user's, zooming while the page
// loads, and is kept. It is also what the window keeps for the next start.
#include <memory>
#include <utility>

#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {
namespace {

HRESULT OnZoomChanged(const WeakCore& weak) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || !core->controller || core->applying_zoom) return S_OK;
  double factor = 0;
  if (FAILED(core->controller->get_ZoomFactor(&factor)) || factor <= 0) return S_OK;
  if (core->navigating && factor == 1.0) return S_OK;
  core->zoom = factor;
  return S_OK;
}

}  // namespace

void ApplyZoom(EngineCore& core) {
  if (!core.controller) return;
  double factor = 0;
  if (SUCCEEDED(core.controller->get_ZoomFactor(&factor)) && factor == core.zoom) return;
  core.applying_zoom = true;
  core.controller->put_ZoomFactor(core.zoom);
  core.applying_zoom = false;
}

HRESULT KeepZoom(EngineCore& core, const WeakCore& weak) {
  const auto changed = ZoomFactorChangedHandler::Make(
      [weak](ICoreWebView2Controller*, IUnknown*) { return OnZoomChanged(weak); });
  const auto starting = NavigationStartingHandler::Make([weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs*) {
    if (const std::shared_ptr<EngineCore> core = weak.lock()) core->navigating = true;
    return S_OK;
  });
  const auto completed =
      NavigationCompletedHandler::Make([weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs*) {
        if (const std::shared_ptr<EngineCore> core = weak.lock()) {
          core->navigating = false;
          ApplyZoom(*core);
        }
        return S_OK;
      });
  HRESULT result = core.controller->add_ZoomFactorChanged(changed.get(), &core.zoom_changed);
  if (SUCCEEDED(result)) result = core.webview->add_NavigationStarting(starting.get(), &core.zoom_navigation_starting);
  if (SUCCEEDED(result)) {
    result = core.webview->add_NavigationCompleted(completed.get(), &core.zoom_navigation_completed);
  }
  if (SUCCEEDED(result)) ApplyZoom(core);
  return result;
}

void StopKeepingZoom(EngineCore& core) {
  if (core.controller) core.controller->remove_ZoomFactorChanged(core.zoom_changed);
  if (core.webview) {
    core.webview->remove_NavigationStarting(core.zoom_navigation_starting);
    core.webview->remove_NavigationCompleted(core.zoom_navigation_completed);
  }
}

}  // namespace velmora::webview2
