"""End-to-end tests of what the Linux window takes from the desktop and gives
it: its dark or light variant from the desktop's colour-scheme setting, read
from a settings portal on the test's own session bus or from GNOME's
settings; and the page's notifications, shown by a real notification server
(dunst) on that bus."""

import os
import re
import shutil
import subprocess
import time

import harness
from harness import OTHER_HOST, SERVICE_PORT, ShellTestCase, main, wait_until

PORTAL = os.environ.get("VELMORA_E2E_PORTAL", "")


class DesktopTestCase(ShellTestCase):
    def setUp(self):
        super().setUp()
        self.bus = harness.SessionBus(self.root)
        self.addCleanup(self.bus.stop)

    def start_portal(self, value, *flags):
        portal = subprocess.Popen([PORTAL, str(value), *flags], env=dict(os.environ, **self.bus.env),
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(portal.wait)
        self.addCleanup(portal.stdin.close)
        self.assertEqual(portal.stdout.readline().strip(), "ready")
        return portal

    def variant(self, window):
        """The theme variant GTK gives the window manager for the title bar
        (GTK writes an empty one for the default)."""
        text = self.display.x("xprop", "-id", window, "_GTK_THEME_VARIANT")
        return (text.split("=", 1)[1].strip().strip('"') if "=" in text else "") or None


class Theme(DesktopTestCase):
    def test_the_portals_colour_scheme_is_followed(self):
        portal = self.start_portal(1)
        shell = self.start_shell(env=self.bus.env)
        window = shell.window()
        wait_until(lambda: self.variant(window) == "dark", what="the dark variant")
        # Light, no preference, dark again: each as the portal announces it.
        for value, expected in ((2, None), (1, "dark"), (0, None)):
            portal.stdin.write(f"{value}\n")
            portal.stdin.flush()
            self.assertEqual(portal.stdout.readline().strip(), "changed")
            wait_until(lambda: self.variant(window) == expected, what=f"variant {expected} for {value}")
        self.assertEqual(shell.stderr_text(), "")

    def test_an_older_portal_and_gnomes_setting_are_read_too(self):
        # (portal arguments or None for no portal, GNOME's setting, variant)
        cases = [
            (("1", "--read-only"), None, "dark"),
            (None, "prefer-dark", "dark"),
            (None, "default", None),
            (("2",), "prefer-dark", None),  # the portal's word comes first
        ]
        keyfile = os.path.join(self.handler_env["XDG_CONFIG_HOME"], "glib-2.0", "settings", "keyfile")
        os.makedirs(os.path.dirname(keyfile), exist_ok=True)
        for arguments, gnome, expected in cases:
            with self.subTest(portal=arguments, gnome=gnome):
                portal = self.start_portal(*arguments) if arguments else None
                with open(keyfile, "w") as settings:
                    settings.write(f"[org/gnome/desktop/interface]\ncolor-scheme='{gnome}'\n")
                shell = self.start_shell(env=dict(self.bus.env, GSETTINGS_BACKEND="keyfile"))
                window = shell.window()
                self.service.wait_report("loaded", len(self.service.reports_of("loaded")) + 1)
                wait_until(lambda: self.variant(window) == expected, what=f"variant {expected}")
                self.assertEqual(shell.stderr_text(), "")
                shell.stop()
                self.bus.wait_name_gone("ir.corvane.velmora")
                if portal:
                    portal.stdin.close()
                    portal.wait()


class Notifications(DesktopTestCase):
    SCENARIO = """
    (async () => {
      report("permission", { permission: Notification.permission,
                             asked: await Notification.requestPermission() });
      const frame = document.createElement("iframe");
      frame.src = "https://%s:%d/notify-frame.html";
      document.body.appendChild(frame);
      await gate("notify");
      const first = new Notification("پیام تازه", { body: "a <b>tag</b> & more" });
      first.onshow = () => report("shown");
      first.onclick = () => report("notification-clicked");
      await gate("second");
      const second = new Notification("second one", { body: "withdrawn by the page" });
      await sleep(1500);
      second.close();
      report("second-closed");
    })();
    """ % (OTHER_HOST, SERVICE_PORT)

    def setUp(self):
        super().setUp()
        if shutil.which("dunst") is None or shutil.which("dunstctl") is None:
            self.skipTest("dunst is not installed")
        self.shown_log = os.path.join(self.root, "notifications.log")
        self.dunst_env = dict(os.environ, DISPLAY=self.display.name, **self.bus.env)

    def start_dunst(self, markup):
        """dunst on the test's bus, reading markup in the body or not, keeping
        every notification until it is closed, and logging each it shows."""
        script = os.path.join(self.root, "record-notification.sh")
        with open(script, "w") as out:
            out.write('#!/bin/sh\nprintf "%s|%s|%s|%s\\n" "$DUNST_APP_NAME" "$DUNST_SUMMARY" "$DUNST_BODY" '
                      f'"$DUNST_DESKTOP_ENTRY" >> "{self.shown_log}"\n')
        os.chmod(script, 0o755)
        config = os.path.join(self.root, "dunstrc")
        with open(config, "w") as out:
            out.write(f"[global]\n    markup = {markup}\n    notification_limit = 0\n"
                      "[urgency_normal]\n    timeout = 0\n"
                      f"[record]\n    summary = \"*\"\n    script = {script}\n")
        self.dunst = subprocess.Popen(["dunst", "-config", config], env=self.dunst_env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.dunst.wait)
        self.addCleanup(self.dunst.terminate)
        wait_until(lambda: self.dunstctl("count", "displayed").isdigit(), what="dunst on the bus")

    def capabilities(self):
        return subprocess.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.Notifications", "--object-path",
             "/org/freedesktop/Notifications", "--method", "org.freedesktop.Notifications.GetCapabilities"],
            env=self.dunst_env, capture_output=True, text=True).stdout

    def dunstctl(self, *args):
        return subprocess.run(["dunstctl", *args], env=self.dunst_env, capture_output=True, text=True).stdout.strip()

    def shown(self):
        if not os.path.exists(self.shown_log):
            return []
        with open(self.shown_log) as log:
            return [line.rstrip("\n").split("|") for line in log if line.strip()]

    def test_the_apps_notifications_show_under_its_name_and_a_click_brings_the_window(self):
        self.start_dunst("full")
        shell = self.start_shell(self.SCENARIO, env=self.bus.env)
        window = shell.window()
        # The app's page is granted them, and told so when it asks; a frame
        # of another origin is denied them.
        self.assertEqual(self.service.wait_report("permission")["data"], {"permission": "granted",
                                                                          "asked": "granted"})
        frame = self.service.wait_report("frame-permission")["data"]
        self.assertEqual(frame, {"origin": f"https://{OTHER_HOST}:{SERVICE_PORT}", "permission": "denied",
                                 "asked": "denied"})

        self.service.release("notify")
        self.service.wait_report("shown")
        wait_until(self.shown, what="the notification on the server")
        # The server reads markup in the body: the page's text comes escaped,
        # so that it shows as the page wrote it.
        self.assertEqual(self.shown(),
                         [["Velmora", "پیام تازه", "a &lt;b&gt;tag&lt;/b&gt; &amp; more", "ir.corvane.velmora"]])

        # Clicked while the window is minimised: the window comes to the front
        # and the page hears of the click.
        self.display.x("xdotool", "windowminimize", window)
        wait_until(lambda: "_NET_WM_STATE_HIDDEN" in self.display.x("xprop", "-id", window, "_NET_WM_STATE"),
                   what="the window minimised")
        self.dunstctl("action", "0")
        self.service.wait_report("notification-clicked")
        wait_until(lambda: int(self.display.active_window() or 0) == int(window), what="the window active")
        self.assertNotIn("_NET_WM_STATE_HIDDEN", self.display.x("xprop", "-id", window, "_NET_WM_STATE"))

        # The page's close() takes its notification off the server.
        displayed = int(self.dunstctl("count", "displayed"))
        self.service.release("second")
        wait_until(lambda: len(self.shown()) == 2, what="the second notification")
        wait_until(lambda: int(self.dunstctl("count", "displayed")) == displayed + 1, what="two shown")
        self.service.wait_report("second-closed")
        wait_until(lambda: int(self.dunstctl("count", "displayed")) == displayed, what="the second withdrawn")
        self.assertIn("second one", self.dunstctl("history"))
        self.assertEqual(shell.stderr_text(), "")

    MANY = """
    (async () => {
      await gate("notify");
      for (let i = 0; i < %d; ++i) {
        const notification = new Notification("n" + i, { body: "a <b>tag</b> & more" });
        notification.onclose = () => report("closed", i);
      }
      report("sent");
    })();
    """
    LIVE = 24  # the most shown at once (notifications.cpp)

    def test_a_server_without_markup_gets_the_text_a_label_for_the_click_and_a_few_dozen_at_most(self):
        self.start_dunst("no")
        self.assertIn("actions", self.capabilities())
        self.assertNotIn("body-markup", self.capabilities())
        calls = os.path.join(self.root, "notify-calls.txt")
        with open(calls, "w") as out:
            monitor = subprocess.Popen(
                ["dbus-monitor", "--address", self.bus.address,
                 "type='method_call',interface='org.freedesktop.Notifications',member='Notify'"],
                stdout=out, stderr=subprocess.DEVNULL)
        self.addCleanup(monitor.wait)
        self.addCleanup(monitor.terminate)
        count = self.LIVE + 5
        shell = self.start_shell(self.MANY % count, env=self.bus.env)
        shell.window()
        self.service.wait_report("loaded")
        self.service.release("notify")
        self.service.wait_report("sent")
        last = f"n{count - 1}"
        shown = wait_until(lambda: [row for row in self.shown() if row[1] == last], what=f"{last} on the server")
        # The text as the page wrote it, for a server that shows it as text.
        self.assertEqual(shown, [["Velmora", last, "a <b>tag</b> & more", "ir.corvane.velmora"]])
        # The oldest closed, for the page too: no more than LIVE on the server.
        wait_until(lambda: len(self.service.reports_of("closed")) == count - self.LIVE,
                   what=f"the oldest closed; closed {[r['data'] for r in self.service.reports_of('closed')]}")
        self.assertEqual(sorted(r["data"] for r in self.service.reports_of("closed")), list(range(count - self.LIVE)))
        live = lambda: int(self.dunstctl("count", "displayed")) + int(self.dunstctl("count", "waiting"))
        wait_until(lambda: live() == self.LIVE, what=f"{self.LIVE} on the server; {live()}")
        time.sleep(1.0)
        self.assertEqual(len(self.service.reports_of("closed")), count - self.LIVE)
        # The click's action has a label, for servers that draw it as a button.
        with open(calls) as seen:
            notify = seen.read()
        labelled = len(re.findall(r'array \[\s*string "default"\s*string "نمایش"\s*\]', notify))
        self.assertGreaterEqual(labelled, self.LIVE, notify[:2000])
        self.assertEqual(labelled, notify.count("member=Notify"), notify[:2000])
        self.assertEqual(shell.stderr_text(), "")


if __name__ == "__main__":
    main()
