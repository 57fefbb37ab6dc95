#include "framework/window_fit.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::framework {
namespace {

// The window of 1360 x 900 logical pixels with a frame of 16 x 39 (Windows'
// at 100 %; its scaled sizes at 125 %), its minimum 840 x 600 likewise.
TEST(FitInWorkArea, CentresWhatFitsAndShrinksWhatDoesNotNeverBelowTheMinimum) {
  struct Case {
    std::string display;
    PixelRect work;
    PixelSize wanted;
    PixelSize minimum;
    PixelRect expected;
  };
  const Case cases[] = {
      // 1920 x 1080 at 100 % with a 40 px taskbar: as asked, centred.
      {"1920x1080 100%", {0, 0, 1920, 1040}, {1376, 939}, {856, 639}, {272, 50, 1376, 939}},
      // A laptop's 1366 x 768 with a taskbar: both sides shrink to the work area.
      {"1366x768 100%", {0, 0, 1366, 728}, {1376, 939}, {856, 639}, {0, 0, 1366, 728}},
      // 1920 x 1080 at 125 %: the width fits, the height is the work area's.
      {"1920x1080 125%", {0, 0, 1920, 1032}, {1720, 1174}, {1070, 799}, {100, 0, 1720, 1032}},
      // A work area that does not start at the display's edge (a taskbar at
      // the top or left, a second display).
      {"taskbar on top", {0, 48, 1366, 720}, {1376, 939}, {856, 639}, {0, 48, 1366, 720}},
      {"second display", {1920, 0, 1600, 860}, {1376, 939}, {856, 639}, {2032, 0, 1376, 860}},
      // Smaller than the minimum: the minimum, from the work area's top left.
      {"800x600", {0, 0, 800, 560}, {1376, 939}, {856, 639}, {0, 0, 856, 639}},
      // Exactly the window: nothing to spare.
      {"exact", {10, 20, 1376, 939}, {1376, 939}, {856, 639}, {10, 20, 1376, 939}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const PixelRect rect = FitInWorkArea(c.work, c.wanted, c.minimum);
    EXPECT_EQ(rect.x, c.expected.x);
    EXPECT_EQ(rect.y, c.expected.y);
    EXPECT_EQ(rect.width, c.expected.width);
    EXPECT_EQ(rect.height, c.expected.height);
  }
}

}  // namespace
}  // namespace velmora::framework
