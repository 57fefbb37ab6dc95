// The update feed as published: a JSON envelope around the feed's own JSON
// bytes, signed by the publisher's update key (ECDSA P-256, SHA-256):
//   {"signed": "<base64 of the feed's JSON bytes>",
//    "key": "<the key's id: 16 hexadecimal digits>",
//    "signature": "<base64 of the 64-byte signature r || s>"}
// The signed bytes travel as base64, so they reach the check exactly as they
// were signed (no canonical form of JSON needed) in the one request the
// feed already takes. The feed inside is read as feed.h says, and must also
// carry "issued" and "expires", times as utc_time.h reads them: when the
// publisher signed it and when it stops being valid. Its times bound what
// whoever serves the feed can do with it: no feed lasts longer than 90 days
// from its issue (one signed with a far expiry cannot freeze the installed
// copies), none counts before it was issued (give or take an hour of clock
// skew), and none issued before the last one accepted is taken (an older,
// still valid feed cannot be replayed). Other members are ignored in both.
// Platform-free; the signature is checked by feed_signature.h.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/win32/update/feed.h"

namespace velmora::framework::update {

// How far ahead of the system clock a feed's issue may lie: signing hosts'
// and users' clocks differ by some minutes, and by an hour where a time zone
// rule changed without the system's update.
inline constexpr std::chrono::seconds kIssueSkew = std::chrono::hours{1};
// The longest a feed may be valid: from "issued" to "expires".
inline constexpr std::chrono::seconds kLongestValidity = std::chrono::days{90};

struct SignedFeed {
  std::vector<std::uint8_t> content;        // the signed bytes: the feed's JSON
  std::string key_id;                       // 16 lowercase hexadecimal digits
  std::array<std::uint8_t, 64> signature{};  // r || s, big-endian, 32 bytes each
};

// The envelope's parts, or a one-line reason why it is refused. Nothing of
// the content is read here: that waits until its signature is checked.
std::variant<SignedFeed, std::string> ParseSignedFeed(std::string_view text);

// The feed in the (verified) signed content, if its times hold at `now` and
// it was issued no earlier than `last_issued` (the issue of the last feed
// the program accepted, if any); or a one-line reason why it is refused.
std::variant<Feed, std::string> ReadSignedContent(std::string_view content, std::chrono::sys_seconds now,
                                                  std::optional<std::chrono::sys_seconds> last_issued = std::nullopt);

}  // namespace velmora::framework::update
