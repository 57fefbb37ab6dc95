// The window's place, kept between starts: on close its normal (restored)
// rectangle in screen pixels, whether it was maximised, its display's DPI
// and the page's zoom go to a small file, written beside the old one and
// moved over it in one step so that a crash or a full disk never leaves half
// a file; at the next start the window goes back there. A place that no
// display shows any longer (a monitor unplugged) is centred in the primary
// display's work area, inside it; a size below the minimum is raised to it;
// a file that is missing or cannot be read gives the first start's window,
// without a word.
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/win32/app.h"

namespace velmora::framework::win32 {
namespace {

// Bigger than any state file; a larger one is not ours.
constexpr std::streamsize kMaxStateFile = 4096;

// GetWindowPlacement's rectangles are in workspace coordinates, which differ
// from the screen's by where the display's taskbar takes its room.
RECT WorkspaceToScreen(RECT rect) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor)) {
    OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
  }
  return rect;
}

// Whether a display shows the middle of the window's title bar, where the
// user takes hold of it.
bool OnSomeDisplay(const RECT& rect) {
  const POINT grip{rect.left + (rect.right - rect.left) / 2, rect.top + 8};
  return MonitorFromPoint(grip, MONITOR_DEFAULTTONULL) != nullptr;
}

// The kept size at the window's present scale, in logical pixels as kept,
// never below the minimum there.
SIZE KeptSize(HWND handle, const WindowState& state, LogicalSize min_inner) {
  const UINT dpi = WindowDpi(handle);
  const SIZE minimum = OuterSize(min_inner, dpi);
  return SIZE{std::max(static_cast<LONG>(MulDiv(state.width, static_cast<int>(dpi), state.dpi)), minimum.cx),
              std::max(static_cast<LONG>(MulDiv(state.height, static_cast<int>(dpi), state.dpi)), minimum.cy)};
}

}  // namespace

std::optional<WindowState> ReadWindowState(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text(static_cast<std::size_t>(kMaxStateFile) + 1, '\0');
  in.read(text.data(), kMaxStateFile + 1);
  if (in.bad() || in.gcount() > kMaxStateFile) return std::nullopt;
  text.resize(static_cast<std::size_t>(in.gcount()));
  return ParseWindowState(text);
}

void KeepWindowState(HWND handle, const std::filesystem::path& file, double zoom) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(handle, &placement)) return;
  const RECT normal = WorkspaceToScreen(placement.rcNormalPosition);
  WindowState state;
  state.x = normal.left;
  state.y = normal.top;
  state.width = normal.right - normal.left;
  state.height = normal.bottom - normal.top;
  // A minimised window keeps whether it comes back maximised.
  state.maximized = placement.showCmd == SW_SHOWMAXIMIZED ||
                    (IsIconic(handle) && (placement.flags & WPF_RESTORETOMAXIMIZED) != 0);
  state.dpi = static_cast<int>(WindowDpi(handle));
  state.zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  if (state.width <= 0 || state.height <= 0) return;

  const std::string text = WindowStateText(state);
  std::error_code ignored;
  std::filesystem::create_directories(file.parent_path(), ignored);
  std::filesystem::path fresh = file;
  fresh += L".new";
  // On the disk before it takes the old one's name: a power cut after the
  // move never leaves an empty file in its place.
  HANDLE out = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  const bool whole = WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                     written == text.size() && FlushFileBuffers(out);
  CloseHandle(out);
  if (!whole || !MoveFileExW(fresh.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(fresh.c_str());
  }
}

void PlaceWindow(HWND handle, const WindowState& state, LogicalSize min_inner) {
  RECT rect{state.x, state.y, state.x + state.width, state.y + state.height};
  if (!OnSomeDisplay(rect)) {
    // Sized for the primary display's scale, then centred in its work
    // area, shrunk to it where it does not fit.
    const RECT work = MoveToPrimaryWorkArea(handle);
    FitInto(handle, work, KeptSize(handle, state, min_inner), OuterSize(min_inner, WindowDpi(handle)));
    return;
  }
  // Moved there first, so that the window takes that display's scale; a
  // scale other than the one kept (the user changed it) keeps the window's
  // size in logical pixels; never below that display's minimum.
  SetWindowPos(handle, nullptr, rect.left, rect.top, state.width, state.height, SWP_NOZORDER | SWP_NOACTIVATE);
  const SIZE size = KeptSize(handle, state, min_inner);
  RECT placed{};
  GetWindowRect(handle, &placed);
  if (placed.right - placed.left != size.cx || placed.bottom - placed.top != size.cy) {
    SetWindowPos(handle, nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
  }
}

}  // namespace velmora::framework::win32
