// Hands an address to the application the system registered for its scheme:
// one ShellExecuteExW call with the default verb and no UI-suppressing flag,
// owned by the window the address came from.
#include "framework/win32/opener.h"

#include <windows.h>
#include <shellapi.h>

#include <utility>

#include "framework/framework.h"
#include "framework/win32/text.h"

namespace velmora::framework {
namespace {

thread_local HWND opener_owner = nullptr;

}  // namespace

namespace win32 {

OpenerOwner::OpenerOwner(HWND owner) noexcept : previous_(std::exchange(opener_owner, owner)) {}
OpenerOwner::~OpenerOwner() { opener_owner = previous_; }

}  // namespace win32

Status OpenExternal(std::string_view text) {
  // The system would read only up to an embedded NUL and open something else.
  if (text.find('\0') != std::string_view::npos) return Error{win32::OsErrorText(ERROR_INVALID_PARAMETER)};
  const std::wstring file = win32::Utf8ToUtf16(text);

  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = 0;
  // The system's own prompts are owned by the window, so they open in
  // front of it (none when no window handed the address over).
  info.hwnd = IsWindow(opener_owner) ? opener_owner : nullptr;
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
