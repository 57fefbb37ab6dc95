// The window's title bar follows the user's choice of light or dark apps
// (Settings > Personalization > Colors), as the page beside it may through
// prefers-color-scheme: the immersive dark mode attribute of the desktop
// window manager, set again whenever the setting changes.
#include <windows.h>
#include <dwmapi.h>

#include "framework/win32/app.h"

namespace velmora::framework::win32 {
namespace {

// DWMWA_USE_IMMERSIVE_DARK_MODE: 20 from Windows 10 20H1 on, 19 before it.
constexpr DWORD kDarkModeAttribute = 20;
constexpr DWORD kDarkModeAttributeBefore20H1 = 19;

bool AppsUseDarkTheme() {
  DWORD light = 1;
  DWORD size = sizeof light;
  return RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size) == ERROR_SUCCESS &&
         light == 0;
}

}  // namespace

void FollowAppsTheme(HWND handle) {
  const BOOL dark = AppsUseDarkTheme() ? TRUE : FALSE;
  if (FAILED(DwmSetWindowAttribute(handle, kDarkModeAttribute, &dark, sizeof dark))) {
    DwmSetWindowAttribute(handle, kDarkModeAttributeBefore20H1, &dark, sizeof dark);
  }
}

}  // namespace velmora::framework::win32
