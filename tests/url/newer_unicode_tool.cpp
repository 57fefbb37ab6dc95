// For the differential test: reads JSON lines [input, expected_ascii_host
// or null] and writes, per line, the reason the case needs Unicode data
// newer than the system ICU's, or null.
#include <iostream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "lone_surrogates.h"
#include "newer_unicode.h"

int main() {
  using nlohmann::json;
  std::string line;
  while (std::getline(std::cin, line)) {
    json reason = nullptr;
    try {
      const json pair = json::parse(velmora::tools::ReplaceLoneSurrogateEscapes(line));
      std::optional<std::string> expected;
      if (pair.at(1).is_string()) expected = pair.at(1).get<std::string>();
      if (auto why = velmora::url::testing::NeedsNewerUnicode(pair.at(0).get<std::string>(), expected)) {
        reason = *why;
      }
    } catch (const json::exception&) {
    }
    std::cout << reason.dump() << '\n';
  }
  return 0;
}
