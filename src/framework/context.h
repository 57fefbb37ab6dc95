// The application context: everything the framework gets at build time.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "framework/assets.h"
#include "framework/config.h"
#include "framework/page_access.h"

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

}  // namespace velmora
