// A page's element full screen (a video, a presentation): the window loses
// its frame and covers the whole display it is on, the taskbar included;
// leaving puts back the frame and the exact place, size and maximised state
// it had. Entering from maximised restores first, so that the display's
// rectangle is never taken for the window's own maximised one, and the
// normal place kept for the next start stays the user's.
#include <windows.h>

#include "framework/win32/app.h"

namespace velmora::framework::win32 {
namespace {

constexpr LONG_PTR kFrame = WS_OVERLAPPEDWINDOW;

void Enter(WebViewWindow& window) {
  HWND handle = window.handle;
  WebViewWindow::FullScreenReturn back{};
  back.placement.length = sizeof back.placement;
  if (!GetWindowPlacement(handle, &back.placement)) return;
  // The state bits are the placement's to give back, not the style's.
  back.style = GetWindowLongPtrW(handle, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_MAXIMIZE | WS_MINIMIZE);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  window.full_screen = back;
  if (IsZoomed(handle)) ShowWindow(handle, SW_RESTORE);
  SetWindowLongPtrW(handle, GWL_STYLE, (back.style & ~kFrame) | WS_POPUP);
  const RECT& area = monitor.rcMonitor;
  SetWindowPos(handle, HWND_TOP, area.left, area.top, area.right - area.left, area.bottom - area.top,
               SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
}

void Leave(WebViewWindow& window) {
  HWND handle = window.handle;
  WebViewWindow::FullScreenReturn back = *window.full_screen;
  window.full_screen.reset();
  const LONG_PTR state = GetWindowLongPtrW(handle, GWL_STYLE) & static_cast<LONG_PTR>(WS_MINIMIZE);
  SetWindowLongPtrW(handle, GWL_STYLE, back.style | state);
  // Back in place without taking the activation from another program (a
  // page may leave full screen while the user is elsewhere); a window
  // minimised meanwhile stays minimised and is restored to that place.
  if (back.placement.showCmd == SW_SHOWNORMAL) back.placement.showCmd = SW_SHOWNOACTIVATE;
  if (IsIconic(handle)) {
    if (back.placement.showCmd == SW_SHOWMAXIMIZED) back.placement.flags |= WPF_RESTORETOMAXIMIZED;
    back.placement.showCmd = SW_SHOWMINNOACTIVE;
  }
  SetWindowPlacement(handle, &back.placement);
  SetWindowPos(handle, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

}  // namespace

void SetFullScreen(WebViewWindow& window, bool full_screen) {
  if (window.destroyed || window.full_screen.has_value() == full_screen) return;
  if (full_screen) {
    Enter(window);
  } else {
    Leave(window);
  }
}

}  // namespace velmora::framework::win32
