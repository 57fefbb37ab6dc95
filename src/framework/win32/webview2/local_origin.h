// The framework's local origin on Windows.
#pragma once

#include <string_view>

namespace velmora::webview2 {

// Plain http, served from the asset table without touching the network.
inline constexpr std::string_view kLocalOriginHost = "velmora.localhost";
inline constexpr wchar_t kLocalOriginFilter[] = L"http://velmora.localhost/*";

}  // namespace velmora::webview2
