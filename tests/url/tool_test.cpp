// The velmora-url inspector end to end: JSON lines in, JSON lines out.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

std::vector<json> RunTool(const std::string& input) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("velmora-url-input-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
       "-" + std::to_string(reinterpret_cast<std::uintptr_t>(&input)));
  std::ofstream(file, std::ios::binary) << input;
  const std::string command = std::string("\"") + VELMORA_URL_TOOL + "\" < \"" + file.string() + "\"";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
  EXPECT_EQ(pclose(pipe), 0);
  std::filesystem::remove(file);
  std::vector<json> lines;
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    lines.push_back(json::parse(output.substr(start, end - start)));
    start = end + 1;
  }
  return lines;
}

TEST(VelmoraUrlTool, AnswersEveryLineInOrder) {
  const std::vector<json> out = RunTool(
      "\"HTTPS://Accounts.Google.com:443/o?x=a b#f\"\n"
      "{\"input\": \"../c?d\", \"base\": \"http://h/a/b\"}\n"
      "not json\n"
      "\"http://[::1\"\n"
      "{\"input\": \"x\", \"base\": \"no base\"}\n"
      "\"mailto:a b@example.com\"\n"
      "\"https://app.velmora.ir/index.html\"\n"
      "\"http://example.com/\"\n"
      "{\"base\": \"http://h/\"}\n"
      "\"https://h/\\ud800\"\n");
  ASSERT_EQ(out.size(), 10u);

  EXPECT_EQ(out[0]["href"], "https://accounts.google.com/o?x=a%20b#f");
  EXPECT_EQ(out[0]["protocol"], "https:");
  EXPECT_EQ(out[0]["host"], "accounts.google.com");
  EXPECT_EQ(out[0]["port"], "");
  EXPECT_EQ(out[0]["search"], "?x=a%20b");
  EXPECT_EQ(out[0]["hash"], "#f");
  EXPECT_EQ(out[0]["link_class"], "SignInPage");
  EXPECT_EQ(out[0]["handoff"], "https://accounts.google.com/o?x=a%20b#f");

  EXPECT_EQ(out[1]["href"], "http://h/c?d");
  EXPECT_FALSE(out[1].contains("link_class"));  // relative input: no class of its own
  EXPECT_TRUE(out[2].contains("error"));
  EXPECT_EQ(out[3], json({{"failure", true}}));
  EXPECT_EQ(out[4], json({{"failure", true}}));
  EXPECT_EQ(out[5]["link_class"], "SystemScheme");
  EXPECT_EQ(out[5]["handoff"], "mailto:a%20b@example.com");
  EXPECT_EQ(out[6]["link_class"], "InApp");
  EXPECT_TRUE(out[6]["handoff"].is_null());
  EXPECT_EQ(out[7]["link_class"], "Refused");
  EXPECT_TRUE(out[8].contains("error"));
  EXPECT_EQ(out[9]["pathname"], "/%EF%BF%BD");  // a lone surrogate, as a browser reads it
}

}  // namespace
