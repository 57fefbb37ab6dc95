// The files of ui/, Brotli-compressed at build time (cmake/embed_assets.cmake
// generates the definition).
#pragma once

#include <span>

#include "shell/assets.h"

namespace velmora {

std::span<const AssetEntry> EmbeddedAssetEntries() noexcept;

}  // namespace velmora
