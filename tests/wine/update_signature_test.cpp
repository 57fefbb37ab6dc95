// The signed update feed: feeds that scripts/sign-feed.sh signed with
// throwaway keys (update_signature_feeds.sh, run before this test), checked
// with Wine's bcrypt against the keys this test program carries as a release
// does (the current key and its successor); and the platform-free parts it
// rests on.
#include <gtest/gtest.h>

#include <algorithm>
#include <ranges>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "framework/win32/update/base64.h"
#include "framework/win32/update/feed_signature.h"
#include "framework/win32/update/json_object.h"
#include "framework/win32/update/signed_feed.h"
#include "framework/win32/update/update_keys.h"
#include "framework/win32/update/utc_time.h"
#include "wine_test_util.h"

namespace velmora::framework::update {
namespace {

using std::chrono::sys_seconds;
using Outcome = std::variant<Feed, std::string>;

std::string Encode(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t value = 0;
    for (std::size_t j = 0; j < 3; ++j) value = (value << 8) | (j < count ? bytes[i + j] : 0u);
    for (std::size_t j = 0; j < 4; ++j) text += j <= count ? kAlphabet[(value >> (18 - 6 * j)) & 0x3F] : '=';
  }
  return text;
}

std::string Envelope(const std::string& content, const std::string& key, const std::string& signature) {
  return R"({"signed": ")" + content + R"(", "key": ")" + key + R"(", "signature": ")" + signature + "\"}";
}

std::string Fixture(const char* name) {
  const std::vector<std::uint8_t> bytes = wine_test::ReadBytes(wine_test::ProgramFolder() / "update-signature" / name);
  std::string text(bytes.begin(), bytes.end());
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// The reason, or "accepted".
std::string Reason(const Outcome& outcome) {
  return std::holds_alternative<std::string>(outcome) ? std::get<std::string>(outcome) : "accepted";
}

sys_seconds Time(std::int64_t seconds) { return sys_seconds{std::chrono::seconds{seconds}}; }

TEST(UpdateSignature, Base64IsReadInItsOneCanonicalSpelling) {
  const struct {
    const char* text;
    const char* bytes;
  } good[] = {{"", ""}, {"Zg==", "f"}, {"Zm8=", "fo"}, {"Zm9v", "foo"}, {"Zm9vYmFy", "foobar"}, {"+/8=", "\xFB\xFF"}};
  for (const auto& c : good) {
    const auto decoded = DecodeBase64(c.text);
    ASSERT_TRUE(decoded) << c.text;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.bytes) << c.text;
  }
  for (const char* bad :
       {"Zg", "Zg=", "Zg===", "Zm9", "Zh==", "Zm9=", "====", "Z===", "Zg==Zm9v", "Zm9v\n", "Zm 9v", "-_8=", "Zm9v===="}) {
    EXPECT_FALSE(DecodeBase64(bad)) << bad;
  }
}

TEST(UpdateSignature, UtcTimesToTheSecond) {
  // Seconds since 1970 as `date -u -d TIME +%s` gives them.
  const struct {
    const char* text;
    std::int64_t seconds;
  } good[] = {{"1970-01-01T00:00:00Z", 0},
              {"1999-12-31T23:59:59Z", 946684799},
              {"2000-02-29T23:59:59Z", 951868799},
              {"2026-12-28T00:00:00Z", 1798416000},
              {"2100-03-01T12:34:56Z", 4107587696}};
  for (const auto& c : good) {
    const auto time = ParseUtcTime(c.text);
    ASSERT_TRUE(time) << c.text;
    EXPECT_EQ(time->time_since_epoch().count(), c.seconds) << c.text;
    EXPECT_EQ(UtcTimeText(*time), c.text);
  }
  for (const char* bad : {"", "2026-02-29T00:00:00Z", "2100-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
                          "2026-00-10T00:00:00Z", "2026-12-00T00:00:00Z", "2026-04-31T00:00:00Z",
                          "2026-12-28T24:00:00Z", "2026-12-28T00:60:00Z", "2026-12-28T00:00:60Z",
                          "2026-12-28t00:00:00Z", "2026-12-28T00:00:00z", "2026-12-28 00:00:00Z",
                          "2026-12-28T00:00:00+00:00", "2026-12-28T00:00:00.5Z", "2026-12-28T00:00Z",
                          "2026-1-28T00:00:00Z", "+026-12-28T00:00:00Z", "2026-12-28T00:00:00Z "}) {
    EXPECT_FALSE(ParseUtcTime(bad)) << bad;
  }
}

TEST(UpdateSignature, SignedContentIsAFeedThatHasNotExpired) {
  const std::string members =
      R"("version": "1.0.1", "url": "https://app.velmora.ir/s.exe", "sha256": ")" + std::string(64, 'a') + "\"";
  const std::string issued = R"(, "issued": "2026-12-14T00:00:00Z")";
  const std::string content = "{" + members + issued + R"(, "expires": "2026-12-28T00:00:00Z"})";
  const sys_seconds expiry = *ParseUtcTime("2026-12-28T00:00:00Z");
  const Outcome before = ReadSignedContent(content, expiry - std::chrono::seconds{1});
  ASSERT_EQ(Reason(before), "accepted");
  EXPECT_EQ(VersionText(std::get<Feed>(before).version), "1.0.1");
  EXPECT_EQ(UtcTimeText(std::get<Feed>(before).issued), "2026-12-14T00:00:00Z");
  EXPECT_EQ(Reason(ReadSignedContent(content, expiry)),
            "the feed expired at 2026-12-28T00:00:00Z (the system clock says 2026-12-28T00:00:00Z)");
  const struct {
    const char* what;
    std::string content;
    const char* reason;
  } refused[] = {
      {"no expiry", "{" + members + issued + "}", "the signed feed has no expires time"},
      {"an expiry with an offset", "{" + members + issued + R"(, "expires": "2026-12-28T00:00:00+00:00"})",
       "not a UTC time"},
      {"an expiry as a number", "{" + members + issued + R"(, "expires": 1798416000})",
       "the signed feed has no expires time"},
      {"no issue (a feed signed before feeds carried one)", "{" + members + R"(, "expires": "2026-12-28T00:00:00Z"})",
       "the signed feed has no issued time"},
      {"an issue that is no UTC time", "{" + members + R"(, "issued": "yesterday", "expires": "2026-12-28T00:00:00Z"})",
       "the feed's issued is not a UTC time"},
      {"no version", R"({"url": "https://a/s.exe", "sha256": ")" + std::string(64, 'a') + "\"" + issued +
                         R"(, "expires": "2026-12-28T00:00:00Z"})",
       "lacks a version"},
      {"not JSON", "version=1.0.1", "not one well-formed JSON object"},
  };
  for (const auto& c : refused) {
    EXPECT_NE(Reason(ReadSignedContent(c.content, Time(0))).find(c.reason), std::string::npos) << c.what;
  }
}

// A feed's times bound what whoever serves it can do: no feed valid for
// more than 90 days, none issued more than an hour ahead of the clock, none
// issued before the last one accepted.
TEST(UpdateSignature, AFeedsTimesHoldAgainstTheClockAndTheLastFeedAccepted) {
  const auto content = [](const char* issued, const char* expires) {
    return R"({"version": "1.0.1", "url": "https://app.velmora.ir/s.exe", "sha256": ")" + std::string(64, 'a') +
           R"(", "issued": ")" + issued + R"(", "expires": ")" + expires + "\"}";
  };
  const sys_seconds now = *ParseUtcTime("2026-12-14T12:00:00Z");
  const std::optional<sys_seconds> none;
  const std::optional<sys_seconds> last = *ParseUtcTime("2026-12-10T00:00:00Z");
  const struct {
    const char* what;
    std::string content;
    std::optional<sys_seconds> last_issued;
    const char* reason;  // "accepted", or part of the reason
  } cases[] = {
      {"issued now, for 14 days", content("2026-12-14T12:00:00Z", "2026-12-28T12:00:00Z"), last, "accepted"},
      {"the first feed of a copy", content("2026-12-01T00:00:00Z", "2026-12-28T00:00:00Z"), none, "accepted"},
      {"issued tomorrow", content("2026-12-15T12:00:00Z", "2026-12-29T12:00:00Z"), none,
       "the feed was issued at 2026-12-15T12:00:00Z, more than an hour ahead of the system clock "
       "(2026-12-14T12:00:00Z)"},
      {"issued an hour ahead (clock skew)", content("2026-12-14T13:00:00Z", "2026-12-28T00:00:00Z"), none,
       "accepted"},
      {"issued an hour and a second ahead", content("2026-12-14T13:00:01Z", "2026-12-28T00:00:00Z"), none,
       "more than an hour ahead"},
      {"valid for 200 days", content("2026-12-01T00:00:00Z", "2027-06-19T00:00:00Z"), none,
       "the feed is valid from 2026-12-01T00:00:00Z to 2027-06-19T00:00:00Z, not a span of at most 90 days"},
      {"valid for 90 days", content("2026-12-01T00:00:00Z", "2027-03-01T00:00:00Z"), none, "accepted"},
      {"valid for 90 days and a second", content("2026-12-01T00:00:00Z", "2027-03-01T00:00:01Z"), none,
       "not a span of at most 90 days"},
      {"expiring before its issue", content("2026-12-14T00:00:00Z", "2026-12-13T00:00:00Z"), none,
       "not a span of at most 90 days"},
      {"issued before the last accepted", content("2026-12-09T23:59:59Z", "2026-12-23T00:00:00Z"), last,
       "the feed was issued at 2026-12-09T23:59:59Z, before the last feed accepted (issued at 2026-12-10T00:00:00Z)"},
      {"the last accepted, read again", content("2026-12-10T00:00:00Z", "2026-12-24T00:00:00Z"), last, "accepted"},
      // Accepted before the clock was set back: the feeds of the clock's own
      // time are taken again (not all refused until the clock catches up).
      {"the last accepted lies beyond the clock", content("2026-12-14T00:00:00Z", "2026-12-28T00:00:00Z"),
       *ParseUtcTime("2027-01-20T00:00:00Z"), "accepted"},
  };
  for (const auto& c : cases) {
    const std::string reason = Reason(ReadSignedContent(c.content, now, c.last_issued));
    if (std::string_view(c.reason) == "accepted") {
      EXPECT_EQ(reason, "accepted") << c.what;
    } else {
      EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
    }
  }
}

// The fixture's feeds and keys.
class SignedFeeds : public ::testing::Test {
 protected:
  void SetUp() override {
    current_key_ = Fixture("current.key");
    successor_key_ = Fixture("successor.key");
    other_key_ = Fixture("other.key");
    current_feed_ = Fixture("current.json");
    successor_feed_ = Fixture("successor.json");
    other_feed_ = Fixture("other.json");
    ASSERT_FALSE(current_feed_.empty()) << "run update_signature_feeds.sh first (ctest -R wine.update.signature)";
    const auto parsed = ParseSignedFeed(current_feed_);
    ASSERT_TRUE(std::holds_alternative<SignedFeed>(parsed)) << std::get<std::string>(parsed);
    current_ = std::get<SignedFeed>(parsed);
    other_ = std::get<SignedFeed>(ParseSignedFeed(other_feed_));
    // Rows that pair one feed's content with another's signature need the
    // two contents to differ.
    ASSERT_NE(other_.content, current_.content) << "the fixture's feeds must each name a version of their own";
  }

  // A build that carries the current key alone.
  std::vector<std::string_view> Keys() const { return {current_key_}; }

  std::string current_key_, successor_key_, other_key_;
  std::string current_feed_, successor_feed_, other_feed_;
  SignedFeed current_, other_;
};

TEST_F(SignedFeeds, TheScriptsFeedsAreAcceptedWithTheirKey) {
  const std::vector<std::string_view> both{current_key_, successor_key_};
  ASSERT_TRUE(HasUpdateKeys());
  ASSERT_TRUE(std::ranges::equal(UpdateKeys(), both)) << "the build's keys are not the fixture's";
  // As the check calls it: the build's keys, the system clock (the script's
  // feed is valid from now on).
  const Outcome current = VerifySignedFeed(current_feed_, UpdateKeys());
  ASSERT_EQ(Reason(current), "accepted");
  const Feed& feed = std::get<Feed>(current);
  EXPECT_EQ(VersionText(feed.version), "1.0.1");
  EXPECT_EQ(feed.url, "https://app.velmora.ir/desktop/windows/velmora-desktop-1.0.1-setup.exe");
  EXPECT_EQ(feed.sha256[0], 0x00);
  EXPECT_EQ(feed.sha256[31], 0xFF);
  EXPECT_EQ(UpdateKeyId(current_key_), current_.key_id);
  // A build that carries the successor beside the current key takes both;
  // one that carries the successor alone, the successor's.
  EXPECT_EQ(Reason(VerifySignedFeed(successor_feed_, UpdateKeys())), "accepted");
  EXPECT_EQ(Reason(VerifySignedFeed(successor_feed_, std::vector<std::string_view>{successor_key_})), "accepted");
}

TEST_F(SignedFeeds, IssuedWhenSignedAndValidForTheScriptsFourteenDaysAndNotASecondMore) {
  const auto members = TopLevelStrings(std::string_view(reinterpret_cast<const char*>(current_.content.data()),
                                                        current_.content.size()));
  ASSERT_TRUE(members && members->count("expires") && members->count("issued"));
  const std::optional<sys_seconds> expiry = ParseUtcTime(members->at("expires"));
  const std::optional<sys_seconds> issued = ParseUtcTime(members->at("issued"));
  ASSERT_TRUE(expiry && issued);
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  EXPECT_EQ(*expiry - *issued, std::chrono::days{14});
  EXPECT_LE(*issued, now);
  EXPECT_GT(*issued, now - std::chrono::minutes{5});
  EXPECT_EQ(Reason(VerifySignedFeed(current_feed_, Keys(), *expiry - std::chrono::seconds{1})), "accepted");
  EXPECT_NE(Reason(VerifySignedFeed(current_feed_, Keys(), *expiry)).find("the feed expired at"), std::string::npos);
  // A replay: the program accepted a later feed before.
  EXPECT_NE(Reason(VerifySignedFeed(current_feed_, Keys(), now, *issued + std::chrono::seconds{1}))
                .find("before the last feed accepted"),
            std::string::npos);
}

TEST_F(SignedFeeds, RefusesWhatTheCarriedKeysDidNotSign) {
  const std::string content = Encode(current_.content);
  const std::string signature = Encode({current_.signature.begin(), current_.signature.end()});
  const std::string other_id = *UpdateKeyId(other_key_);
  std::vector<std::uint8_t> changed = current_.content;
  changed[changed.size() / 2] ^= 0x01;
  std::vector<std::uint8_t> flipped(current_.signature.begin(), current_.signature.end());
  flipped[40] ^= 0x80;
  const std::vector<std::uint8_t> zeros(64, 0);
  const std::string unsigned_feed = std::string(current_.content.begin(), current_.content.end());
  const struct {
    const char* what;
    std::string text;
    std::string reason;
  } cases[] = {
      {"the feed itself, unsigned", unsigned_feed, "the feed is not signed"},
      {"signed by another key", other_feed_,
       "the feed is signed by key " + other_id + ", which this program does not carry"},
      {"the successor's, by a build without it", successor_feed_, "which this program does not carry"},
      {"another key's, named as ours", Envelope(Encode(other_.content), current_.key_id,
                                                Encode({other_.signature.begin(), other_.signature.end()})),
       "the feed's signature does not verify with key " + current_.key_id},
      {"a byte changed after signing", Envelope(Encode(changed), current_.key_id, signature), "does not verify"},
      {"a bit of the signature flipped", Envelope(content, current_.key_id, Encode(flipped)), "does not verify"},
      {"a signature of zeros", Envelope(content, current_.key_id, Encode(zeros)), "signature"},
      {"another feed's signature", Envelope(Encode(other_.content), current_.key_id, signature), "does not verify"},
      {"a signature of 63 bytes", Envelope(content, current_.key_id, Encode(std::vector<std::uint8_t>(63, 1))),
       "the feed's signature is not base64 of 64 bytes"},
      {"a signature that is no base64", Envelope(content, current_.key_id, "*" + signature.substr(1)),
       "the feed's signature is not base64 of 64 bytes"},
      {"signed text that is no base64", Envelope(content + "=", current_.key_id, signature),
       "the feed's signed text is not base64"},
      {"a key id in capitals", Envelope(content, "ABCDEF0123456789", signature), "the feed's key is not"},
      {"a key id that breaks the log line", Envelope(content, R"(0123456789abcdef\n)", signature),
       "the feed's key is not"},
      {"no signature", R"({"signed": ")" + content + R"(", "key": ")" + current_.key_id + "\"}",
       "the signed feed lacks a signed, key or signature text"},
      {"two envelopes", current_feed_ + current_feed_, "the feed is not one well-formed JSON object"},
      {"a signature member twice", current_feed_.substr(0, current_feed_.size() - 1) + R"(, "signature": ")" +
                                       Encode(zeros) + "\"}",
       "the feed is not one well-formed JSON object"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(Reason(VerifySignedFeed(c.text, Keys())).find(c.reason), std::string::npos)
        << c.what << ": " << Reason(VerifySignedFeed(c.text, Keys()));
  }
  EXPECT_EQ(Reason(VerifySignedFeed(current_feed_, {})), "this build carries no update keys");
}

}  // namespace
}  // namespace velmora::framework::update
