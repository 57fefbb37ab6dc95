#include "framework/window_fit.h"

#include <algorithm>

namespace velmora::framework {
namespace {

// One side: its length and where it starts.
void FitSide(int work_start, int work_length, int wanted, int minimum, int& start, int& length) {
  length = std::max(std::min(wanted, work_length), minimum);
  start = work_start + std::max(0, (work_length - length) / 2);
}

}  // namespace

PixelRect FitInWorkArea(const PixelRect& work, PixelSize wanted, PixelSize minimum) {
  PixelRect rect;
  FitSide(work.x, work.width, wanted.width, minimum.width, rect.x, rect.width);
  FitSide(work.y, work.height, wanted.height, minimum.height, rect.y, rect.height);
  return rect;
}

}  // namespace velmora::framework
