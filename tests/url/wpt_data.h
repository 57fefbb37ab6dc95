// Loading the web-platform-tests URL data kept in tests/url/wpt/.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "lone_surrogates.h"

namespace velmora::url::testing {

inline std::filesystem::path WptDirectory() { return std::filesystem::path(VELMORA_WPT_DIR); }

// The parsed file, or nothing when it cannot be read. Lone surrogate
// escapes become U+FFFD, as JavaScript's URL API would see them.
inline std::optional<nlohmann::json> LoadWptFile(const std::string& name) {
  std::ifstream file(WptDirectory() / name, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(tools::ReplaceLoneSurrogateEscapes(text.str()));
}

}  // namespace velmora::url::testing
