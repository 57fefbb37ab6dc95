// The application context: everything the framework gets at build time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "assets.h"
#include "config.h"
#include "page_access.h"

namespace velmora {

// Straight (not premultiplied) RGBA pixels, row by row.
struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppContext {
  const ShellConfig* config = nullptr;
  ShellPackage package;
  const PageAccessTable* page_access = nullptr;
  const AssetTable* assets = nullptr;
  std::optional<Icon> default_window_icon;
};

// Produces the context on the context-creation thread. Fails with the
// abort's message when the configured version text does not parse.
std::variant<AppContext, std::string> MakeAppContext(const ShellConfig& config,
                                                     std::optional<Icon> default_window_icon);

}  // namespace velmora
