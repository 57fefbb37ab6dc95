#include "shell/title.h"

#include <array>
#include <string>

namespace velmora {

namespace {

// The 25 code points with the Unicode White_Space property, UTF-8 encoded
// (spelled as bytes so the table does not depend on the compiler's
// execution character set).
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    // U+0009..U+000D, U+0020
    "\t", "\n", "\v", "\f", "\r", " ",
    // U+0085, U+00A0, U+1680
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    // U+2000..U+200A
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    // U+2028, U+2029, U+202F, U+205F, U+3000
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// In valid UTF-8 a lead byte never occurs inside a sequence, so a match at
// either end of the text is always a whole code point.
std::size_t LeadingWhiteSpace(std::string_view text) noexcept {
  for (std::string_view space : kWhiteSpace) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t TrailingWhiteSpace(std::string_view text) noexcept {
  for (std::string_view space : kWhiteSpace) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
}

}  // namespace

std::string_view TrimWhiteSpace(std::string_view text) noexcept {
  while (std::size_t size = LeadingWhiteSpace(text)) text.remove_prefix(size);
  while (std::size_t size = TrailingWhiteSpace(text)) text.remove_suffix(size);
  return text;
}

framework::DocumentTitleCallback DocumentTitleHandler() {
  return [](framework::WebViewWindow& window, std::string title) {
    const std::string_view trimmed = TrimWhiteSpace(title);
    // A blank title never replaces the one shown; a title that cannot be
    // set (the window is closing) is dropped.
    if (trimmed.empty()) return;
    (void)framework::SetTitle(window, std::string(trimmed));
  };
}

}  // namespace velmora
