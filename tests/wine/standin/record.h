// What the stand-in engine writes down for the tests, and the test script it
// follows. Both files are named by environment variables that only the
// stand-in reads: VELMORA_STANDIN_RECORD and VELMORA_STANDIN_SCRIPT.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmora::standin {

// Appends one line to the record file (nothing when none is named).
void Record(std::string_view line);

// Text for a record line: backslash, control characters and line breaks
// escaped (\\, \n, \r, \t, \xHH); everything else as UTF-8.
std::string Escape(std::string_view text);

// Bytes as a record line carries them (a response body): two lowercase
// hexadecimal digits a byte. Inline: the tests build the lines they expect
// with it.
inline std::string Hex(std::string_view bytes) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

// One step of the test script: a verb and its argument, the rest of the
// line with \\, \t, \n, \r and \uXXXX unescaped.
struct Step {
  std::string verb;
  std::string argument;
};

// The script's steps in order; empty when no script is named.
const std::vector<Step>& ScriptSteps();

std::string Utf8(std::wstring_view text);
std::wstring Utf16(std::string_view text);

}  // namespace velmora::standin
