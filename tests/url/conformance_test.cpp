// The web-platform-tests URL data: urltestdata.json, toascii.json,
// IdnaTestV2.json and percent-encoding.json, kept in tests/url/wpt/.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "newer_unicode.h"
#include "url/url.h"
#include "wpt_data.h"

namespace velmora::url {
namespace {

using nlohmann::json;
using testing::LoadWptFile;
using testing::WptDirectory;

// A file that cannot be read fails the test: the data is part of the tree.
#define LOAD(variable, name)                                \
  const std::optional<json> variable = LoadWptFile(name);   \
  ASSERT_TRUE(variable) << "URL test data not readable: " << (WptDirectory() / name).string()

std::string Field(const Url& url, std::string_view getter) {
  if (getter == "href") return std::string(url.href());
  if (getter == "protocol") return std::string(url.protocol());
  if (getter == "username") return std::string(url.username());
  if (getter == "password") return std::string(url.password());
  if (getter == "host") return std::string(url.host_with_port());
  if (getter == "hostname") return std::string(url.hostname());
  if (getter == "port") return std::string(url.port_text());
  if (getter == "pathname") return std::string(url.pathname());
  if (getter == "search") return std::string(url.search());
  return std::string(url.hash());
}

constexpr std::string_view kGetters[] = {"href",     "protocol", "username", "password", "host",
                                         "hostname", "port",     "pathname", "search",   "hash"};

TEST(UrlTestData, EveryCaseParsesOrFailsWithEveryGetterEqual) {
  LOAD(data, "urltestdata.json");
  int cases = 0;
  int failures = 0;
  int passed = 0;
  for (const json& test : *data) {
    if (!test.is_object()) continue;
    ++cases;
    const std::string input = test["input"].get<std::string>();
    const bool expect_failure = test.value("failure", false);
    failures += expect_failure ? 1 : 0;
    std::optional<Url> base;
    if (!test["base"].is_null()) {
      base = Parse(test["base"].get<std::string>());
      ASSERT_TRUE(base) << "base does not parse: " << test["base"];
    }
    const std::optional<Url> url = Parse(input, base ? &*base : nullptr);
    if (expect_failure) {
      EXPECT_FALSE(url) << "expected failure for " << test.dump() << ", got " << url->href();
      passed += url ? 0 : 1;
      continue;
    }
    if (!url) {
      ADD_FAILURE() << "unexpected failure for " << test.dump();
      continue;
    }
    bool all_equal = true;
    for (std::string_view getter : kGetters) {
      const std::string expected = test[std::string(getter)].get<std::string>();
      const std::string actual = Field(*url, getter);
      if (actual != expected) {
        all_equal = false;
        ADD_FAILURE() << getter << " of " << test.dump() << ": got \"" << actual << "\"";
      }
    }
    passed += all_equal ? 1 : 0;
  }
  std::cout << "urltestdata.json: " << passed << " of " << cases << " cases pass (" << failures
            << " of them expect failure)\n";
  EXPECT_GT(cases, 800);
}

// WPT's own way to test a domain: as the host of "https://{input}/x".
struct IdnaCase {
  std::string input;
  std::optional<std::string> output;
};

std::vector<IdnaCase> IdnaCases(const json& data) {
  std::vector<IdnaCase> cases;
  for (const json& test : data) {
    if (!test.is_object()) continue;
    IdnaCase idna{test["input"].get<std::string>(), std::nullopt};
    if (!test["output"].is_null()) idna.output = test["output"].get<std::string>();
    cases.push_back(std::move(idna));
  }
  return cases;
}

// Runs every case; a mismatch is a test failure unless the case needs
// Unicode data newer than the system ICU's, which is listed with the reason.
void CheckIdnaCases(const std::vector<IdnaCase>& cases, const std::string& file) {
  int passed = 0;
  int skipped_empty = 0;
  std::vector<std::string> newer_unicode;
  for (const IdnaCase& idna : cases) {
    if (idna.input.empty()) {  // cannot be written as the host of a URL
      ++skipped_empty;
      continue;
    }
    const std::optional<Url> url = Parse("https://" + idna.input + "/x");
    bool matches = false;
    std::string got = url ? std::string(url->host()) : "failure";
    if (!idna.output) {
      matches = !url;
    } else if (url) {
      matches = url->host() == *idna.output && url->hostname() == *idna.output &&
                url->pathname() == "/x" && url->href() == "https://" + *idna.output + "/x";
    }
    if (matches) {
      ++passed;
      continue;
    }
    const std::string described = json(idna.input).dump() + " -> " +
                                  (idna.output ? *idna.output : std::string("failure")) +
                                  " (got " + got + ")";
    if (const std::optional<std::string> reason =
            testing::NeedsNewerUnicode(idna.input, idna.output)) {
      newer_unicode.push_back(described + ": " + *reason);
      continue;
    }
    ADD_FAILURE() << file << ": " << described;
  }
  std::cout << file << ": " << passed << " of " << cases.size() << " cases pass";
  if (skipped_empty > 0) std::cout << ", " << skipped_empty << " with an empty input (no URL host)";
  std::cout << ", " << newer_unicode.size() << " need Unicode data newer than ICU's "
            << testing::IcuUnicodeVersion() << "\n";
  for (const std::string& line : newer_unicode) std::cout << "  newer Unicode: " << line << "\n";
}

TEST(ToAsciiData, EveryCaseThroughTheHostParser) {
  LOAD(data, "toascii.json");
  CheckIdnaCases(IdnaCases(*data), "toascii.json");
}

TEST(IdnaTestV2Data, EveryCaseThroughTheHostParser) {
  LOAD(data, "IdnaTestV2.json");
  CheckIdnaCases(IdnaCases(*data), "IdnaTestV2.json");
}

// The UTF-8 column of percent-encoding.json, as WPT checks it: the input in
// the query of a special URL.
TEST(PercentEncodingData, Utf8InTheQuery) {
  LOAD(data, "percent-encoding.json");
  int cases = 0;
  for (const json& test : *data) {
    if (!test.is_object() || !test["output"].contains("utf-8")) continue;
    ++cases;
    const std::string input = test["input"].get<std::string>();
    const std::optional<Url> url = Parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    ASSERT_TRUE(url) << json(input).dump();
    const std::string expected = test["output"]["utf-8"].get<std::string>();
    EXPECT_EQ(url->query(), expected) << json(input).dump();
  }
  std::cout << "percent-encoding.json: " << cases << " UTF-8 cases\n";
}

}  // namespace
}  // namespace velmora::url
