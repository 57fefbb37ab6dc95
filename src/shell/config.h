// The configuration built into the program, and the version parser it uses.
#pragma once

#include <optional>
#include <string_view>

#include "framework/config.h"

namespace velmora {

// The shipped configuration.
const ShellConfig& ShippedShellConfig();

// Parses a semantic version ("1.0.0", "1.2.3-rc.1+build"); nothing when it
// does not parse.
std::optional<SemanticVersion> ParseSemanticVersion(std::string_view text);

}  // namespace velmora
