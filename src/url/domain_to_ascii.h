// UTS #46 ToASCII, the one step of the URL parser that needs Unicode data.
// Kept behind this header so a platform can supply its own implementation
// (ICU from Debian on Linux; Windows' icu.dll loaded at run time).
#pragma once

#include <string>
#include <string_view>

namespace velmora::url {

// Unicode ToASCII (https://www.unicode.org/reports/tr46/#ToASCII) on a
// well-formed UTF-8 domain with the URL Standard's non-strict options:
// CheckHyphens false, CheckBidi true, CheckJoiners true,
// UseSTD3ASCIIRules false, Transitional_Processing false,
// VerifyDnsLength false, IgnoreInvalidPunycode false.
// Appends the result to out and returns true, or returns false on failure
// (out may then hold partial output past its original size).
bool UnicodeToAscii(std::string_view domain, std::string& out);

}  // namespace velmora::url
