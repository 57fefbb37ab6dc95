#include "framework/window_state.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace velmora::framework {
namespace {

TEST(WindowState, WhatIsWrittenReadsBack) {
  for (const WindowState& state : {WindowState{-1800, 40, 2720, 1800, true, 192, 1.5},
                                   WindowState{0, 0, 840, 600, false, 96, 1.0},
                                   WindowState{12, -3, 1360, 900, false, 120, 0.25}}) {
    const std::optional<WindowState> read = ParseWindowState(WindowStateText(state));
    ASSERT_TRUE(read) << WindowStateText(state);
    EXPECT_EQ(read->x, state.x);
    EXPECT_EQ(read->y, state.y);
    EXPECT_EQ(read->width, state.width);
    EXPECT_EQ(read->height, state.height);
    EXPECT_EQ(read->maximized, state.maximized);
    EXPECT_EQ(read->dpi, state.dpi);
    EXPECT_DOUBLE_EQ(read->zoom, state.zoom);
  }
}

// Numbers are written the same in every locale, and a zoom that an older
// version wrote in a locale with a decimal comma is read as the point.
TEST(WindowState, NumbersAreTheLocalesNeither) {
  const std::string text = WindowStateText(WindowState{-1200, 40, 12000, 900, false, 120, 1.1});
  EXPECT_EQ(text, "x -1200\ny 40\nwidth 12000\nheight 900\nmaximized 0\ndpi 120\nzoom 1.1\n");
  // (the zoom as written, as read)
  const std::pair<const char*, double> zooms[] = {
      {"1,1", 1.1}, {"0,75", 0.75}, {"1,25", 1.25}, {"0,3333", 0.3333}, {"2", 2.0}, {"0.67", 0.67},
  };
  for (const auto& [written, zoom] : zooms) {
    const std::string kept =
        "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 1\ndpi 96\nzoom " + std::string(written) + "\n";
    const std::optional<WindowState> read = ParseWindowState(kept);
    ASSERT_TRUE(read) << written;
    EXPECT_DOUBLE_EQ(read->zoom, zoom) << written;
    EXPECT_TRUE(read->maximized);
    // Written back with the point.
    EXPECT_EQ(ParseWindowState(WindowStateText(*read))->zoom, zoom) << written;
  }
}

// A damaged or foreign file gives nothing, never a window of absurd size.
TEST(WindowState, AnythingMalformedIsNoState) {
  const std::string good = "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1.25\n";
  ASSERT_TRUE(ParseWindowState(good));
  const char* const bad[] = {
      "",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\n",                     // a name missing
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1.25",            // no last line feed
      "x 10\nx 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1\n",       // twice
      "x 10\ny 20\nwidth 0\nheight 900\nmaximized 0\ndpi 96\nzoom 1\n",                // no size
      "x 10\ny 20\nwidth 1360\nheight 9000000\nmaximized 0\ndpi 96\nzoom 1\n",         // absurd size
      "x 99999999999\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1\n",    // overflows
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 2\ndpi 96\nzoom 1\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 0\nzoom 1\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 9\n",             // zoom out of range
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom -1\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1e0\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom nan\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1.\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1,\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom ,5\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1,1.5\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1.12345\n",
      "x 1.000\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1\n",        // grouped
      "x +10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1\n",
      "x 10 \ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1\n",
      "x 10\r\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1\n",
      "x 10\ny 20\nwidth 1360\nheight 900\nmaximized 0\ndpi 96\nzoom 1\nother 1\n",   // unknown name
  };
  for (const char* text : bad) EXPECT_FALSE(ParseWindowState(text)) << text;
}

}  // namespace
}  // namespace velmora::framework
