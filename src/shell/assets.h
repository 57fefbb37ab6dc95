// The local content built into the program from ui/.
#pragma once

#include "framework/assets.h"

namespace velmora {

// The table built from ui/ at compile time.
const AssetTable& ShippedAssetTable();

}  // namespace velmora
