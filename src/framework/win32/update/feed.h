// The update feed: a small JSON object that names the newest version, the
// address of its setup and the setup's SHA-256, e.g.
//   {"version": "1.0.1",
//    "url": "https://app.example/desktop/windows/velmora-desktop-1.0.1-setup.exe",
//    "sha256": "<64 hex digits>"}
// Read strictly (RFC 8259, UTF-8, no duplicate names); other members are
// ignored. Platform-free.
#pragma once

#include <array>
#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace velmora::framework::update {

// A Windows version: four parts of 16 bits, as a version resource holds it.
struct Version {
  std::array<std::uint16_t, 4> parts{};
  auto operator<=>(const Version&) const = default;
};

// "1.2.3" or "1.2.3.4": decimal parts without leading zeros, each below 65536.
std::optional<Version> ParseVersion(std::string_view text);
std::string VersionText(const Version& version);

struct Feed {
  Version version;
  std::string url;  // as written; its scheme and host are checked by the caller
  std::array<std::uint8_t, 32> sha256{};
  // When the publisher issued it: a signed feed's "issued" (signed_feed.h);
  // the epoch for a feed read by ParseFeed alone.
  std::chrono::sys_seconds issued{};
};

// The feed, or a one-line reason why it is refused.
std::variant<Feed, std::string> ParseFeed(std::string_view text);

}  // namespace velmora::framework::update
