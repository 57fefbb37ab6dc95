// A minimised window gives memory back: the web view's memory target is low
// while the window is minimised and normal again when it is restored
// (ICoreWebView2_19). Unlike TrySuspend, the low target stops no script or
// timer, so the app's notifications still arrive; the engine trims its
// caches and may page memory out. A runtime without _19 keeps its default.
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {

void ApplyMemoryTarget(EngineCore& core) {
  if (!core.webview) return;
  ComRef<ICoreWebView2_19> webview19;
  if (FAILED(core.webview->QueryInterface(IID_ICoreWebView2_19, reinterpret_cast<void**>(webview19.put()))) ||
      !webview19) {
    return;
  }
  webview19->put_MemoryUsageTargetLevel(core.hidden ? COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW
                                                    : COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL);
}

}  // namespace velmora::webview2
