// The user's own presses, as the application's message loop sees them. A
// web view made with host input processing has its input messages come
// through this loop, addressed to the engine's window inside ours, before
// the engine gets them (engine.h, NoteEngineInput): a button press, a
// touch or pen contact, or a key press that is not the key's auto-repeat.
// No page can post such a message.
#include <windows.h>

#include "framework/win32/app.h"

namespace velmora::framework::win32 {
namespace {

bool IsPress(const MSG& message) {
  switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_POINTERDOWN:
      return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Bit 30: the key was already down, so this is its auto-repeat.
      return (message.lParam & (LPARAM{1} << 30)) == 0;
    default:
      return false;
  }
}

}  // namespace

void NoteUserInput(App& app, const MSG& message) {
  if (message.hwnd == nullptr || !IsPress(message)) return;
  // Aimed inside one of our windows (at its web view), not at the window
  // itself.
  HWND top = GetAncestor(message.hwnd, GA_ROOT);
  if (top == nullptr || top == message.hwnd) return;
  for (const auto& window : app.windows) {
    if (window->handle == top && !window->destroyed && window->engine != nullptr) {
      NoteEngineInput(*window->engine);
    }
  }
}

}  // namespace velmora::framework::win32
