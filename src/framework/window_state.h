// Where the user left the window, kept between starts: its normal (not
// maximised) place and size in the display's pixels, whether it was
// maximised, the display's scale then, and the page's zoom. A small text
// file of "name value" lines that the backend reads at creation and
// replaces whole on close. Platform-free.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora::framework {

struct WindowState {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool maximized = false;
  int dpi = 96;       // the display's scale when kept: 96 is 100 %
  double zoom = 1.0;  // the page's zoom factor
};

// The state, or nothing for a text that is not one (missing or unknown
// names, values out of range, anything else malformed).
std::optional<WindowState> ParseWindowState(std::string_view text);
std::string WindowStateText(const WindowState& state);

// The zoom factors a page may be kept at.
inline constexpr double kMinZoom = 0.25;
inline constexpr double kMaxZoom = 5.0;

}  // namespace velmora::framework
