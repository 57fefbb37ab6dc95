#include "framework/win32/update/update_keys.h"

#include <array>

namespace velmora::framework::update {
namespace {

// kUpdateKeys, written by CMake from VELMORA_UPDATE_KEYS.
#include "velmora_update_keys.inc"

}  // namespace

std::span<const std::string_view> UpdateKeys() { return kUpdateKeys; }

bool HasUpdateKeys() { return !kUpdateKeys.empty(); }

}  // namespace velmora::framework::update
