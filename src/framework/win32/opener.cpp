// Hands an address to the application the system registered for its scheme:
// one ShellExecuteExW call with the default verb and no UI-suppressing flag.
#include <windows.h>
#include <shellapi.h>

#include "framework/framework.h"
#include "framework/win32/text.h"

namespace velmora::framework {

Status OpenExternal(std::string_view text) {
  // The system would read only up to an embedded NUL and open something else.
  if (text.find('\0') != std::string_view::npos) return Error{win32::OsErrorText(ERROR_INVALID_PARAMETER)};
  const std::wstring file = win32::Utf8ToUtf16(text);

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = 0;
  info.hwnd = nullptr;
  info.lpVerb = nullptr;
  info.lpFile = file.c_str();
  info.lpParameters = nullptr;
  info.lpDirectory = nullptr;
  info.nShow = SW_SHOWNORMAL;
  if (ShellExecuteExW(&info)) return std::nullopt;
  const DWORD code = GetLastError();
  return Error{win32::OsErrorText(code)};
}

}  // namespace velmora::framework
