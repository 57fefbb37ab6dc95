// The page's element full screen: the engine only says that the page has
// one (ContainsFullScreenElementChanged); making the window fill the
// display, and giving its place back, is the window layer's. The engine
// leaves full screen itself on Esc and on a navigation, and says so the
// same way.
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {
namespace {

HRESULT OnFullScreenChanged(const WeakCore& weak) {
  const std::shared_ptr<EngineCore> core = weak.lock();
  if (!core || !core->webview) return S_OK;
  BOOL contains = FALSE;
  if (FAILED(core->webview->get_ContainsFullScreenElement(&contains))) return S_OK;
  // The window moves and resizes the view: not from inside the engine's event.
  Defer(*core, [weak, full_screen = contains != FALSE] {
    const std::shared_ptr<EngineCore> alive = weak.lock();
    if (alive && alive->events.on_full_screen) alive->events.on_full_screen(full_screen);
  });
  return S_OK;
}

}  // namespace

HRESULT WatchFullScreen(EngineCore& core, const WeakCore& weak) {
  const auto handler =
      FullScreenChangedHandler::Make([weak](ICoreWebView2*, IUnknown*) { return OnFullScreenChanged(weak); });
  return core.webview->add_ContainsFullScreenElementChanged(handler.get(), &core.full_screen_changed);
}

void StopWatchingFullScreen(EngineCore& core) {
  if (core.webview) core.webview->remove_ContainsFullScreenElementChanged(core.full_screen_changed);
  // A new web view (after its browser process exited) starts without a
  // full-screen element; the window comes back to its place.
  if (core.events.on_full_screen) core.events.on_full_screen(false);
}

}  // namespace velmora::webview2
