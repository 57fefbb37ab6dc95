// The publisher's code-signing keys that this build installs updates from:
// the digests of their certificates' public keys (authenticode.h's
// KeyDigest), the current key and optionally its successor. A name can be
// had from any CA that Windows trusts; the key cannot. A build made
// without them never checks for updates.
#pragma once

#include <span>

#include "framework/win32/authenticode.h"

namespace velmora::framework::update {

std::span<const win32::KeyDigest> PublisherKeys();

}  // namespace velmora::framework::update
