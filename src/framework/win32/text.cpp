#include "framework/win32/text.h"

#include <cstdint>

namespace velmora::framework::win32 {

std::wstring Utf8ToUtf16(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf16ToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring_view message(buffer, buffer == nullptr ? 0 : length);
  while (!message.empty() && (message.back() == L' ' || message.back() == L'\t' ||
                              message.back() == L'\r' || message.back() == L'\n')) {
    message.remove_suffix(1);
  }
  std::string text = Utf16ToUtf8(message);
  if (buffer != nullptr) LocalFree(buffer);
  return text;
}

std::string OsErrorText(DWORD code) {
  std::string text = SystemMessage(code);
  if (text.empty()) text = "unknown error";
  // Codes print as the signed 32-bit value that carries them, so HRESULTs
  // read the same way everywhere.
  return text + " (os error " + std::to_string(static_cast<std::int32_t>(code)) + ")";
}

}  // namespace velmora::framework::win32
