// Embedded local content: Brotli-compressed files keyed by path, served by the
// framework at its local origin.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct AssetEntry {
  std::string_view key;                  // "/index.html"
  std::span<const std::uint8_t> stored;  // the Brotli stream
};

struct AssetTable {
  std::span<const AssetEntry> entries;
  std::span<const std::pair<std::string_view, std::span<const std::string_view>>> page_hashes;
  std::span<const std::string_view> global_hashes;
};

// The entry's bytes, decompressed anew on every call; nothing when the key
// is unknown or the stream does not decode.
std::optional<std::string> LookupAsset(const AssetTable& table, std::string_view key);

// The content-security hashes for a page: its own, then the global ones.
std::vector<std::string_view> AssetCspHashes(const AssetTable& table, std::string_view key);

}  // namespace velmora
