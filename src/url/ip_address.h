// IPv4 and IPv6 address parsing and serialization of the URL Standard.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::url {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Whether an ASCII domain ends in a number (https://url.spec.whatwg.org/#ends-in-a-number-checker).
bool EndsInANumber(std::string_view input) noexcept;

// The IPv4 parser; nothing on failure.
std::optional<std::uint32_t> ParseIpv4(std::string_view input) noexcept;

// The IPv6 parser, on the text between "[" and "]"; nothing on failure.
std::optional<Ipv6Address> ParseIpv6(std::string_view input) noexcept;

void AppendIpv4(std::uint32_t address, std::string& out);
void AppendIpv6(const Ipv6Address& address, std::string& out);

}  // namespace velmora::url
