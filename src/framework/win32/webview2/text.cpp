#include "framework/win32/webview2/text.h"

#include <objbase.h>

#include <cstdio>

#include "framework/win32/text.h"

namespace velmora::webview2 {

std::string TakeEngineString(LPWSTR text) {
  if (text == nullptr) return {};
  std::string narrow = framework::win32::Utf16ToUtf8(text);
  CoTaskMemFree(text);
  return narrow;
}

std::string DescribeHresult(HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  const std::string message = framework::win32::SystemMessage(static_cast<DWORD>(result));
  if (message.empty()) return code;
  return message + " (" + code + ")";
}

}  // namespace velmora::webview2
