// UTF-8/UTF-16 conversion and the display text of operating-system errors.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace velmora::framework::win32 {

// Invalid sequences become U+FFFD.
std::wstring Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::wstring_view text);

// The system's message for an error code in the language the system
// chooses, without trailing white space; "" when it has none.
std::string SystemMessage(DWORD code);

// "{message} (os error {code})", the message from the system's message
// table in the language the system chooses, without trailing white space.
std::string OsErrorText(DWORD code);

}  // namespace velmora::framework::win32
