// Text conversions at the COM boundary: the shell speaks UTF-8, WebView2
// UTF-16.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora::webview2 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// Converts a string the engine allocated with CoTaskMemAlloc and frees it.
std::string TakeEngineString(LPWSTR text);

// "<system message> (0x80070002)", or just the code when the system has no
// message for it.
std::string DescribeHresult(HRESULT result);

}  // namespace velmora::webview2
