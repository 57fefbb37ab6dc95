// The update feed's reading: strict JSON, the three members it needs, and
// versions as a version resource holds them.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "framework/win32/update/feed.h"

namespace velmora::framework::update {
namespace {

constexpr char kHash[] = "00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF";

std::string FeedText(const std::string& members) { return "{" + members + "}"; }

std::string Good() {
  return std::string(R"("version": "1.0.1", "url": "https://app.velmora.ir/s.exe", "sha256": ")") + kHash + "\"";
}

TEST(UpdateFeed, ReadsTheThreeMembersAndIgnoresOthers) {
  const auto parsed = ParseFeed(" \r\n" + FeedText(Good() + R"(, "notes": {"fa": ["\u0648\u0644", 1.5e3, null, true]})") + "\n");
  ASSERT_TRUE(std::holds_alternative<Feed>(parsed)) << std::get<std::string>(parsed);
  const Feed& feed = std::get<Feed>(parsed);
  EXPECT_EQ(VersionText(feed.version), "1.0.1");
  EXPECT_EQ(feed.url, "https://app.velmora.ir/s.exe");
  EXPECT_EQ(feed.sha256[0], 0x00);
  EXPECT_EQ(feed.sha256[1], 0x11);
  EXPECT_EQ(feed.sha256[31], 0xFF);
}

TEST(UpdateFeed, RefusesWhatIsNotOneStrictObject) {
  const std::string good = FeedText(Good());
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() - 1)},
      {"an array", "[" + good + "]"},
      {"two objects", good + good},
      {"trailing comma", FeedText(Good() + ",")},
      {"a name twice", FeedText(Good() + R"(, "version": "9.0.0")")},
      {"single quotes", FeedText(R"('version': "1.0.1")")},
      {"a comment", "/* x */" + good},
      {"a control character in a text", FeedText(Good() + ", \"x\": \"a\tb\"")},
      {"a lone surrogate", FeedText(Good() + R"(, "x": "\ud800")")},
      {"invalid UTF-8", FeedText(Good() + ", \"x\": \"\xC0\xAF\"")},
      {"a leading zero", FeedText(Good() + R"(, "x": 01)")},
      {"a bare word", FeedText(Good() + R"(, "x": yes)")},
      {"nested too deep", FeedText(Good() + ", \"x\": " + std::string(40, '[') + std::string(40, ']'))},
      {"no hash", FeedText(R"("version": "1.0.1", "url": "https://a/s.exe")")},
      {"a hash of 63 digits", FeedText(R"("version": "1.0.1", "url": "https://a/s.exe", "sha256": ")" +
                                       std::string(kHash).substr(1) + "\"")},
      {"a hash that is no hex", FeedText(R"("version": "1.0.1", "url": "https://a/s.exe", "sha256": ")" +
                                         std::string(63, '0') + "g\"")},
      {"a version as a number", FeedText(R"("version": 1.0, "url": "https://a/s.exe", "sha256": ")" +
                                         std::string(kHash) + "\"")},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseFeed(c.text))) << c.what;
  }
}

TEST(UpdateFeed, VersionsAsAVersionResourceHoldsThem) {
  ASSERT_TRUE(ParseVersion("1.0.1"));
  EXPECT_EQ(VersionText(*ParseVersion("1.2.3.4")), "1.2.3.4");
  EXPECT_LT(*ParseVersion("1.0.0"), *ParseVersion("1.0.1"));
  EXPECT_LT(*ParseVersion("1.9.0"), *ParseVersion("1.10.0"));
  EXPECT_EQ(*ParseVersion("2.0.0"), *ParseVersion("2.0.0.0"));
  for (const char* bad : {"", "1", "1.0", "1.0.0.0.0", "1..0", "01.0.0", "1.0.65536", "1.0.0-beta", " 1.0.0", "v1.0.0"}) {
    EXPECT_FALSE(ParseVersion(bad)) << bad;
  }
}

}  // namespace
}  // namespace velmora::framework::update
