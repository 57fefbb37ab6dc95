// Telling apart the IDNA cases that need Unicode data newer than the
// system ICU's (Debian 12: ICU 72.1, Unicode 15.0).
#pragma once

#include <optional>
#include <string>

namespace velmora::url::testing {

// "15.0" and so on.
std::string IcuUnicodeVersion();

// The reason a domain case cannot be decided with the system ICU's data, or
// nothing when it can. A case needs newer data when its input holds a code
// point that ICU does not assign yet, or one whose UTS #46 status changed
// after Unicode 15.0: U+1E9E (maps to U+00DF since 15.1), and code points
// that ICU disallows but UTS #46 16.0 ignores (Default_Ignorable) or maps
// (those with a case folding, and five CJK compatibility ideographs). expected_ascii is the case's expected ASCII form
// (nothing for an expected failure).
std::optional<std::string> NeedsNewerUnicode(const std::string& input,
                                             const std::optional<std::string>& expected_ascii);

}  // namespace velmora::url::testing
