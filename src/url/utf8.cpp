#include "url/utf8.h"

namespace velmora::url {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[i], or 0 when text[i]
// starts a maximal subpart of an ill-formed one; *subpart then gets that
// subpart's length (at least 1). Bounds follow the Encoding Standard's
// UTF-8 decoder: E0 needs A0..BF next, ED 80..9F, F0 90..BF, F4 80..8F.
std::size_t SequenceLength(std::string_view text, std::size_t i, std::size_t* subpart) noexcept {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return 1;
  std::size_t needed = 0;
  unsigned char lower = 0x80;
  unsigned char upper = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    if (lead == 0xE0) lower = 0xA0;
    if (lead == 0xED) upper = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    if (lead == 0xF0) lower = 0x90;
    if (lead == 0xF4) upper = 0x8F;
  } else {
    *subpart = 1;
    return 0;
  }
  std::size_t seen = 1;
  while (seen <= needed) {
    if (i + seen >= text.size()) break;
    const auto byte = static_cast<unsigned char>(text[i + seen]);
    if (byte < lower || byte > upper) break;
    lower = 0x80;
    upper = 0xBF;
    ++seen;
  }
  if (seen == needed + 1) return seen;
  *subpart = seen;
  return 0;
}

}  // namespace

std::size_t WellFormedUtf8Prefix(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t subpart = 0;
    const std::size_t length = SequenceLength(text, i, &subpart);
    if (length == 0) return i;
    i += length;
  }
  return i;
}

void AppendRepairedUtf8(std::string_view text, std::string& out) {
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t subpart = 0;
    const std::size_t length = SequenceLength(text, i, &subpart);
    if (length == 0) {
      out += kReplacement;
      i += subpart;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
}

}  // namespace velmora::url
