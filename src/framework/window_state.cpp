#include "framework/window_state.h"

#include <charconv>
#include <string_view>
#include <string>

namespace velmora::framework {
namespace {

// Far beyond any display, short of anything that overflows a sum.
constexpr int kMaxCoordinate = 1'000'000;
constexpr int kMaxSize = 100'000;

bool ReadInt(std::string_view text, int low, int high, int& out) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value < low || value > high) return false;
  out = value;
  return true;
}

bool ReadZoom(std::string_view text, double& out) {
  // A plain decimal with at most four places: "1", "1.5", "0.75". Older
  // files were written in the locale's numbers, with a decimal comma in
  // many ("1,1"): read as the point.
  const std::size_t point = text.find_first_of(".,");
  const std::string_view whole = text.substr(0, point);
  const std::string_view places = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  constexpr std::string_view kDigits = "0123456789";
  if (whole.empty() || whole.size() > 2 || places.size() > 4 || (point != std::string_view::npos && places.empty()) ||
      whole.find_first_not_of(kDigits) != std::string_view::npos ||
      places.find_first_not_of(kDigits) != std::string_view::npos) {
    return false;
  }
  char plain[8];  // at most "dd.dddd"
  std::string_view::size_type length = whole.copy(plain, whole.size());
  if (!places.empty()) {
    plain[length++] = '.';
    length += places.copy(plain + length, places.size());
  }
  double value = 0;
  const auto [end, error] = std::from_chars(plain, plain + length, value, std::chars_format::fixed);
  if (error != std::errc{} || end != plain + length || value < kMinZoom || value > kMaxZoom) return false;
  out = value;
  return true;
}

// Numbers as the file has them whatever the locale: no grouping, a point.
template <typename Number, typename... Format>
std::string Written(Number value, Format... format) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value, format...);
  return error == std::errc{} ? std::string(text, end) : std::string("0");
}

}  // namespace

std::optional<WindowState> ParseWindowState(std::string_view text) {
  WindowState state;
  unsigned seen = 0;
  enum : unsigned { kX = 1, kY = 2, kWidth = 4, kHeight = 8, kMaximized = 16, kDpi = 32, kZoom = 64 };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // every line ends
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    unsigned bit = 0;
    bool read = false;
    int flag = 0;
    if (name == "x") {
      bit = kX, read = ReadInt(value, -kMaxCoordinate, kMaxCoordinate, state.x);
    } else if (name == "y") {
      bit = kY, read = ReadInt(value, -kMaxCoordinate, kMaxCoordinate, state.y);
    } else if (name == "width") {
      bit = kWidth, read = ReadInt(value, 1, kMaxSize, state.width);
    } else if (name == "height") {
      bit = kHeight, read = ReadInt(value, 1, kMaxSize, state.height);
    } else if (name == "maximized") {
      bit = kMaximized, read = ReadInt(value, 0, 1, flag);
      state.maximized = flag == 1;
    } else if (name == "dpi") {
      bit = kDpi, read = ReadInt(value, 24, 2400, state.dpi);
    } else if (name == "zoom") {
      bit = kZoom, read = ReadZoom(value, state.zoom);
    }
    if (!read || (seen & bit) != 0) return std::nullopt;
    seen |= bit;
  }
  if (seen != (kX | kY | kWidth | kHeight | kMaximized | kDpi | kZoom)) return std::nullopt;
  return state;
}

std::string WindowStateText(const WindowState& state) {
  // Four significant digits hold every zoom step, and with at most four
  // places between kMinZoom and kMaxZoom, what ReadZoom takes.
  return "x " + Written(state.x) + "\ny " + Written(state.y) + "\nwidth " + Written(state.width) + "\nheight " +
         Written(state.height) + "\nmaximized " + (state.maximized ? "1" : "0") + "\ndpi " + Written(state.dpi) +
         "\nzoom " + Written(state.zoom, std::chars_format::general, 4) + "\n";
}

}  // namespace velmora::framework
