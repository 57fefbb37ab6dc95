#include "framework/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>

namespace velmora {

namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const noexcept { BrotliDecoderDestroyInstance(state); }
};

// The whole stream decoded, or nothing when it is corrupt, truncated or
// followed by stray bytes.
std::optional<std::string> Decompress(std::span<const std::uint8_t> stored) {
  const std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;
  std::size_t available_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  std::string text;
  std::array<std::uint8_t, 4096> chunk;
  while (true) {
    std::size_t available_out = chunk.size();
    std::uint8_t* next_out = chunk.data();
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      if (available_in != 0) return std::nullopt;
      return text;
    }
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> LookupAsset(const AssetTable& table, std::string_view key) {
  const auto entry = std::ranges::find(table.entries, key, &AssetEntry::key);
  if (entry == table.entries.end()) return std::nullopt;
  return Decompress(entry->stored);
}

std::vector<std::string_view> AssetCspHashes(const AssetTable& table, std::string_view key) {
  std::vector<std::string_view> hashes;
  for (const auto& [page, page_hashes] : table.page_hashes) {
    if (page == key) hashes.insert(hashes.end(), page_hashes.begin(), page_hashes.end());
  }
  hashes.insert(hashes.end(), table.global_hashes.begin(), table.global_hashes.end());
  return hashes;
}

}  // namespace velmora
