// The update keys this build carries (build option VELMORA_UPDATE_KEYS): the
// publisher's current key and, while keys change, its successor, each as
// base64 of the uncompressed P-256 point (65 bytes: 04, X, Y). A feed signed
// by either is accepted. A build without keys never checks for updates.
#pragma once

#include <span>
#include <string_view>

namespace velmora::framework::update {

std::span<const std::string_view> UpdateKeys();
bool HasUpdateKeys();

}  // namespace velmora::framework::update
