#include "framework/local_origin.h"

#include <gtest/gtest.h>

#include <string_view>
#include <utility>

namespace velmora::framework {
namespace {

TEST(LocalContentType, NamesEachServedKindAndUtf8ForText) {
  constexpr std::pair<std::string_view, std::string_view> kCases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/style.css", "text/css; charset=utf-8"},
      {"/app.js", "text/javascript; charset=utf-8"},
      {"/data/strings.json", "application/json"},
      {"/fonts/vazir.woff2", "font/woff2"},
      {"/licence.txt", "text/plain; charset=utf-8"},
      {"/logo.svg", "image/svg+xml"},
      {"/logo.png", "image/png"},
      {"/favicon.ico", "image/x-icon"},
      // By the last extension only, and case as written.
      {"/page.html.bak", "application/octet-stream"},
      {"/INDEX.HTML", "application/octet-stream"},
      {"/", "application/octet-stream"},
      {"", "application/octet-stream"},
  };
  for (const auto& [key, type] : kCases) EXPECT_EQ(LocalContentType(key), type) << key;
}

TEST(LocalAssetKey, MakesTheRootThePageAndDecodesEscapes) {
  constexpr std::pair<std::string_view, std::string_view> kCases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/fonts/a%20b.woff2", "/fonts/a b.woff2"},
      {"/%D9%88.txt", "/\xD9\x88.txt"},
      // Broken escapes stay as written.
      {"/a%zz", "/a%zz"},
      {"/a%4", "/a%4"},
      {"/a%", "/a%"},
  };
  for (const auto& [path, key] : kCases) EXPECT_EQ(LocalAssetKey(path), key) << path;
}

}  // namespace
}  // namespace velmora::framework
