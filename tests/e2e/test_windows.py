"""End-to-end tests of what the Linux shell's window does on its own:
new windows only from the user's clicks and keys, popups at a usable size,
downloads into the user's download folder, and a page that comes back after
a crash of the engine or a start without the service."""

import http.server
import os
import re
import signal
import ssl
import subprocess
import threading
import time
import urllib.parse

import harness
from harness import SERVICE_HOST, SERVICE_PORT, ShellTestCase, main, wait_until

ORIGIN = f"https://{SERVICE_HOST}:{SERVICE_PORT}"
FILES_PORT = 8444        # https, serves attachments
PLAIN_HTTP_PORT = 8080   # http, serves attachments too

LINK_SPOT = harness.BIG_LINK_SPOT
PLAIN_SPOT = (1000, 650)


def pss_mib(pid):
    return harness.pss_kib(harness.descendants(pid)) / 1024


def web_processes(pid):
    found = []
    for process in harness.descendants(pid):
        try:
            with open(f"/proc/{process}/comm") as comm:
                if comm.read().strip().startswith("WebKitWebProces"):
                    found.append(process)
        except OSError:
            pass
    return found


class WindowTestCase(ShellTestCase):
    def popups(self, shell, main_window):
        return [w for w in self.display.windows_of(shell.pid) if w != main_window]

    def geometry(self, window):
        text = self.display.x("xdotool", "getwindowgeometry", window)
        width, height = re.search(r"Geometry: (\d+)x(\d+)", text).groups()
        return int(width), int(height)

    def close_popups(self, shell, main_window):
        for popup in self.popups(shell, main_window):
            self.display.close(popup)
        wait_until(lambda: not self.popups(shell, main_window), what="the popups closed")


class Popups(WindowTestCase):
    SCENARIO = """
    (async () => {
      addBigLink("/second.html?via=link");
      await gate("flood");
      for (let i = 0; i < 500; ++i) window.open("/second.html?flood=" + i);
      for (let i = 0; i < 30; ++i) window.open("tel:+1000" + i);
      clickLink("/second.html?via=blank-target", "_blank");
      report("flooded");
      clickActions.push(
        () => { for (let i = 0; i < 50; ++i) window.open("/second.html?click=" + i); },
        () => { for (let i = 0; i < 20; ++i) window.open("tel:+2000" + i); },
        () => window.open("/second.html?sized", "_blank", "width=1000,height=700"),
        () => window.open("/second.html?small", "_blank", "width=300,height=200"),
        () => clickLink("/second.html?blank-target", "_blank"));
    })();
    """

    def second_pages(self):
        return [r["data"]["href"].split("?", 1)[1] for r in self.service.reports_of("second-loaded")]

    def test_new_windows_come_only_from_gestures_one_each_at_a_usable_size(self):
        shell = self.start_shell(self.SCENARIO)
        window = shell.window()
        self.service.wait_report("loaded")
        time.sleep(1.0)
        before = pss_mib(shell.pid)
        self.service.release("flood")
        self.service.wait_report("flooded")
        time.sleep(2.0)
        # Without a gesture nothing opens and nothing is handed over.
        self.assertEqual(self.popups(shell, window), [])
        self.assertEqual(self.handed_over(), [])
        self.assertEqual(self.second_pages(), [])
        self.assertLess(pss_mib(shell.pid), before + 100, "memory grew with the flood")

        # One click that opens 50 windows: one window, at the main window's size.
        self.click_page(window, PLAIN_SPOT)
        self.service.wait_report("second-loaded")
        popup = wait_until(lambda: self.popups(shell, window), what="the popup")
        time.sleep(1.0)
        self.assertEqual(len(self.popups(shell, window)), 1)
        self.assertEqual(self.second_pages(), ["click=0"])
        self.assertEqual(self.geometry(popup[0]), (1360, 900))
        self.close_popups(shell, window)

        # One click, twenty hand-overs asked for: one.
        self.click_page(window, PLAIN_SPOT)
        self.wait_handed_over(1)
        time.sleep(1.0)
        self.assertEqual(self.handed_over(), ["tel:+20000"])

        # The page's size when it asks for one, never below 840x600.
        for expected, query in (((1000, 700), "sized"), ((840, 600), "small"),
                                ((1360, 900), "blank-target")):
            count = len(self.service.reports_of("second-loaded"))
            self.click_page(window, PLAIN_SPOT)
            self.service.wait_report("second-loaded", count + 1)
            popup = wait_until(lambda: self.popups(shell, window), what="the popup")
            self.assertEqual(self.second_pages()[-1], query)
            wait_until(lambda: self.geometry(popup[0]) == expected,
                       what=f"popup size {expected}; is {self.geometry(popup[0])}")
            self.close_popups(shell, window)

        # Middle click and Ctrl+click on a link: a new window, the page stays.
        for button, modifiers in ((2, ()), (1, ("ctrl",))):
            count = len(self.service.reports_of("second-loaded"))
            self.click_page(window, LINK_SPOT, button, modifiers)
            self.service.wait_report("second-loaded", count + 1)
            popup = wait_until(lambda: self.popups(shell, window), what="the popup")
            self.assertEqual(self.second_pages()[-1], "via=link")
            self.assertEqual(self.geometry(popup[0]), (1360, 900))
            self.close_popups(shell, window)
        self.assertEqual(self.service.kinds().count("loaded"), 1, "the main window's page changed")
        self.assertEqual(shell.stderr_text(), "")

    MENU = 'addBigLink("/second.html?via=menu"); report("ready");'

    def test_the_context_menus_new_window_entry_opens_one_window(self):
        shell = self.start_shell(self.MENU)
        window = shell.window()
        self.service.wait_report("ready")
        self.display.activate(window)
        self.click_page(window, LINK_SPOT, 3)
        time.sleep(1.0)
        # The link's menu: Open Link, Open Link in New Window, ...
        self.display.x("xdotool", "key", "--delay", "200", "Down", "Down", "Return")
        self.service.wait_report("second-loaded")
        popup = wait_until(lambda: self.popups(shell, window), what="the popup")
        time.sleep(1.5)
        self.assertEqual(len(self.popups(shell, window)), 1)
        self.assertEqual(self.geometry(popup[0]), (1360, 900))
        self.assertEqual([r["data"]["href"] for r in self.service.reports_of("second-loaded")],
                         [f"{ORIGIN}/second.html?via=menu"])
        self.assertEqual(self.service.kinds().count("loaded"), 1)
        self.assertNotIn("already inside a container", shell.stderr_text())
        self.assertEqual(shell.stderr_text(), "")


class AttachmentServer:
    """Answers /file?name=...&body=... with that body as an attachment of
    that name, on https or plain http, at the test's own address."""

    def __init__(self, address, port, certificate_dir=None):
        self.requests = []
        server_self = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                server_self.requests.append(self.path)
                query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
                name = query.get("name", ["file"])[0]
                body = query.get("body", ["content"])[0].encode()
                # "broken": the connection drops before the promised length.
                length = 1 << 20 if body == b"broken" else len(body)
                self.close_connection = body == b"broken"
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(length))
                self.send_header("Content-Disposition",
                                 "attachment; filename*=UTF-8''" + urllib.parse.quote(name, safe=""))
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer((address, port), Handler)
        self.server.daemon_threads = True
        if certificate_dir:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(certificate_dir, "server.pem"),
                                    os.path.join(certificate_dir, "server.key"))
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class Downloads(WindowTestCase):
    def setUp(self):
        super().setUp()
        certificates = os.path.join(self.root, "certificates")
        self.files = AttachmentServer(self.address, FILES_PORT, certificates)
        self.addCleanup(self.files.stop)
        self.plain = AttachmentServer(self.address, PLAIN_HTTP_PORT)
        self.addCleanup(self.plain.stop)

    @staticmethod
    def scenario(downloads):
        links = ",".join(f'["{host}", {name!r}, {body!r}]' for host, name, body in downloads)
        return """
        (async () => {
          const downloads = [%s];
          for (let i = 0; i < downloads.length; ++i) {
            const [origin, name, body] = downloads[i];
            await gate("next-" + i);
            let url = origin + "/file?name=" + encodeURIComponent(name) + "&body=" + body;
            if (origin === "data:") {
              // An "Export" link: the page's own bytes under a name it gives.
              url = "data:text/csv," + encodeURIComponent(body);
              const link = document.createElement("a");
              link.href = url;
              link.download = name;
              document.body.appendChild(link);
              link.click();
              link.remove();
            } else {
              clickLink(url);
            }
            // WebKit cancels the page's requests in flight when the
            // navigation turns into a download: none until it has.
            await sleep(1000);
            report("asked", url);
          }
        })();
        """ % links

    def download_all(self, shell, count, folder, saved):
        window = shell.window()
        self.service.wait_report("loaded")
        self.display.activate(window)
        for index in range(count):
            # Each download after the first needs an input of the user (a
            # letter: a modifier key alone is none).
            self.display.x("xdotool", "key", "x")
            self.service.release(f"next-{index}")
            self.service.wait_report("asked", index + 1)
            time.sleep(0.8)
        wait_until(lambda: os.path.isdir(folder) and len(os.listdir(folder)) >= saved,
                   what=f"{saved} files in {folder}; there are "
                        f"{os.listdir(folder) if os.path.isdir(folder) else 'none'}")
        time.sleep(1.0)

    def test_downloads_land_in_the_download_folder_under_plain_new_names(self):
        https = f"https://{SERVICE_HOST}:{FILES_PORT}"
        http = f"http://{SERVICE_HOST}:{PLAIN_HTTP_PORT}"
        # 301 bytes: cut so that the engine's "<name>.wkdownload" fits in 255.
        long_name = "\u06a9" * 146 + "-tail.csv"
        downloads = [
            (https, "report.txt", "first"),
            (https, "report.txt", "second"),
            (https, "../../escape.sh", "escape"),
            (https, ".bash_aliases", "aliases"),
            (https, "bad\x07na\u202eme.txt", "control"),
            (https, "..", "dots"),
            (http, "plain.txt", "plain"),
            (https, "broken.bin", "broken"),
            (https, long_name, "long"),
            ("data:", "report.csv", "a,b\n1,2"),
        ]
        with open(os.path.join(self.home, "report.txt"), "w") as existing:
            existing.write("the user's own")
        shell = self.start_shell(self.scenario(downloads))
        folder = os.path.join(self.home, "Downloads")
        self.download_all(shell, len(downloads), folder, 8)
        files = {}
        for name in os.listdir(folder):
            with open(os.path.join(folder, name)) as saved:
                files[name] = saved.read()
        self.assertEqual(files, {
            "report.txt": "first",
            "report (1).txt": "second",
            "escape.sh": "escape",
            ".bash_aliases": "aliases",
            "badname.txt": "control",
            "download": "dots",
            "\u06a9" * 120 + ".csv": "long",
            "report.csv": "a,b\n1,2",
        })
        # The broken download left nothing behind, and nothing is outside the
        # folder: the home keeps what it had.
        self.assertEqual(set(os.listdir(self.home)) - {".cache"}, {"Downloads", "report.txt"})
        with open(os.path.join(self.home, "report.txt")) as kept:
            self.assertEqual(kept.read(), "the user's own")
        self.assertFalse(os.path.exists(os.path.join(self.root, "escape.sh")))
        self.assertEqual(self.plain.requests, [])
        self.assertEqual(shell.stderr_text(), "")

    def test_the_xdg_download_folder_is_created_and_the_window_tells_the_user(self):
        incoming = os.path.join(self.home, "Incoming", "Files")
        config = self.handler_env["XDG_CONFIG_HOME"]
        with open(os.path.join(config, "user-dirs.dirs"), "w") as dirs:
            dirs.write('XDG_DOWNLOAD_DIR="$HOME/Incoming/Files"\n')
        https = f"https://{SERVICE_HOST}:{FILES_PORT}"
        shell = self.start_shell(self.scenario([(https, "نامه.txt", "salam")]))
        window = shell.window()
        self.service.wait_report("loaded")
        time.sleep(1.0)
        before = self.display.screenshot(os.path.join(self.root, "before.png"))
        self.download_all(shell, 1, incoming, 1)
        self.assertEqual(os.listdir(incoming), ["نامه.txt"])
        after = self.display.screenshot(self.output_path("download-notice.png"))
        # The notice bar covers the foot of the window.
        x, y = (int(v) for v in re.search(r"Position: (\d+),(\d+)", self.display.x(
            "xdotool", "getwindowgeometry", window)).groups())
        crop = f"1360x40+{x}+{y + 900 - 40}"
        difference = subprocess.run(
            ["compare", "-metric", "AE", "-extract", crop, before, after, "null:"],
            capture_output=True, text=True).stderr
        self.assertGreater(float(difference.split()[0]), 1000, "no notice at the window's foot")
        self.assertFalse(os.path.exists(os.path.join(self.home, "Downloads")))


    AUTOMATIC = """
    (async () => {
      for (const round of ["a", "b"]) {
        await gate("round-" + round);
        for (let i = 0; i < 3; ++i) {
          clickLink("https://%s:%d/file?name=" + round + i + ".txt&body=" + round + i);
          await sleep(1000);
        }
        report("round-done");
      }
    })();
    """ % (SERVICE_HOST, FILES_PORT)

    def test_a_page_downloads_once_on_its_own_then_once_per_input(self):
        shell = self.start_shell(self.AUTOMATIC)
        window = shell.window()
        self.service.wait_report("loaded")
        folder = os.path.join(self.home, "Downloads")
        self.service.release("round-a")
        self.service.wait_report("round-done")
        time.sleep(1.0)
        self.display.screenshot(self.output_path("download-held-back.png"))
        self.assertEqual(sorted(os.listdir(folder)), ["a0.txt"])
        self.display.activate(window)
        self.display.x("xdotool", "key", "x")
        self.service.release("round-b")
        self.service.wait_report("round-done", 2)
        time.sleep(1.0)
        self.assertEqual(sorted(os.listdir(folder)), ["a0.txt", "b0.txt"])
        self.assertEqual(shell.stderr_text(), "")

    SIGN_IN_DOWNLOAD = """
    (async () => {
      await gate("go");
      const link = document.createElement("a");
      link.href = "https://accounts.google.com/o/oauth2/v2/auth?client_id=velmora-e2e&via=download";
      link.download = "sign-in.html";
      document.body.appendChild(link);
      link.click();
      await sleep(1500);
      report("still-here", { href: location.href });
    })();
    """

    def test_a_download_of_a_sign_in_address_is_handed_over_instead(self):
        shell = self.start_shell(self.SIGN_IN_DOWNLOAD)
        shell.window()
        self.service.wait_report("loaded")
        self.service.release("go")
        self.service.wait_report("still-here")
        self.assertEqual(self.handed_over(),
                         ["https://accounts.google.com/o/oauth2/v2/auth?client_id=velmora-e2e&via=download"])
        self.assertFalse(os.path.exists(os.path.join(self.home, "Downloads")))


class Keys(WindowTestCase):
    """The window's everyday keys: zoom, find, history."""

    SCENARIO = """
    addEventListener("resize", () => report("width", { width: innerWidth }));
    addEventListener("keydown", (event) => report("key", { key: event.key }));
    document.body.insertAdjacentHTML("beforeend", "<p>Velmorafindword</p>");
    let selected = "";
    setInterval(() => {
      const text = String(getSelection());
      if (text !== selected) report("selection", { text: selected = text });
    }, 200);
    report("ready", { width: innerWidth });
    if (!sessionStorage.getItem("went")) {
      (async () => {
        await gate("second");
        sessionStorage.setItem("went", "1");
        clickLink("/second.html");
      })();
    }
    """

    def press(self, *keys):
        self.display.x("xdotool", "key", "--delay", "100", *keys)

    def test_zoom_find_and_history_keys(self):
        shell = self.start_shell(self.SCENARIO)
        window = shell.window()
        width = self.service.wait_report("ready")["data"]["width"]
        self.display.activate(window)
        self.display.x("xdotool", "mousemove", "--window", window, *map(str, PLAIN_SPOT))

        def zoomed_to(level, kind="width", count=None):
            count = count or len(self.service.reports_of(kind)) + 1
            shown = self.service.wait_report(kind, count)["data"]["width"]
            self.assertAlmostEqual(shown, width / level, delta=2, msg=f"zoom {level}")

        # Each step from the one before: (keys or wheel, zoom level after it).
        steps = [(("ctrl+plus",), 1.1), (("ctrl+plus",), 1.25), (("ctrl+minus",), 1.1), (("ctrl+0",), 1.0),
                 (("ctrl+minus",), 0.9), (("ctrl+equal",), 1.0), ("wheel-up", 1.1), ("wheel-down", 1.0),
                 ("wheel-up", 1.1)]
        for keys, level in steps:
            count = len(self.service.reports_of("width")) + 1
            if keys in ("wheel-up", "wheel-down"):
                self.display.x("xdotool", "keydown", "ctrl", "click", "4" if keys == "wheel-up" else "5",
                               "keyup", "ctrl")
            else:
                self.press(*keys)
            zoomed_to(level, count=count)

        # Ctrl+F finds a word on the page; Escape gives the keys back to it.
        self.press("ctrl+f")
        self.display.x("xdotool", "type", "--delay", "50", "velmorafindword")
        wait_until(lambda: any(r["data"]["text"] == "Velmorafindword" for r in self.service.reports_of("selection")),
                   what="the word found and selected")
        time.sleep(0.5)
        self.display.screenshot(self.output_path("find-bar.png"))
        self.press("Escape")
        self.press("z")
        wait_until(lambda: any(r["data"]["key"] == "z" for r in self.service.reports_of("key")),
                   what="the page's keys back")

        # History: keys and the mouse's back and forward buttons; the zoom holds.
        self.service.release("second")
        zoomed_to(1.1, "second-loaded", 1)
        for number, (how, kind) in enumerate([("alt+Left", "ready"), ("alt+Right", "second-loaded"),
                                              ("8", "ready"), ("9", "second-loaded")]):
            count = len(self.service.reports_of(kind)) + 1
            if how.isdigit():
                self.display.x("xdotool", "mousemove", "--window", window, *map(str, PLAIN_SPOT), "click", how)
            else:
                self.press(how)
            zoomed_to(1.1, kind, count)
        self.assertEqual(self.display.windows_of(shell.pid), [window])
        self.assertEqual(self.handed_over(), [])
        self.assertEqual(shell.stderr_text(), "")

        # Ctrl+P: GTK's print dialog, as for window.print(); Escape closes it.
        self.press("ctrl+p")
        dialog = wait_until(lambda: self.popups(shell, window), what="the print dialog")
        self.assertEqual(self.display.window_name(dialog[0]), "Print")
        self.press("Escape")
        wait_until(lambda: not self.popups(shell, window), what="the print dialog closed")


class Spelling(WindowTestCase):
    FIELD = """
    document.body.insertAdjacentHTML("afterbegin", "<textarea id=field style='position: fixed; " +
      "left: 10px; top: 10px; width: 900px; height: 200px; font-size: 40px'></textarea>");
    report("ready");
    """

    def marked_pixels(self, window):
        """Red pixels (the engine's spelling marks) inside the text field."""
        x, y = (int(v) for v in re.search(r"Position: (\d+),(\d+)", self.display.x(
            "xdotool", "getwindowgeometry", window)).groups())
        picture = self.display.screenshot(self.output_path("spelling.png"))
        return float(harness.run(["convert", picture, "-crop", f"880x180+{x + 20}+{y + 20}", "+repage",
                                  "-fx", "(r > 0.6 && g < 0.35 && b < 0.35) ? 1 : 0",
                                  "-format", "%[fx:mean*w*h]", "info:"]).stdout)

    def test_misspelt_words_are_marked_in_text_fields(self):
        if not os.path.exists("/usr/share/hunspell/en_US.dic"):
            self.skipTest("hunspell-en-us is not installed")
        shell = self.start_shell(self.FIELD)
        window = shell.window()
        self.service.wait_report("ready")
        self.display.activate(window)
        self.click_page(window, (300, 100))
        self.assertEqual(self.marked_pixels(window), 0)
        self.display.x("xdotool", "type", "--delay", "50", "helo wrold, this is good ")
        wait_until(lambda: self.marked_pixels(window) > 50, interval=0.5, what="the misspelt words marked")
        self.assertEqual(shell.stderr_text(), "")


class Recovery(WindowTestCase):
    def test_a_killed_web_process_brings_the_page_back_until_it_loops(self):
        shell = self.start_shell("")
        window = shell.window()
        self.service.wait_report("loaded")
        for round_number in range(2, 5):
            process = wait_until(lambda: web_processes(shell.pid), what="the web process")
            os.kill(process[0], signal.SIGKILL)
            self.service.wait_report("loaded", round_number)
        # The fourth crash in a minute: the window leaves it.
        os.kill(wait_until(lambda: web_processes(shell.pid), what="the web process")[0], signal.SIGKILL)
        time.sleep(3.0)
        self.assertEqual(self.service.kinds().count("loaded"), 4)
        self.assertIsNone(shell.process.poll())
        # F5 and Ctrl+R reload.
        self.display.activate(window)
        self.display.x("xdotool", "key", "F5")
        self.service.wait_report("loaded", 5)
        self.display.x("xdotool", "key", "ctrl+r")
        self.service.wait_report("loaded", 6)
        self.assertEqual(self.display.windows_of(shell.pid), [window])

    def test_the_windows_own_reload_redirected_to_sign_in_hands_nothing_over(self):
        # The engine marks no load of the window's own as the user's, nor a
        # redirect of one: long after the last hand-over, when an activation
        # that the engine reports would count, the crash's reload is refused.
        shell = self.start_shell('location.href = "mailto:start@example.com";')
        shell.window()
        self.service.wait_report("loaded")
        self.wait_handed_over(1)
        handed = time.monotonic()
        self.service.redirects["/index.html"] = "https://accounts.google.com/signin?via=reload"
        time.sleep(max(0.0, handed + 9.0 - time.monotonic()))
        os.kill(wait_until(lambda: web_processes(shell.pid), what="the web process")[0], signal.SIGKILL)
        wait_until(lambda: self.service.requests.count("/index.html") == 2, what="the reload")
        time.sleep(2.0)
        self.assertEqual(self.handed_over(), ["mailto:start@example.com"])
        self.assertEqual(self.service.sign_in_requests, [])
        self.assertIsNone(shell.process.poll())

    def test_a_start_without_the_service_loads_the_page_once_it_is_up(self):
        certificates = os.path.join(self.root, "certificates")
        self.service.stop()
        shell = self.start_shell("")
        window = shell.window()
        self.assert_failure_page(window, "offline-start.png")
        self.service = harness.Service(self.address, certificates)
        self.addCleanup(self.service.stop)
        loaded = self.service.wait_report("loaded", timeout=40)
        self.assertEqual(loaded["data"]["href"], f"{ORIGIN}/index.html")


if __name__ == "__main__":
    main()
