// The percent-encode sets of the URL Standard and byte-wise encoding with
// them. Input is well-formed UTF-8, so encoding each byte >= 0x80 is the
// same as UTF-8 percent-encoding each code point above U+007E.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace velmora::url {

using EncodeSet = std::array<bool, 256>;

namespace detail {

constexpr EncodeSet WithBytes(EncodeSet set, std::string_view bytes) {
  for (char c : bytes) set[static_cast<unsigned char>(c)] = true;
  return set;
}

// The C0 control percent-encode set is the C0 controls and all code points greater than U+007E (~).
constexpr EncodeSet MakeC0ControlSet() {
  EncodeSet set{};
  for (int i = 0; i < 256; ++i) set[static_cast<std::size_t>(i)] = i < 0x20 || i > 0x7E;
  return set;
}

}  // namespace detail

inline constexpr EncodeSet kC0ControlSet = detail::MakeC0ControlSet();
// The fragment percent-encode set is the C0 control percent-encode set and U+0020 SPACE, U+0022 ("), U+003C (<), U+003E (>), and U+0060 (`).
inline constexpr EncodeSet kFragmentSet = detail::WithBytes(kC0ControlSet, " \"<>`");
// The query percent-encode set is the C0 control percent-encode set and U+0020 SPACE, U+0022 ("), U+0023 (#), U+003C (<), and U+003E (>).
inline constexpr EncodeSet kQuerySet = detail::WithBytes(kC0ControlSet, " \"#<>");
// The special-query percent-encode set is the query percent-encode set and U+0027 (').
inline constexpr EncodeSet kSpecialQuerySet = detail::WithBytes(kQuerySet, "'");
// The path percent-encode set is the query percent-encode set and U+003F (?), U+005E (^), U+0060 (`), U+007B ({), and U+007D (}).
inline constexpr EncodeSet kPathSet = detail::WithBytes(kQuerySet, "?^`{}");
// The userinfo percent-encode set is the path percent-encode set and U+002F (/), U+003A (:), U+003B (;), U+003D (=), U+0040 (@), U+005B ([) to U+005E (^), inclusive, and U+007C (|).
inline constexpr EncodeSet kUserinfoSet = detail::WithBytes(kPathSet, "/:;=@[\\]^|");

// Appends byte to out as "%XX" (upper-case hex).
inline void AppendPercentEncoded(std::string& out, unsigned char byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const char encoded[3] = {'%', kHex[byte >> 4], kHex[byte & 0xF]};
  out.append(encoded, 3);
}

// Appends byte to out, as "%XX" when it is in set.
inline void AppendEncoded(std::string& out, unsigned char byte, const EncodeSet& set) {
  if (!set[byte]) {
    out += static_cast<char>(byte);
    return;
  }
  AppendPercentEncoded(out, byte);
}

// Appends bytes to out, copying each run outside set in one piece.
inline void AppendEncoded(std::string& out, std::string_view bytes, const EncodeSet& set) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = i;
    while (end < bytes.size() && !set[static_cast<unsigned char>(bytes[end])]) ++end;
    out.append(bytes.data() + i, end - i);
    if (end == bytes.size()) return;
    AppendEncoded(out, static_cast<unsigned char>(bytes[end]), set);
    i = end + 1;
  }
}

// Percent-decoding of a byte sequence (https://url.spec.whatwg.org/#percent-decode).
void PercentDecode(std::string_view input, std::string& out);

}  // namespace velmora::url
