// Where a window opens when there is no kept place to go back to (the first
// start, or a kept place that no display shows any longer): centred in the
// work area of its display (the display less its panels and taskbars), at
// the size asked for where that fits, otherwise the largest size that fits
// but never below the minimum. Both backends place the window by it, in
// their own pixels. Platform-free.
#pragma once

namespace velmora::framework {

struct PixelSize {
  int width = 0;
  int height = 0;
};

struct PixelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The window's outer rectangle (frame included) in `work`: `wanted` where it
// fits, each side shrunk to the work area where not, never below `minimum`.
// A window that cannot fit at its minimum starts at the work area's top
// left edge, so that its title bar can be reached.
PixelRect FitInWorkArea(const PixelRect& work, PixelSize wanted, PixelSize minimum);

}  // namespace velmora::framework
