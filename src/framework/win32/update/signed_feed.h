// The update feed as published: a JSON envelope around the feed's own JSON
// bytes, signed by the publisher's update key (ECDSA P-256, SHA-256):
//   {"signed": "<base64 of the feed's JSON bytes>",
//    "key": "<the key's id: 16 hexadecimal digits>",
//    "signature": "<base64 of the 64-byte signature r || s>"}
// The signed bytes travel as base64, so they reach the check exactly as they
// were signed (no canonical form of JSON needed) in the one request the
// feed already takes. The feed inside is read as feed.h says, and must also
// carry "expires": a time as utc_time.h reads it, after which it is refused.
// Other members are ignored in both. Platform-free; the signature is checked
// by feed_signature.h.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/win32/update/feed.h"

namespace velmora::framework::update {

struct SignedFeed {
  std::vector<std::uint8_t> content;        // the signed bytes: the feed's JSON
  std::string key_id;                       // 16 lowercase hexadecimal digits
  std::array<std::uint8_t, 64> signature{};  // r || s, big-endian, 32 bytes each
};

// The envelope's parts, or a one-line reason why it is refused. Nothing of
// the content is read here: that waits until its signature is checked.
std::variant<SignedFeed, std::string> ParseSignedFeed(std::string_view text);

// The feed in the (verified) signed content, if it has not expired at `now`;
// or a one-line reason why it is refused.
std::variant<Feed, std::string> ReadSignedContent(std::string_view content, std::chrono::sys_seconds now);

}  // namespace velmora::framework::update
