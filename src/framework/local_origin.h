// What the framework's local origin serves, alike on every platform: the
// embedded asset a request path names, and the Content-Type it goes out with.
#pragma once

#include <string>
#include <string_view>

namespace velmora::framework {

// The asset key for a request path: "/" (or nothing) is the page,
// "%xx" is decoded.
std::string LocalAssetKey(std::string_view path);

// The Content-Type for an asset key, by its extension; text types name
// UTF-8, anything unknown is application/octet-stream.
std::string_view LocalContentType(std::string_view key);

}  // namespace velmora::framework
