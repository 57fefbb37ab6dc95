// The check of the signed feed (signed_feed.h) against the update keys that
// a build carries, with Windows' CNG (bcrypt.dll, loaded when the check runs):
// the envelope, then the key it names, then its ECDSA P-256 signature over
// the SHA-256 of the signed bytes, and only then the feed inside and its
// times. Each refusal is one line for the updater's log.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "framework/win32/update/feed.h"

namespace velmora::framework::update {

// A key's id as the envelope names it: the first 8 bytes of the SHA-256 of
// its 65-byte point, in lowercase hexadecimal; nullopt unless `key` is
// base64 of an uncompressed P-256 point.
std::optional<std::string> UpdateKeyId(std::string_view key);

// The feed, or why it is refused. `keys` are base64 uncompressed P-256 points
// (update_keys.h); `now` and `last_issued` judge the feed's times
// (signed_feed.h).
std::variant<Feed, std::string> VerifySignedFeed(std::string_view text, std::span<const std::string_view> keys,
                                                 std::chrono::sys_seconds now,
                                                 std::optional<std::chrono::sys_seconds> last_issued = std::nullopt);

// The same against the system clock (UTC), with no feed accepted before.
std::variant<Feed, std::string> VerifySignedFeed(std::string_view text, std::span<const std::string_view> keys);

}  // namespace velmora::framework::update
