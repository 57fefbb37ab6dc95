// Texts at the COM boundary. The UTF-8/UTF-16 conversions themselves are
// the window layer's (framework/win32/text.h).
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora::webview2 {

// Converts a string the engine allocated with CoTaskMemAlloc and frees it.
std::string TakeEngineString(LPWSTR text);

// "<system message> (0x80070002)", or just the code when the system has no
// message for it.
std::string DescribeHresult(HRESULT result);

}  // namespace velmora::webview2
