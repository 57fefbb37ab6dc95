#include "url/host.h"

#include <array>

#include "url/ascii.h"
#include "url/domain_to_ascii.h"
#include "url/ip_address.h"
#include "url/percent_encode.h"
#include "url/utf8.h"

namespace velmora::url {

namespace {

// A forbidden host code point is U+0000 NULL, U+0009 TAB, U+000A LF, U+000D CR, U+0020 SPACE, U+0023 (#), U+002F (/), U+003A (:), U+003C (<), U+003E (>), U+003F (?), U+0040 (@), U+005B ([), U+005C (\), U+005D (]), U+005E (^), or U+007C (|).
constexpr bool IsForbiddenHostCodePoint(char c) noexcept {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// A forbidden domain code point is a forbidden host code point, a C0 control, U+0025 (%), or U+007F DELETE.
constexpr bool IsForbiddenDomainCodePoint(char c) noexcept {
  const auto byte = static_cast<unsigned char>(c);
  return IsForbiddenHostCodePoint(c) || byte < 0x20 || c == '%' || byte == 0x7F;
}

// For each byte, its lowercase form when an ASCII domain made of such bytes
// passes percent-decoding, domain to ASCII and the forbidden domain code
// point check with nothing changed but ASCII upper case; 0 for "%", the
// forbidden domain code points and every non-ASCII byte.
constexpr std::array<char, 256> kPlainDomainBytes = [] {
  std::array<char, 256> bytes{};
  for (std::size_t i = 0; i < 0x80; ++i) {
    const char c = static_cast<char>(i);
    if (c != '%' && !IsForbiddenDomainCodePoint(c)) bytes[i] = AsciiLower(c);
  }
  return bytes;
}();

// Appends input, lowercased, when it is a non-empty plain ASCII domain (see
// above) and returns true; otherwise returns false, out unchanged.
bool AppendPlainDomain(std::string_view input, std::string& out) {
  if (input.empty()) return false;
  const std::size_t start = out.size();
  out.resize(start + input.size());
  char* written = out.data() + start;
  bool plain = true;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char lower = kPlainDomainBytes[static_cast<unsigned char>(input[i])];
    written[i] = lower;
    plain = plain && lower != 0;
  }
  if (!plain) out.resize(start);
  return plain;
}

bool IsAscii(std::string_view text) noexcept {
  unsigned char all_bits = 0;
  for (char c : text) all_bits |= static_cast<unsigned char>(c);
  return (all_bits & 0x80) == 0;
}

// The opaque-host parser (https://url.spec.whatwg.org/#concept-opaque-host-parser).
bool ParseOpaqueHost(std::string_view input, std::string& out) {
  // If input contains a forbidden host code point, host-invalid-code-point validation error, return failure.
  for (char c : input) {
    if (IsForbiddenHostCodePoint(c)) return false;
  }
  // Return the result of running UTF-8 percent-encode on input using the C0 control percent-encode set.
  AppendEncoded(out, input, kC0ControlSet);
  return true;
}

// Domain to ASCII (https://url.spec.whatwg.org/#concept-domain-to-ascii) with beStrict false.
bool DomainToAscii(std::string_view domain, std::string& out) {
  const std::size_t start = out.size();
  // If domain is an ASCII string, then set result to domain, lowercased (web
  // compatibility: an ASCII domain is not rejected by Unicode ToASCII).
  if (IsAscii(domain)) {
    out.append(domain);
    for (std::size_t i = start; i < out.size(); ++i) out[i] = AsciiLower(out[i]);
  } else {
    // Otherwise, set result to the result of running Unicode ToASCII with domain_name set to domain, CheckHyphens false, CheckBidi true, CheckJoiners true, UseSTD3ASCIIRules false, Transitional_Processing false, VerifyDnsLength false, IgnoreInvalidPunycode false.
    // If result is a failure value, domain-to-ASCII validation error, return failure.
    if (!UnicodeToAscii(domain, out)) return false;
  }
  // If result is the empty string, domain-to-ASCII validation error, return failure.
  if (out.size() == start) return false;
  // If result contains a forbidden domain code point, domain-invalid-code-point validation error, return failure.
  for (std::size_t i = start; i < out.size(); ++i) {
    if (IsForbiddenDomainCodePoint(out[i])) return false;
  }
  // Return result.
  return true;
}

}  // namespace

bool ParseHost(std::string_view input, bool is_opaque, std::string& out) {
  // If input starts with U+005B ([), then:
  if (!input.empty() && input.front() == '[') {
    // If input does not end with U+005D (]), IPv6-unclosed validation error, return failure.
    if (input.size() < 2 || input.back() != ']') return false;
    // Return the result of IPv6 parsing input with its leading U+005B ([) and trailing U+005D (]) removed.
    const std::optional<Ipv6Address> address = ParseIpv6(input.substr(1, input.size() - 2));
    if (!address) return false;
    out += '[';
    AppendIpv6(*address, out);
    out += ']';
    return true;
  }
  // If isOpaque is true, then return the result of opaque-host parsing input.
  if (is_opaque) return ParseOpaqueHost(input, out);
  // Assert: input is not the empty string.
  const std::size_t start = out.size();
  // (A plain ASCII domain, the common case, only has its upper case lowered
  // by the next two steps: written in one pass.)
  if (!AppendPlainDomain(input, out)) {
    // Let domain be the result of running UTF-8 decode without BOM on the percent-decoding of input.
    std::string decoded;
    std::string_view domain = input;
    if (input.find('%') != std::string_view::npos) {
      PercentDecode(input, decoded);
      // Ill-formed bytes decode to U+FFFD, which Unicode ToASCII disallows: the
      // domain fails either way, so fail here without building the repair.
      if (WellFormedUtf8Prefix(decoded) != decoded.size()) return false;
      domain = decoded;
    }
    // Let asciiDomain be the result of running domain to ASCII with domain and false.
    // If asciiDomain is failure, then return failure.
    if (!DomainToAscii(domain, out)) return false;
  }
  const std::string_view ascii_domain(out.data() + start, out.size() - start);
  // If asciiDomain ends in a number, then return the result of IPv4 parsing asciiDomain.
  if (EndsInANumber(ascii_domain)) {
    const std::optional<std::uint32_t> address = ParseIpv4(ascii_domain);
    if (!address) return false;
    out.resize(start);
    AppendIpv4(*address, out);
  }
  // Return asciiDomain.
  return true;
}

}  // namespace velmora::url
