// Mirroring the page's title on the window.
#pragma once

#include <string_view>

#include "framework/framework.h"

namespace velmora {

// Removes leading and trailing White_Space code points from UTF-8 text.
std::string_view TrimWhiteSpace(std::string_view text) noexcept;

framework::DocumentTitleCallback DocumentTitleHandler();

}  // namespace velmora
