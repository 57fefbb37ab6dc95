#include "shell/assets.h"

#include "shell/embedded_assets.h"

namespace velmora {

const AssetTable& ShippedAssetTable() {
  // No content security policy is configured, so no hashes are computed.
  static const AssetTable table{.entries = EmbeddedAssetEntries(), .page_hashes = {}, .global_hashes = {}};
  return table;
}

}  // namespace velmora
