// The URL benchmark inputs as text, so any parser can be timed on the very
// same strings: the WPT urltestdata.json inputs with their bases, and a
// generated list of the links the shell sees (app pages, Google sign-in,
// mail and phone links, relative links) in realistic proportions.
#pragma once

#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "lone_surrogates.h"

namespace velmora::bench {

struct UrlInput {
  std::string input;
  std::optional<std::string> base;
};

// Empty when the WPT data in tests/url/wpt/ cannot be read.
inline std::vector<UrlInput> WptUrlInputs() {
  std::ifstream file(std::string(VELMORA_WPT_DIR) + "/urltestdata.json", std::ios::binary);
  if (!file) return {};
  std::ostringstream text;
  text << file.rdbuf();
  const auto data =
      nlohmann::json::parse(velmora::tools::ReplaceLoneSurrogateEscapes(text.str()));
  std::vector<UrlInput> inputs;
  for (const auto& test : data) {
    if (!test.is_object()) continue;
    UrlInput in{test["input"].get<std::string>(), std::nullopt};
    if (!test["base"].is_null()) in.base = test["base"].get<std::string>();
    inputs.push_back(std::move(in));
  }
  return inputs;
}

inline std::vector<UrlInput> AppLinkInputs() {
  std::mt19937 random(2026);
  auto number = [&](int limit) { return std::to_string(random() % static_cast<unsigned>(limit)); };
  auto token = [&](std::size_t length) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) out += kChars[random() % 64];
    return out;
  };
  std::vector<UrlInput> links;
  for (int i = 0; i < 2000; ++i) {
    switch (random() % 10) {
      case 0:
      case 1:
      case 2:
        links.push_back({"https://app.velmora.ir/inbox/thread/" + token(16) + "?tab=all&page=" +
                             number(40) + "#message-" + number(200),
                         std::nullopt});
        break;
      case 3:
        links.push_back({"https://app.velmora.ir/index.html", std::nullopt});
        break;
      case 4:
        links.push_back(
            {"https://accounts.google.com/o/oauth2/v2/auth?client_id=" + number(1000000) + "-" +
                 token(32) +
                 ".apps.googleusercontent.com&redirect_uri=https%3A%2F%2Fapp.velmora.ir%2Foauth%2Fgoogle%2Fcallback"
                 "&response_type=code&scope=openid%20email%20https%3A%2F%2Fwww.googleapis.com%2Fauth%2Fgmail.readonly"
                 "&access_type=offline&prompt=consent&state=" +
                 token(24),
             std::nullopt});
        break;
      case 5:
        links.push_back({"https://consent.google.com/ml?continue=https://mail.google.com/&gl=IR&hl=fa&pc=m&src=" +
                             number(9),
                         std::nullopt});
        break;
      case 6:
        links.push_back({"mailto:user" + number(5000) + "@example.com?subject=Meeting%20notes&body=See%20you%20at%2010",
                         std::nullopt});
        break;
      case 7:
        links.push_back({"tel:+98-21-" + number(9000) + "-" + number(9000), std::nullopt});
        break;
      case 8:
        links.push_back({"https://app.velmora.ir/\xD8\xAC\xD8\xB3\xD8\xAA\xD8\xAC\xD9\x88?q=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", std::nullopt});
        break;
      default:
        links.push_back({"../settings/integrations/" + token(8) + "?from=menu",
                         "https://app.velmora.ir/inbox/thread/abc"});
        break;
    }
  }
  return links;
}

}  // namespace velmora::bench
