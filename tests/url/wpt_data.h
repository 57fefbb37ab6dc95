// Loading the web-platform-tests URL data shared beside the repository.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "lone_surrogates.h"

namespace velmora::url::testing {

inline std::filesystem::path WptDirectory() {
  return std::filesystem::path(VELMORA_SHARED_DIR) / "wpt";
}

// The parsed file, or nothing when the shared folder is absent. Lone
// surrogate escapes become U+FFFD, as JavaScript's URL API would see them.
inline std::optional<nlohmann::json> LoadWptFile(const std::string& name) {
  std::ifstream file(WptDirectory() / name, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return nlohmann::json::parse(tools::ReplaceLoneSurrogateEscapes(text.str()));
}

}  // namespace velmora::url::testing
