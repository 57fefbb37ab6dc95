#include "framework/win32/update/signed_feed.h"

#include <algorithm>
#include <map>
#include <optional>

#include "framework/win32/update/base64.h"
#include "framework/win32/update/json_object.h"
#include "framework/win32/update/utc_time.h"

namespace velmora::framework::update {
namespace {

bool IsKeyId(std::string_view text) {
  return text.size() == 16 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace

std::variant<SignedFeed, std::string> ParseSignedFeed(std::string_view text) {
  const std::optional<std::map<std::string, std::string>> members = TopLevelStrings(text);
  if (!members) return std::string("the feed is not one well-formed JSON object");
  const auto content = members->find("signed");
  const auto key = members->find("key");
  const auto signature = members->find("signature");
  if (content == members->end() && key == members->end() && signature == members->end()) {
    return std::string("the feed is not signed");
  }
  if (content == members->end() || key == members->end() || signature == members->end()) {
    return std::string("the signed feed lacks a signed, key or signature text");
  }
  // The key id is checked before it goes into any reason, so a log line
  // stays one line of known characters.
  if (!IsKeyId(key->second)) return std::string("the feed's key is not 16 lowercase hexadecimal digits");
  const std::optional<std::vector<std::uint8_t>> signature_bytes = DecodeBase64(signature->second);
  if (!signature_bytes || signature_bytes->size() != 64) {
    return std::string("the feed's signature is not base64 of 64 bytes");
  }
  std::optional<std::vector<std::uint8_t>> content_bytes = DecodeBase64(content->second);
  if (!content_bytes) return std::string("the feed's signed text is not base64");
  SignedFeed feed;
  feed.content = std::move(*content_bytes);
  feed.key_id = key->second;
  std::copy(signature_bytes->begin(), signature_bytes->end(), feed.signature.begin());
  return feed;
}

std::variant<Feed, std::string> ReadSignedContent(std::string_view content, std::chrono::sys_seconds now,
                                                  std::optional<std::chrono::sys_seconds> last_issued) {
  std::variant<Feed, std::string> feed = ParseFeed(content);
  if (std::holds_alternative<std::string>(feed)) return feed;
  // ParseFeed accepted it, so it is one object.
  const std::map<std::string, std::string> members = *TopLevelStrings(content);
  const auto expires = members.find("expires");
  if (expires == members.end()) return std::string("the signed feed has no expires time");
  const std::optional<std::chrono::sys_seconds> expiry = ParseUtcTime(expires->second);
  if (!expiry) return std::string("the feed's expires is not a UTC time like 2026-12-28T00:00:00Z");
  // A feed without its issue could have been signed at any time: it bounds
  // neither its validity nor a replay.
  const auto issued_text = members.find("issued");
  if (issued_text == members.end()) return std::string("the signed feed has no issued time");
  const std::optional<std::chrono::sys_seconds> issued = ParseUtcTime(issued_text->second);
  if (!issued) return std::string("the feed's issued is not a UTC time like 2026-12-14T00:00:00Z");
  if (*expiry <= *issued || *expiry - *issued > kLongestValidity) {
    return "the feed is valid from " + UtcTimeText(*issued) + " to " + UtcTimeText(*expiry) +
           ", not a span of at most 90 days";
  }
  if (now >= *expiry) {
    return "the feed expired at " + UtcTimeText(*expiry) + " (the system clock says " + UtcTimeText(now) + ")";
  }
  if (*issued > now + kIssueSkew) {
    return "the feed was issued at " + UtcTimeText(*issued) + ", more than an hour ahead of the system clock (" +
           UtcTimeText(now) + ")";
  }
  // A remembered issue later than the clock allows was accepted before the
  // clock was set back (or while it ran ahead): it is not held against the
  // feeds of the clock's own time, which would otherwise all be refused.
  if (last_issued && *last_issued <= now + kIssueSkew && *issued < *last_issued) {
    return "the feed was issued at " + UtcTimeText(*issued) + ", before the last feed accepted (issued at " +
           UtcTimeText(*last_issued) + ")";
  }
  std::get<Feed>(feed).issued = *issued;
  return feed;
}

}  // namespace velmora::framework::update
