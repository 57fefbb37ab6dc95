#include "framework/win32/update/base64.h"

namespace velmora::framework::update {
namespace {

int Sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    const std::size_t digits = last ? 4 - padding : 4;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      int sextet = 0;
      if (i < digits) {
        sextet = Sextet(text[group + i]);
        if (sextet < 0) return std::nullopt;
      }
      value = (value << 6) | static_cast<std::uint32_t>(sextet);
    }
    bytes.push_back(static_cast<std::uint8_t>(value >> 16));
    if (digits > 2) bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    if (digits > 3) bytes.push_back(static_cast<std::uint8_t>(value));
    // The bits below the last whole byte must be zero.
    if ((digits == 2 && (value & 0xFFFF) != 0) || (digits == 3 && (value & 0xFF) != 0)) return std::nullopt;
  }
  return bytes;
}

}  // namespace velmora::framework::update
