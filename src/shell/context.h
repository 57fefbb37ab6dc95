// Building the application context from the shipped records.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "framework/context.h"
#include "shell/config.h"

namespace velmora {

// Produces the context on the context-creation thread. Fails with the
// abort's message when the configured version text does not parse.
std::variant<AppContext, std::string> MakeAppContext(const ShellConfig& config,
                                                     std::optional<Icon> default_window_icon);

}  // namespace velmora
