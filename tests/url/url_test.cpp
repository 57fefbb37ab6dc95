// Unit tests of the URL library: the one-buffer representation, UTF-8
// repair, and bad input of any size.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "url/url.h"

namespace velmora::url {
namespace {

// Every component view lies inside href, and the serializer's layout
// rebuilt from the components gives href back.
void ExpectConsistent(const Url& url) {
  const std::string_view href = url.href();
  auto inside = [&](std::string_view part) {
    return part.empty() || (part.data() >= href.data() && part.data() + part.size() <= href.data() + href.size());
  };
  for (std::string_view part : {url.scheme(), url.username(), url.password(), url.host(), url.path(),
                                url.query(), url.fragment(), url.port_text()}) {
    EXPECT_TRUE(inside(part)) << href;
  }
  std::string rebuilt = std::string(url.scheme()) + ":";
  if (url.has_host()) {
    rebuilt += "//";
    if (!url.username().empty() || !url.password().empty()) {
      rebuilt += url.username();
      if (!url.password().empty()) rebuilt += ":" + std::string(url.password());
      rebuilt += "@";
    }
    rebuilt += url.host();
    if (url.port()) rebuilt += ":" + std::to_string(*url.port());
  } else if (!url.has_opaque_path() && url.path().substr(0, 2) == "//") {
    rebuilt += "/.";
  }
  rebuilt += url.path();
  if (url.has_query()) rebuilt += "?" + std::string(url.query());
  if (url.has_fragment()) rebuilt += "#" + std::string(url.fragment());
  EXPECT_EQ(rebuilt, href);
  EXPECT_EQ(url.protocol(), std::string(url.scheme()) + ":");
  EXPECT_EQ(url.port_text(), url.port() ? std::to_string(*url.port()) : "");
}

TEST(UrlRecord, ComponentsAreViewsOfTheSerialization) {
  const struct {
    const char* input;
    const char* scheme;
    bool has_host;
    const char* host;
    const char* path;
    bool has_query;
    const char* query;
    bool has_fragment;
  } cases[] = {
      {"HTTPS://u:p@Example.COM:8080/a/b?c=d#e", "https", true, "example.com", "/a/b", true, "c=d", true},
      {"https://example.com:443", "https", true, "example.com", "/", false, "", false},
      {"mailto:someone@example.com?subject=hi", "mailto", false, "", "someone@example.com", true, "subject=hi", false},
      {"tel:+98-21-1234", "tel", false, "", "+98-21-1234", false, "", false},
      {"file:///C|/x", "file", true, "", "/C:/x", false, "", false},
      {"web+demo:/.//not-a-host/", "web+demo", false, "", "//not-a-host/", false, "", false},
      {"sc://h?#", "sc", true, "h", "", true, "", true},
      {"http://[::ffff:1.2.3.4]/", "http", true, "[::ffff:102:304]", "/", false, "", false},
      {"http://0300.0xa8.1/", "http", true, "192.168.0.1", "/", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const std::optional<Url> url = Parse(c.input);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), c.scheme);
    EXPECT_EQ(url->has_host(), c.has_host);
    EXPECT_EQ(url->host(), c.host);
    EXPECT_EQ(url->path(), c.path);
    EXPECT_EQ(url->has_query(), c.has_query);
    EXPECT_EQ(url->query(), c.query);
    EXPECT_EQ(url->has_fragment(), c.has_fragment);
    ExpectConsistent(*url);
  }
}

TEST(UrlRecord, PortIsNumericAndDefaultPortsAreDropped) {
  EXPECT_EQ(Parse("https://h:0443/")->port(), std::nullopt);
  EXPECT_EQ(Parse("ws://h:80/")->port(), std::nullopt);
  EXPECT_EQ(Parse("http://h:00008080/")->port(), 8080);
  EXPECT_EQ(Parse("http://h:00008080/")->href(), "http://h:8080/");
  EXPECT_EQ(Parse("sc://h:443/")->port(), 443);
  EXPECT_FALSE(Parse("http://h:65536/"));
  EXPECT_FALSE(Parse(std::string("http://h:") + std::string(100000, '9') + "/"));
  EXPECT_EQ(Parse(std::string("http://h:") + std::string(100000, '0') + "1/")->port(), 1);
}

TEST(UrlRecord, RelativeResolutionKeepsTheBaseIntact) {
  const std::optional<Url> base = Parse("https://u:p@h:8443/a/b/c?q#f");
  ASSERT_TRUE(base);
  const struct {
    const char* input;
    const char* href;
  } cases[] = {
      {"", "https://u:p@h:8443/a/b/c?q"},
      {"#g", "https://u:p@h:8443/a/b/c?q#g"},
      {"?r", "https://u:p@h:8443/a/b/c?r"},
      {"d", "https://u:p@h:8443/a/b/d"},
      {"../../../../d", "https://u:p@h:8443/d"},
      {"/d", "https://u:p@h:8443/d"},
      {"//x/d", "https://x/d"},
      {"http:d", "http://d/"},
  };
  for (const auto& c : cases) {
    const std::optional<Url> url = Parse(c.input, &*base);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
    ExpectConsistent(*url);
  }
  EXPECT_EQ(base->href(), "https://u:p@h:8443/a/b/c?q#f");
  const std::optional<Url> opaque = Parse("mailto:x");
  EXPECT_FALSE(Parse("y", &*opaque));
  EXPECT_EQ(Parse("#y", &*opaque)->href(), "mailto:x#y");
}

// Ill-formed UTF-8 decodes to U+FFFD for each maximal subpart, as in a browser.
TEST(Utf8Input, EachMaximalIllFormedSubpartBecomesOneReplacementCharacter) {
  constexpr std::string_view kFffd = "%EF%BF%BD";
  auto times = [&](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += kFffd;
    return out;
  };
  const struct {
    std::string bytes;
    std::string path;
  } cases[] = {
      {"\x80", times(1)},                      // lone continuation byte
      {"\xC0\xAF", times(2)},                  // overlong lead, never valid
      {"\xE2\x82", times(1)},                  // truncated three-byte sequence
      {"\xE2\x82x", times(1) + "x"},           // truncated, then ASCII
      {"\xF0\x80\x80", times(3)},              // F0 needs 90..BF next
      {"\xED\xA0\x80", times(3)},              // a surrogate
      {"\xF4\x90\x80\x80", times(4)},          // above U+10FFFF
      {"\xF0\x9F\x98", times(1)},              // truncated four-byte sequence
      {"\xFF\xFE", times(2)},
      {"\xE2\x82\xAC", "%E2%82%AC"},           // well-formed: the euro sign
  };
  for (const auto& c : cases) {
    const std::optional<Url> url = Parse("https://h/" + c.bytes);
    ASSERT_TRUE(url);
    EXPECT_EQ(url->path(), "/" + c.path) << testing::PrintToString(c.bytes);
  }
  // In a host, U+FFFD is disallowed by IDNA: failure, never a crash.
  EXPECT_FALSE(Parse("https://a\x80.com/"));
  EXPECT_FALSE(Parse("https://a%80.com/"));
}

TEST(BadInput, NulBytesAndControlsAreEncodedOrRefused) {
  using namespace std::string_literals;
  EXPECT_EQ(Parse("\0\x1F https://h/a\0b \0"s)->href(), "https://h/a%00b");
  EXPECT_EQ(Parse("https://h/\ta\nb\rc"s)->href(), "https://h/abc");
  EXPECT_FALSE(Parse("https://a\0b/"s));
  EXPECT_FALSE(Parse(""));
  EXPECT_FALSE(Parse("\0"s));
  EXPECT_EQ(Parse("sc:\0"s.append(1, 'x'))->href(), "sc:%00x");
}

// Large inputs of the shapes that break naive parsers. Sizes are fixed and
// large enough that quadratic work would not finish within the test timeout.
TEST(BadInput, LargeInputsParseOrFail) {
  constexpr std::size_t kMiB = 1 << 20;
  std::mt19937 random(7);
  std::string bytes(kMiB, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  for (std::string_view prefix : {"", "https://h/", "https://", "sc:", "file:///"}) {
    const std::optional<Url> url = Parse(std::string(prefix) + bytes);
    if (url) ExpectConsistent(*url);
  }

  std::string dots = "https://h/";
  for (std::size_t i = 0; i < 100000; ++i) dots += "a/";
  for (std::size_t i = 0; i < 100000; ++i) dots += (i % 2 ? "../" : "%2e%2E/");
  EXPECT_EQ(Parse(dots)->href(), "https://h/");
  std::string single = "file:///C:";
  for (std::size_t i = 0; i < 200000; ++i) single += "/./..";
  EXPECT_EQ(Parse(single)->href(), "file:///C:/");

  std::string labels;
  for (std::size_t i = 0; i < 10000; ++i) labels += "Ab.";
  const std::optional<Url> many = Parse("https://" + labels + "com/");
  ASSERT_TRUE(many);
  EXPECT_EQ(many->host().size(), labels.size() + 3);
  std::string unicode_labels;
  for (std::size_t i = 0; i < 10000; ++i) unicode_labels += "b\xC3\xBC" "cher.";
  ASSERT_TRUE(Parse("https://" + unicode_labels + "de/"));
  std::string numbers;
  for (std::size_t i = 0; i < 10000; ++i) numbers += "1.";
  EXPECT_FALSE(Parse("https://" + numbers + "1/"));
  EXPECT_FALSE(Parse("https://[" + std::string(kMiB, ':') + "]/"));
  EXPECT_FALSE(Parse("https://" + std::string(kMiB, '@') + "/"));
  EXPECT_EQ(Parse("https://h/?" + std::string(kMiB, '"'))->query().size(), 3 * kMiB);
  const std::optional<Url> base = Parse("https://h/" + std::string(kMiB, 'x') + "/y");
  ASSERT_TRUE(base);
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(Parse("z", &*base));
}

}  // namespace
}  // namespace velmora::url
