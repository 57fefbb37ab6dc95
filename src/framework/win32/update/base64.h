// Base64 (RFC 4648, standard alphabet, padded), as the signed feed carries
// its content and signature and the build its update keys. Platform-free.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace velmora::framework::update {

// The bytes, or nullopt unless `text` is canonical base64: whole groups of
// four, padding only at the end, unused bits zero, no spaces or line breaks.
// One spelling per value, so nothing can be smuggled in beside it.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);

}  // namespace velmora::framework::update
