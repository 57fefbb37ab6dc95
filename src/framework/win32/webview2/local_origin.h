// The framework's local origin on Windows.
#pragma once

#include <string>
#include <string_view>

namespace velmora::webview2 {

// Plain http, served from the asset table without touching the network.
inline constexpr std::string_view kLocalOriginHost = "velmora.localhost";
inline constexpr wchar_t kLocalOriginFilter[] = L"http://velmora.localhost/*";

// The asset key for a request path: "/" is the page, "%xx" is decoded.
std::string LocalAssetKey(std::string_view path);

// The Content-Type for an asset key, by its extension.
std::string_view LocalContentType(std::string_view key);

}  // namespace velmora::webview2
