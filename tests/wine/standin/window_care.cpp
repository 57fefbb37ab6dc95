// What the runtime does for a window kept open a long time: its memory
// target (ICoreWebView2_19) and a page's element full screen
// (ContainsFullScreenElementChanged, ICoreWebView2).
//
// The memory target starts normal and reads back what the host set; the
// runtime records nothing the page could see. Full screen: the runtime only
// reports that the document has (or no longer has) a full-screen element,
// with no arguments (the host reads ContainsFullScreenElement); sizing the
// window is the host's. It leaves full screen by itself on Esc, on
// document.exitFullscreen() and when the main frame navigates, and reports
// each change once.
#include "engine.h"

namespace velmora::standin {

HRESULT WebView::get_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL* level) {
  if (level == nullptr) return E_POINTER;
  *level = memory_target_;
  return S_OK;
}

HRESULT WebView::put_MemoryUsageTargetLevel(COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL level) {
  if (level != COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_NORMAL && level != COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW) {
    return E_INVALIDARG;
  }
  if (level == memory_target_) return S_OK;
  memory_target_ = level;
  Record(std::string("memory-target ") + (level == COREWEBVIEW2_MEMORY_USAGE_TARGET_LEVEL_LOW ? "low" : "normal"));
  return S_OK;
}

HRESULT WebView::get_ContainsFullScreenElement(BOOL* contains) {
  if (contains == nullptr) return E_POINTER;
  *contains = full_screen_ ? TRUE : FALSE;
  return S_OK;
}

void WebView::SetFullScreenElement(bool contains) {
  if (closed_ || contains == full_screen_) return;
  full_screen_ = contains;
  Record(std::string("full-screen ") + (contains ? "1" : "0"));
  full_screen_changed_.Raise(static_cast<ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
}

}  // namespace velmora::standin
