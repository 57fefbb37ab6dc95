"""End-to-end tests of what the Linux window keeps between starts: its place
(size, position, maximised) and the page's zoom, in the state file of the
data folder."""

import os
import re
import subprocess
import time

from harness import ShellTestCase, main, wait_until

APP_ID = "ir.corvane.velmora"
FIRST_SIZE = (1360, 900)
SCREEN = (1920, 1080)


class StateTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.state_file = os.path.join(self.handler_env["XDG_DATA_HOME"], APP_ID, "window-state")

    def place(self, window):
        """(x, y, width, height) of the window on the screen."""
        text = self.display.x("xdotool", "getwindowgeometry", window)
        x, y = re.search(r"Position: (-?\d+),(-?\d+)", text).groups()
        width, height = re.search(r"Geometry: (\d+)x(\d+)", text).groups()
        return int(x), int(y), int(width), int(height)

    def maximized(self, window):
        states = self.display.x("xprop", "-id", window, "_NET_WM_STATE")
        return "_NET_WM_STATE_MAXIMIZED_VERT" in states and "_NET_WM_STATE_MAXIMIZED_HORZ" in states

    def settled(self, window, expected, what):
        wait_until(lambda: self.place(window) == expected, what=f"{what}: {expected}; is {self.place(window)}")

    def close(self, shell, window):
        self.display.close(window)
        self.assertEqual(shell.wait_exit(), 0)


class Place(StateTestCase):
    def test_the_window_comes_back_where_the_user_left_it(self):
        shell = self.start_shell()
        window = shell.window()
        self.service.wait_report("loaded")
        self.display.x("xdotool", "windowsize", window, "1000", "700")
        self.display.x("xdotool", "windowmove", window, "150", "120")
        wait_until(lambda: self.place(window)[2:] == (1000, 700), what="the window resized")
        time.sleep(0.5)
        left = self.place(window)
        self.assertNotEqual(left[:2], (0, 0))
        self.close(shell, window)

        # Again: the same place and size; then maximised and closed so.
        shell = self.start_shell()
        window = shell.window()
        self.settled(window, left, "the window where it was left")
        self.assertFalse(self.maximized(window))
        self.display.x("wmctrl", "-i", "-r", window, "-b", "add,maximized_vert,maximized_horz")
        wait_until(lambda: self.maximized(window), what="the window maximised")
        time.sleep(0.5)
        self.close(shell, window)
        with open(self.state_file) as kept:
            self.assertIn("maximized 1\n", kept.read())

        # Maximised again; its normal place is the one before it was maximised.
        shell = self.start_shell()
        window = shell.window()
        wait_until(lambda: self.maximized(window), what="the window maximised at start")
        self.display.x("wmctrl", "-i", "-r", window, "-b", "remove,maximized_vert,maximized_horz")
        self.settled(window, left, "the normal place back")
        self.assertEqual(shell.stderr_text(), "")

    def centred_on_the_screen(self, window, size):
        x, y, width, height = self.place(window)
        self.assertEqual((width, height), size)
        # The window manager's frame shifts it by a few pixels.
        self.assertLess(abs(x + width / 2 - SCREEN[0] / 2), 30, self.place(window))
        self.assertLess(abs(y + height / 2 - SCREEN[1] / 2), 60, self.place(window))

    def test_a_place_no_monitor_shows_or_a_bad_file_gives_a_visible_window(self):
        def state(x, y, width, height, extra="", zoom="1"):
            return f"x {x}\ny {y}\nwidth {width}\nheight {height}\nmaximized 0\ndpi 96\nzoom {zoom}\n{extra}"

        # (what the file holds, the size the window opens at)
        cases = [
            (state(4000, 3000, 1100, 760), (1100, 760)),      # off every monitor: centred
            (state(-2000, 200, 1100, 760), (1100, 760)),
            (state(4000, 3000, 1100, 760, zoom="1,1"), (1100, 760)),  # an older file's decimal comma
            (state(100, 100, 300, 200), None),                 # below the minimum
            (state(100, 100, 1100, 760, "x 5\n"), FIRST_SIZE),  # malformed ...
            ("x 10\ny\n", FIRST_SIZE),
            ("\x00\xff garbage", FIRST_SIZE),
            ("", FIRST_SIZE),
            (state(100, 100, 1100, 760) + "#" * 5000, FIRST_SIZE),
            (None, FIRST_SIZE),                                # a folder in its place: unreadable
        ]
        os.makedirs(os.path.dirname(self.state_file), exist_ok=True)
        for text, size in cases:
            with self.subTest(text=text):
                if os.path.isdir(self.state_file):
                    os.rmdir(self.state_file)
                if text is None:
                    os.remove(self.state_file)
                    os.makedirs(self.state_file)
                else:
                    with open(self.state_file, "w", encoding="utf-8", errors="surrogateescape") as kept:
                        kept.write(text)
                shell = self.start_shell()
                window = shell.window()
                wait_until(lambda: self.display.x("xdotool", "getwindowgeometry", window), what="geometry")
                time.sleep(0.5)
                if size is None:
                    self.assertEqual(self.place(window)[2:], (840, 600))
                else:
                    self.centred_on_the_screen(window, size)
                self.assertEqual(shell.stderr_text(), "")
                shell.stop()


class Zoom(StateTestCase):
    SCENARIO = """
    report("ready", { width: innerWidth });
    if (!sessionStorage.getItem("went")) {
      (async () => {
        await gate("second");
        sessionStorage.setItem("went", "1");
        clickLink("/second.html");
      })();
    }
    """

    def test_the_zoom_holds_across_pages_and_starts(self):
        shell = self.start_shell(self.SCENARIO)
        window = shell.window()
        width = self.service.wait_report("ready")["data"]["width"]
        self.display.activate(window)
        self.display.x("xdotool", "key", "--delay", "150", "ctrl+plus", "ctrl+plus", "ctrl+plus")
        time.sleep(0.5)
        self.service.release("second")
        shown = self.service.wait_report("second-loaded")["data"]["width"]
        self.assertAlmostEqual(shown, width / 1.5, delta=2)
        self.close(shell, window)
        with open(self.state_file) as kept:
            self.assertIn("zoom 1.5\n", kept.read())

        shell = self.start_shell(self.SCENARIO)
        window = shell.window()
        shown = self.service.wait_report("ready", 2)["data"]["width"]
        self.assertAlmostEqual(shown, width / 1.5, delta=2)
        # Ctrl+0 still goes back to 100 %, and that is kept too.
        self.display.activate(window)
        self.display.x("xdotool", "key", "ctrl+0")
        time.sleep(0.5)
        self.close(shell, window)
        with open(self.state_file) as kept:
            self.assertIn("zoom 1\n", kept.read())
        self.assertEqual(shell.stderr_text(), "")

    SIZES = """
    const size = () => report("size", { width: innerWidth });
    size();
    addEventListener("resize", size);
    """

    def test_a_locale_with_a_decimal_comma_keeps_the_zoom_and_the_place(self):
        # A German locale of the test's own, read through LOCPATH: GTK takes
        # the locale from the environment, and its numbers have a comma.
        locales = os.path.join(self.root, "locales")
        os.makedirs(locales)
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(locales, "de_DE.UTF-8")],
                       check=True, capture_output=True)
        german = {"LOCPATH": locales, "LC_ALL": "de_DE.UTF-8"}
        shell = self.start_shell(self.SIZES, env=german)
        window = shell.window()
        self.service.wait_report("size")
        self.display.activate(window)
        self.display.x("xdotool", "key", "ctrl+plus")  # 110 %
        self.display.x("xdotool", "windowsize", window, "1000", "700")
        self.display.x("xdotool", "windowmove", window, "150", "120")
        wait_until(lambda: self.place(window)[2:] == (1000, 700), what="the window resized")
        time.sleep(0.5)
        left = self.place(window)
        self.close(shell, window)
        with open(self.state_file) as kept:
            self.assertIn("zoom 1.1\n", kept.read())

        shell = self.start_shell(self.SIZES, env=german)
        window = shell.window()
        self.settled(window, left, "the window where it was left")
        # The page's width in CSS pixels: the window's at 110 %.
        wait_until(lambda: abs(self.service.reports_of("size")[-1]["data"]["width"] - 1000 / 1.1) <= 2,
                   what=f"the page at 110 %; sizes {[r['data'] for r in self.service.reports_of('size')]}")
        self.close(shell, window)
        with open(self.state_file) as kept:
            self.assertIn("zoom 1.1\n", kept.read())
        self.assertEqual(shell.stderr_text(), "")



class SmallScreen(StateTestCase):
    """A laptop's 1366x768 screen: the first window does not fit at its size."""

    SCREEN_SIZE = "1366x768"

    def outer(self, window):
        """The window with the window manager's frame: (x, y, width, height)."""
        info = self.display.x("xwininfo", "-id", window)
        x = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
        y = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
        width = int(re.search(r"Width:\s+(\d+)", info).group(1))
        height = int(re.search(r"Height:\s+(\d+)", info).group(1))
        extents = self.display.x("xprop", "-id", window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(n) for n in re.findall(r"\d+", extents.split("=", 1)[1]))
        return x - left, y - top, width + left + right, height + top + bottom

    def test_the_first_window_lies_inside_the_work_area(self):
        shell = self.start_shell()
        window = shell.window()
        wait_until(lambda: "=" in self.display.x("xprop", "-id", window, "_NET_FRAME_EXTENTS"),
                   what="the window framed")
        time.sleep(0.5)
        x, y, width, height = self.outer(window)
        self.assertGreaterEqual(x, 0, self.outer(window))
        self.assertGreaterEqual(y, 0, self.outer(window))
        self.assertLessEqual(x + width, 1366, self.outer(window))
        self.assertLessEqual(y + height, 768, self.outer(window))
        # The largest that fits: the whole height, centred across.
        self.assertEqual(height, 768, self.outer(window))
        self.assertLess(abs(x + width / 2 - 1366 / 2), 2, self.outer(window))
        self.close(shell, window)
        self.assertEqual(shell.stderr_text(), "")


if __name__ == "__main__":
    main()
