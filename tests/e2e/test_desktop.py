"""End-to-end tests of what the Linux window takes from the desktop: its
dark or light variant from the desktop's colour-scheme setting, read from a
settings portal on the test's own session bus or from GNOME's settings."""

import os
import subprocess

import harness
from harness import ShellTestCase, main, wait_until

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


if __name__ == "__main__":
    main()
