#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>

#include "shell/assets.h"

namespace velmora {
namespace {

std::string ReadSourcePage() {
  std::ifstream file(VELMORA_UI_DIR "/index.html", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(AssetTable, HoldsOnlyThePageAndNoHashes) {
  const AssetTable& table = ShippedAssetTable();
  ASSERT_EQ(table.entries.size(), 1u);
  EXPECT_EQ(table.entries[0].key, "/index.html");
  EXPECT_TRUE(table.page_hashes.empty());
  EXPECT_TRUE(table.global_hashes.empty());
  EXPECT_TRUE(AssetCspHashes(table, "/index.html").empty());
}

TEST(AssetTable, LookupYieldsThePageByteForByteEveryTime) {
  const std::string page = ReadSourcePage();
  ASSERT_FALSE(page.empty());
  // Stored compressed: the table does not simply carry the file.
  EXPECT_LT(ShippedAssetTable().entries[0].stored.size(), page.size());
  for (int i = 0; i < 3; ++i) {
    const std::optional<std::string> looked_up = LookupAsset(ShippedAssetTable(), "/index.html");
    ASSERT_TRUE(looked_up);
    EXPECT_EQ(*looked_up, page);
  }
}

TEST(AssetTable, UnknownKeysYieldNothing) {
  for (std::string_view key : {"", "/", "index.html", "/index.htm", "/INDEX.HTML", "/index.html/", "/ui/index.html"}) {
    EXPECT_FALSE(LookupAsset(ShippedAssetTable(), key)) << '"' << key << '"';
  }
}

TEST(AssetTable, StreamThatDoesNotDecodeYieldsNothing) {
  const std::span<const std::uint8_t> good = ShippedAssetTable().entries[0].stored;
  std::vector<std::uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> trailing(good.begin(), good.end());
  trailing.push_back(0);
  const std::array<std::uint8_t, 6> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  const std::array<AssetEntry, 4> entries = {{{"/truncated", truncated},
                                              {"/trailing", trailing},
                                              {"/garbage", garbage},
                                              {"/empty", {}}}};
  const AssetTable table{.entries = entries, .page_hashes = {}, .global_hashes = {}};
  for (const AssetEntry& entry : entries) EXPECT_FALSE(LookupAsset(table, entry.key)) << entry.key;
}

TEST(AssetTable, HashesArePageOwnThenGlobal) {
  const std::array<std::string_view, 1> own = {"'sha256-own'"};
  const std::array<std::pair<std::string_view, std::span<const std::string_view>>, 1> pages = {{{"/a.html", own}}};
  const std::array<std::string_view, 1> global = {"'sha256-global'"};
  const AssetTable table{.entries = {}, .page_hashes = pages, .global_hashes = global};
  EXPECT_EQ(AssetCspHashes(table, "/a.html"), (std::vector<std::string_view>{"'sha256-own'", "'sha256-global'"}));
  EXPECT_EQ(AssetCspHashes(table, "/b.html"), (std::vector<std::string_view>{"'sha256-global'"}));
}

// The file is kept with CR LF endings and two-space indentation; a checkout
// or an editor that rewrites it would change the served bytes.
TEST(FallbackPage, KeepsItsLayout) {
  const std::string page = ReadSourcePage();
  ASSERT_TRUE(page.starts_with("<!doctype html>\r\n"));
  ASSERT_TRUE(page.ends_with("</html>\r\n"));
  std::size_t start = 0;
  std::vector<std::string> lines;
  while (start < page.size()) {
    const std::size_t end = page.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    ASSERT_GT(end, start);
    ASSERT_EQ(page[end - 1], '\r') << "line " << lines.size() + 1;
    lines.push_back(page.substr(start, end - 1 - start));
    start = end + 1;
  }
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find('\r'), std::string::npos);
    EXPECT_EQ(line.find('\t'), std::string::npos);
    EXPECT_EQ(line.find_first_not_of(' ') % 2, 0u) << line;
  }
  // Elements and style rules in their order.
  std::size_t at = 0;
  for (std::string_view part :
       {"<html lang=\"fa\" dir=\"rtl\">", "<head>", "<meta charset=\"utf-8\"",
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"",
        "<title>\xD9\x88\xD9\x84\xD9\x85\xD9\x88\xD8\xB1\xD8\xA7 | Velmora</title>", "<style>", ":root {",
        "color-scheme: dark;", "font-family: \"Segoe UI\", sans-serif;", "background: #080808;", "color: #f3f4f6;",
        "body {", "min-height: 100vh;", "margin: 0;", "display: grid;", "place-items: center;", "text-align: center;",
        "main {", "max-width: 34rem;", "padding: 2rem;", ".brisane {", "font-size: 4rem;", "p {", "color: #9ca3af;",
        "line-height: 2;", "</style>", "</head>", "<body>", "<main>", "<div class=\"brisane\" aria-hidden=\"true\">",
        "<h1>\xD9\x88\xD9\x84\xD9\x85\xD9\x88\xD8\xB1\xD8\xA7</h1>", "<p>", "</main>", "</body>"}) {
    const std::size_t found = page.find(part, at);
    ASSERT_NE(found, std::string::npos) << part;
    at = found + part.size();
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

}  // namespace
}  // namespace velmora
