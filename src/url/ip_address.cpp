#include "url/ip_address.h"

#include "url/ascii.h"

namespace velmora::url {

namespace {

// Any value above this is out of range for every IPv4 part; larger numbers
// saturate here so that parsing stays exact and overflow-free.
constexpr std::uint64_t kSaturated = std::uint64_t{1} << 40;

struct Ipv4Number {
  std::uint64_t value = 0;
};

// The IPv4 number parser (https://url.spec.whatwg.org/#ipv4-number-parser).
std::optional<Ipv4Number> ParseIpv4Number(std::string_view input) noexcept {
  // If input is the empty string, then return failure.
  if (input.empty()) return std::nullopt;
  // Let R be 10.
  unsigned radix = 10;
  // If input contains at least two code points and the first two code points are either "0X" or "0x", then:
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    // Remove the first two code points from input. Set R to 16.
    input.remove_prefix(2);
    radix = 16;
    // Otherwise, if input contains at least two code points and the first code point is U+0030 (0), then:
  } else if (input.size() >= 2 && input[0] == '0') {
    // Remove the first code point from input. Set R to 8.
    input.remove_prefix(1);
    radix = 8;
  }
  // If input is the empty string, then return (0, true).
  if (input.empty()) return Ipv4Number{0};
  // If input contains a code point that is not a radix-R digit, then return failure.
  // Let output be the mathematical integer value that is represented by input in radix-R notation.
  std::uint64_t output = 0;
  for (char c : input) {
    unsigned digit = 0;
    if (radix == 16) {
      if (!IsHexDigit(c)) return std::nullopt;
      digit = static_cast<unsigned>(HexValue(c));
    } else {
      if (!IsAsciiDigit(c) || (radix == 8 && c > '7')) return std::nullopt;
      digit = static_cast<unsigned>(c - '0');
    }
    output = output * radix + digit;
    if (output > kSaturated) output = kSaturated;
  }
  // Return (output, validationError).
  return Ipv4Number{output};
}

// Strictly splits input on U+002E (.) without allocating: calls part(text)
// for each item and stops early when it returns false.
template <typename Visit>
void ForEachPart(std::string_view input, Visit part) {
  std::size_t begin = 0;
  while (true) {
    const std::size_t dot = input.find('.', begin);
    const std::string_view item =
        input.substr(begin, dot == std::string_view::npos ? std::string_view::npos : dot - begin);
    if (!part(item) || dot == std::string_view::npos) return;
    begin = dot + 1;
  }
}

}  // namespace

bool EndsInANumber(std::string_view input) noexcept {
  // Let parts be the result of strictly splitting input on U+002E (.).
  // If the last item in parts is the empty string, then:
  if (!input.empty() && input.back() == '.') {
    // If parts's size is 1, return false. Remove the last item from parts.
    input.remove_suffix(1);
    if (input.empty()) return false;
  }
  // Let last be the last item in parts.
  const std::size_t dot = input.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? input : input.substr(dot + 1);
  // If last is non-empty and contains only ASCII digits, then return true.
  if (!last.empty()) {
    bool all_digits = true;
    for (char c : last) all_digits = all_digits && IsAsciiDigit(c);
    if (all_digits) return true;
  }
  // If parsing last as an IPv4 number does not return failure, then return true.
  // Return false.
  return ParseIpv4Number(last).has_value();
}

std::optional<std::uint32_t> ParseIpv4(std::string_view input) noexcept {
  // Let parts be the result of strictly splitting input on U+002E (.).
  // If the last item in parts is the empty string, then: if parts's size is greater than 1, then remove the last item from parts.
  if (input.size() > 1 && input.back() == '.') input.remove_suffix(1);
  // Let numbers be an empty list.
  std::array<std::uint64_t, 4> numbers{};
  std::size_t count = 0;
  bool failed = false;
  // For each part of parts:
  ForEachPart(input, [&](std::string_view part) {
    // If parts's size is greater than 4, IPv4-too-many-parts validation error, return failure.
    if (count == 4) {
      failed = true;
      return false;
    }
    // Let result be the result of parsing part.
    // If result is failure, IPv4-non-numeric-part validation error, return failure.
    const std::optional<Ipv4Number> result = ParseIpv4Number(part);
    if (!result) {
      failed = true;
      return false;
    }
    // Append result[0] to numbers.
    numbers[count++] = result->value;
    return true;
  });
  if (failed) return std::nullopt;
  // If any but the last item in numbers is greater than 255, then return failure.
  for (std::size_t i = 0; i + 1 < count; ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // If the last item in numbers is greater than or equal to 256^(5 − numbers's size), then return failure.
  const std::uint64_t limit = std::uint64_t{1} << (8 * (5 - count));
  if (numbers[count - 1] >= limit) return std::nullopt;
  // Let ipv4 be the last item in numbers. Remove the last item from numbers.
  std::uint64_t ipv4 = numbers[count - 1];
  // For each n of numbers: increment ipv4 by n × 256^(3 − counter); increment counter by 1.
  for (std::size_t counter = 0; counter + 1 < count; ++counter) {
    ipv4 += numbers[counter] << (8 * (3 - counter));
  }
  // Return ipv4.
  return static_cast<std::uint32_t>(ipv4);
}

std::optional<Ipv6Address> ParseIpv6(std::string_view input) noexcept {
  // Let address be a new IPv6 address whose IPv6 pieces are all 0.
  Ipv6Address address{};
  // Let pieceIndex be 0.
  std::size_t piece_index = 0;
  // Let compress be null.
  std::optional<std::size_t> compress;
  // Let pointer be a pointer for input.
  std::size_t pointer = 0;
  const std::size_t n = input.size();
  auto at = [&](std::size_t i) -> int {
    return i < n ? static_cast<unsigned char>(input[i]) : -1;
  };
  // If c is U+003A (:), then:
  if (at(pointer) == ':') {
    // If remaining does not start with U+003A (:), IPv6-invalid-compression validation error, return failure.
    if (at(pointer + 1) != ':') return std::nullopt;
    // Increase pointer by 2.
    pointer += 2;
    // Increase pieceIndex by 1 and then set compress to pieceIndex.
    compress = ++piece_index;
  }
  // While c is not the EOF code point:
  while (pointer < n) {
    // If pieceIndex is 8, IPv6-too-many-pieces validation error, return failure.
    if (piece_index == 8) return std::nullopt;
    // If c is U+003A (:), then:
    if (at(pointer) == ':') {
      // If compress is non-null, IPv6-multiple-compression validation error, return failure.
      if (compress) return std::nullopt;
      // Increase pointer and pieceIndex by 1, set compress to pieceIndex, and then continue.
      ++pointer;
      compress = ++piece_index;
      continue;
    }
    // Let value and length be 0.
    unsigned value = 0;
    std::size_t length = 0;
    // While length is less than 4 and c is an ASCII hex digit, set value to value × 0x10 + c interpreted as hexadecimal number, and increase pointer and length by 1.
    while (length < 4 && pointer < n && IsHexDigit(input[pointer])) {
      value = value * 0x10 + static_cast<unsigned>(HexValue(input[pointer]));
      ++pointer;
      ++length;
    }
    // If c is U+002E (.), then:
    if (at(pointer) == '.') {
      // If length is 0, IPv4-in-IPv6-invalid-code-point validation error, return failure.
      if (length == 0) return std::nullopt;
      // Decrease pointer by length.
      pointer -= length;
      // If pieceIndex is greater than 6, IPv4-in-IPv6-too-many-pieces validation error, return failure.
      if (piece_index > 6) return std::nullopt;
      // Let numbersSeen be 0.
      int numbers_seen = 0;
      // While c is not the EOF code point:
      while (pointer < n) {
        // Let ipv4Piece be null.
        int ipv4_piece = -1;
        // If numbersSeen is greater than 0, then:
        if (numbers_seen > 0) {
          // If c is a U+002E (.) and numbersSeen is less than 4, then increase pointer by 1.
          // Otherwise, IPv4-in-IPv6-invalid-code-point validation error, return failure.
          if (at(pointer) != '.' || numbers_seen >= 4) return std::nullopt;
          ++pointer;
        }
        // If c is not an ASCII digit, IPv4-in-IPv6-invalid-code-point validation error, return failure.
        if (pointer >= n || !IsAsciiDigit(input[pointer])) return std::nullopt;
        // While c is an ASCII digit:
        while (pointer < n && IsAsciiDigit(input[pointer])) {
          // Let number be c interpreted as decimal number.
          const int number = input[pointer] - '0';
          // If ipv4Piece is null, then set ipv4Piece to number.
          if (ipv4_piece < 0) {
            ipv4_piece = number;
            // Otherwise, if ipv4Piece is 0, IPv4-in-IPv6-invalid-code-point validation error, return failure.
          } else if (ipv4_piece == 0) {
            return std::nullopt;
            // Otherwise, set ipv4Piece to ipv4Piece × 10 + number.
          } else {
            ipv4_piece = ipv4_piece * 10 + number;
          }
          // If ipv4Piece is greater than 255, IPv4-in-IPv6-out-of-range-part validation error, return failure.
          if (ipv4_piece > 255) return std::nullopt;
          // Increase pointer by 1.
          ++pointer;
        }
        // Set address[pieceIndex] to address[pieceIndex] × 0x100 + ipv4Piece.
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100 + ipv4_piece);
        // Increase numbersSeen by 1.
        ++numbers_seen;
        // If numbersSeen is 2 or 4, then increase pieceIndex by 1.
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      // If numbersSeen is not 4, IPv4-in-IPv6-too-few-parts validation error, return failure.
      if (numbers_seen != 4) return std::nullopt;
      // Break.
      break;
    }
    // Otherwise, if c is U+003A (:):
    if (at(pointer) == ':') {
      // Increase pointer by 1.
      ++pointer;
      // If c is the EOF code point, IPv6-invalid-code-point validation error, return failure.
      if (pointer >= n) return std::nullopt;
      // Otherwise, if c is not the EOF code point, IPv6-invalid-code-point validation error, return failure.
    } else if (pointer < n) {
      return std::nullopt;
    }
    // Set address[pieceIndex] to value.
    address[piece_index] = static_cast<std::uint16_t>(value);
    // Increase pieceIndex by 1.
    ++piece_index;
  }
  // If compress is non-null, then:
  if (compress) {
    // Let swaps be pieceIndex − compress.
    std::size_t swaps = piece_index - *compress;
    // Set pieceIndex to 7.
    piece_index = 7;
    // While pieceIndex is not 0 and swaps is greater than 0, swap address[pieceIndex] with address[compress + swaps − 1], and then decrease both pieceIndex and swaps by 1.
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
    // Otherwise, if compress is null and pieceIndex is not 8, IPv6-too-few-pieces validation error, return failure.
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  // Return address.
  return address;
}

void AppendIpv4(std::uint32_t address, std::string& out) {
  // For each i in the range 1 to 4, inclusive: prepend n % 256, serialized, to output; if i is not 4, prepend U+002E (.); set n to floor(n / 256).
  // Written here from the most significant byte forwards, which yields the same text.
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
}

void AppendIpv6(const Ipv6Address& address, std::string& out) {
  constexpr char kHex[] = "0123456789abcdef";
  // Let compress be an index to the first IPv6 piece in the first longest sequences of address's IPv6 pieces that are 0.
  // If there is no sequence of address's IPv6 pieces that are 0 that is longer than 1, then set compress to null.
  std::size_t compress = 8;
  std::size_t best_length = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > best_length) {
      best_length = end - i;
      compress = i;
    }
    i = end;
  }
  // Let ignore0 be false.
  bool ignore0 = false;
  // For each pieceIndex in the range 0 to 7, inclusive:
  for (std::size_t piece_index = 0; piece_index < 8; ++piece_index) {
    // If ignore0 is true and address[pieceIndex] is 0, then continue.
    if (ignore0 && address[piece_index] == 0) continue;
    // Otherwise, if ignore0 is true, set ignore0 to false.
    ignore0 = false;
    // If compress is pieceIndex, then:
    if (compress == piece_index) {
      // Let separator be "::" if pieceIndex is 0, and U+003A (:) otherwise. Append separator to output.
      out += piece_index == 0 ? "::" : ":";
      // Set ignore0 to true and continue.
      ignore0 = true;
      continue;
    }
    // Append address[pieceIndex], represented as the shortest possible lowercase hexadecimal number, to output.
    const unsigned piece = address[piece_index];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (piece >> shift) & 0xF;
      if (digit != 0 || started || shift == 0) {
        out += kHex[digit];
        started = true;
      }
    }
    // If pieceIndex is not 7, then append U+003A (:) to output.
    if (piece_index != 7) out += ':';
  }
}

}  // namespace velmora::url
