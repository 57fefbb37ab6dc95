#include "newer_unicode.h"

#include <cstdio>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/uidna.h>

namespace velmora::url::testing {

namespace {

std::string CodePointName(UChar32 c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

std::vector<UChar32> CodePoints(const std::string& text) {
  std::vector<UChar32> points;
  std::size_t i = 0;
  while (i < text.size()) {
    // The texts here come from JSON and are well-formed UTF-8.
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    UChar32 c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    i += length;
    points.push_back(c);
  }
  return points;
}

// The first code point of text that this ICU does not know (assigned only
// in a later Unicode version), if any. Private-use code points and
// noncharacters are never assigned, so they do not count.
std::optional<UChar32> FirstUnassigned(const std::string& text) {
  for (UChar32 c : CodePoints(text)) {
    if (u_charType(c) != U_UNASSIGNED || (c >= 0xE000 && c <= 0xF8FF)) continue;
    const bool noncharacter = (c & 0xFFFE) == 0xFFFE || (c >= 0xFDD0 && c <= 0xFDEF);
    if (!noncharacter) return c;
  }
  return std::nullopt;
}

// The Unicode form of an ASCII domain (Punycode labels decoded).
std::string ToUnicode(const std::string& ascii) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
  if (U_FAILURE(status)) return ascii;
  std::string out(ascii.size() * 4 + 16, '\0');
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  const std::int32_t length =
      uidna_nameToUnicodeUTF8(idna, ascii.data(), static_cast<std::int32_t>(ascii.size()),
                              out.data(), static_cast<std::int32_t>(out.size()), &info, &status);
  uidna_close(idna);
  if (U_FAILURE(status)) return ascii;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

// Whether ICU's UTS #46 data disallows c (tested alone as a label).
bool DisallowedByIcu(UChar32 c) {
  UErrorCode status = U_ZERO_ERROR;
  UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII, &status);
  if (U_FAILURE(status)) return false;
  UChar label[2];
  std::int32_t length = 0;
  if (c > 0xFFFF) {
    label[0] = static_cast<UChar>(0xD7C0 + (c >> 10));
    label[1] = static_cast<UChar>(0xDC00 | (c & 0x3FF));
    length = 2;
  } else {
    label[0] = static_cast<UChar>(c);
    length = 1;
  }
  UChar out[64];
  UIDNAInfo info = UIDNA_INFO_INITIALIZER;
  uidna_labelToASCII(idna, label, length, out, 64, &info, &status);
  uidna_close(idna);
  return (info.errors & UIDNA_ERROR_DISALLOWED) != 0;
}

}  // namespace

std::string IcuUnicodeVersion() {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  return std::to_string(version[0]) + "." + std::to_string(version[1]);
}

std::optional<std::string> NeedsNewerUnicode(const std::string& input,
                                             const std::optional<std::string>& expected_ascii) {
  std::optional<UChar32> unassigned = FirstUnassigned(input);
  if (!unassigned && expected_ascii) unassigned = FirstUnassigned(ToUnicode(*expected_ascii));
  if (unassigned) {
    return CodePointName(*unassigned) + " is not assigned in Unicode " + IcuUnicodeVersion();
  }
  for (UChar32 c : CodePoints(input)) {
    if (c == 0x1E9E) return "U+1E9E maps to U+00DF since UTS #46 15.1 (to \"ss\" before)";
    if (!DisallowedByIcu(c)) continue;
    if (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT)) {
      return CodePointName(c) + " is Default_Ignorable, ignored since UTS #46 16.0 (disallowed before)";
    }
    if (u_foldCase(c, U_FOLD_CASE_DEFAULT) != c) {
      return CodePointName(c) + " has a case folding, mapped since UTS #46 16.0 (disallowed before)";
    }
    // The five CJK compatibility ideographs that UTS #46 disallowed for a
    // Unicode 3.2 normalization corrigendum; mapped to their canonical
    // equivalents since UTS #46 16.0.
    if (c == 0x2F868 || c == 0x2F874 || c == 0x2F91F || c == 0x2F95F || c == 0x2F9BF) {
      return CodePointName(c) + " is a CJK compatibility ideograph, mapped since UTS #46 16.0 (disallowed before)";
    }
  }
  return std::nullopt;
}

}  // namespace velmora::url::testing
