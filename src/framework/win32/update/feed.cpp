#include "framework/win32/update/feed.h"

#include <map>

#include "framework/win32/update/json_object.h"

namespace velmora::framework::update {
namespace {

std::optional<std::array<std::uint8_t, 32>> ParseSha256(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  std::array<std::uint8_t, 32> digest{};
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int value = 0;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    else return std::nullopt;
    digest[i / 2] = static_cast<std::uint8_t>(digest[i / 2] | (value << (i % 2 == 0 ? 4 : 0)));
  }
  return digest;
}

}  // namespace

std::optional<Version> ParseVersion(std::string_view text) {
  Version version;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    if (part.empty() || part.size() > 5 || (part.size() > 1 && part[0] == '0') || count == 4) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (value > 0xFFFF) return std::nullopt;
    version.parts[count++] = static_cast<std::uint16_t>(value);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (count < 3) return std::nullopt;
  return version;
}

std::string VersionText(const Version& version) {
  std::string text = std::to_string(version.parts[0]) + '.' + std::to_string(version.parts[1]) + '.' +
                     std::to_string(version.parts[2]);
  if (version.parts[3] != 0) text += '.' + std::to_string(version.parts[3]);
  return text;
}

std::variant<Feed, std::string> ParseFeed(std::string_view text) {
  std::optional<std::map<std::string, std::string>> members = TopLevelStrings(text);
  if (!members) return std::string("the feed is not one well-formed JSON object");
  Feed feed;
  const auto version = members->find("version");
  const auto url = members->find("url");
  const auto sha256 = members->find("sha256");
  if (version == members->end() || url == members->end() || sha256 == members->end()) {
    return std::string("the feed lacks a version, url or sha256 text");
  }
  const std::optional<Version> parsed_version = ParseVersion(version->second);
  if (!parsed_version) return std::string("the feed's version is not of the form 1.2.3");
  const std::optional<std::array<std::uint8_t, 32>> digest = ParseSha256(sha256->second);
  if (!digest) return std::string("the feed's sha256 is not 64 hexadecimal digits");
  feed.version = *parsed_version;
  feed.url = url->second;
  feed.sha256 = *digest;
  return feed;
}

}  // namespace velmora::framework::update
