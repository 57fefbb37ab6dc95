// The digests are given by the build as VELMORA_PUBLISHER_KEYS, lowercase
// hex digests joined by ',' (cmake/publisher_keys.cmake checks the form), or
// by a header the build generates that defines it (a test's keys, known only
// once the build has made them). Parsed at compile time: a malformed value
// does not compile.
#include "framework/win32/update/publisher_keys.h"

#include <array>
#include <cstddef>
#include <string_view>

#ifdef VELMORA_PUBLISHER_KEYS_HEADER
#include VELMORA_PUBLISHER_KEYS_HEADER
#endif
#ifndef VELMORA_PUBLISHER_KEYS
#define VELMORA_PUBLISHER_KEYS ""
#endif

namespace velmora::framework::update {
namespace {

constexpr std::string_view kText = VELMORA_PUBLISHER_KEYS;
constexpr std::size_t kDigits = 64;
constexpr std::size_t kCount = kText.empty() ? 0 : (kText.size() + 1) / (kDigits + 1);
static_assert(kText.empty() || kText.size() == kCount * (kDigits + 1) - 1,
              "VELMORA_PUBLISHER_KEYS: 64 hex digits per key, joined by ','");

constexpr BYTE Nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<BYTE>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<BYTE>(c - 'a' + 10);
  throw "VELMORA_PUBLISHER_KEYS: not a lowercase hex digit";
}

constexpr std::array<win32::KeyDigest, kCount> Parse() {
  std::array<win32::KeyDigest, kCount> keys{};
  for (std::size_t key = 0; key < kCount; ++key) {
    const std::size_t start = key * (kDigits + 1);
    if (key > 0 && kText[start - 1] != ',') throw "VELMORA_PUBLISHER_KEYS: keys are joined by ','";
    for (std::size_t i = 0; i < keys[key].size(); ++i) {
      keys[key][i] = static_cast<BYTE>(Nibble(kText[start + 2 * i]) << 4 | Nibble(kText[start + 2 * i + 1]));
    }
  }
  return keys;
}

constexpr std::array<win32::KeyDigest, kCount> kKeys = Parse();

}  // namespace

std::span<const win32::KeyDigest> PublisherKeys() { return kKeys; }

}  // namespace velmora::framework::update
