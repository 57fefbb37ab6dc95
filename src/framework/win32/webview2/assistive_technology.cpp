// Whether the user may be working the page through assistive technology: the
// people whose activation of a link reaches the engine and no loop of ours
// (hand_over.cpp). Windows offers two signs: the screen-reader flag that
// screen readers set (SPI_GETSCREENREADER), and whether any UI Automation
// client listens to the desktop's events (UiaClientsAreListening). Both are
// read at each decision, so a screen reader started or stopped while the
// window is open counts from then on.
#include "framework/win32/webview2/engine_core.h"

namespace velmora::webview2 {
namespace {

using ClientsAreListening = BOOL(WINAPI*)();

// UI Automation's core comes with Windows; it is loaded from the system
// folder only, on first use.
ClientsAreListening UiaClientsAreListeningFunction() {
  static const ClientsAreListening function = [] {
    HMODULE module = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return ClientsAreListening{nullptr};
    return reinterpret_cast<ClientsAreListening>(
        reinterpret_cast<void*>(GetProcAddress(module, "UiaClientsAreListening")));
  }();
  return function;
}

}  // namespace

bool AssistiveTechnologyRunning() {
  BOOL screen_reader = FALSE;
  if (SystemParametersInfoW(SPI_GETSCREENREADER, 0, &screen_reader, 0) && screen_reader) return true;
  const ClientsAreListening listening = UiaClientsAreListeningFunction();
  return listening != nullptr && listening() != FALSE;
}

}  // namespace velmora::webview2
