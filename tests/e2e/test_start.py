"""End-to-end tests of the Linux shell's start: the main-frame filter that
a start stores in the cache folder and the next one loads."""

import hashlib
import os
import shutil

from harness import ShellTestCase, main

APP_ID = "ir.corvane.velmora"
STORED_PREFIX = "ContentRuleList-"  # WebKit's name for a stored filter


class StoredFilter(ShellTestCase):
    # The main frame sent to a sign-in page by script: only the filter holds
    # that back before its request leaves (and the router then hands it
    # over). A frame on the sign-in host loads: without the filter the
    # window would route every frame and hand the frame over instead.
    ROUTED = """
    (async () => {
      const frame = document.createElement("iframe");
      frame.src = "https://accounts.google.com/gsi/button?via=frame";
      document.body.appendChild(frame);
      await userClick(() => { location.href = "https://accounts.google.com/signin?via=script"; });
      await sleep(1000);
      report("still-here", { href: location.href });
    })();
    """

    def setUp(self):
        super().setUp()
        self.store = os.path.join(self.home, ".cache", APP_ID, "content-filter")

    def stored_filters(self):
        """The store's compiled filters: {identifier: path}."""
        if not os.path.isdir(self.store):
            return {}
        return {name[len(STORED_PREFIX):]: os.path.join(self.store, name)
                for name in os.listdir(self.store) if name.startswith(STORED_PREFIX)}

    def the_stored_filter(self):
        """The one stored filter, checked against its digest: its identifier,
        path and (inode, modification time)."""
        filters = self.stored_filters()
        self.assertEqual(len(filters), 1, os.listdir(self.store))
        (identifier, path), = filters.items()
        with open(path, "rb") as stored, open(os.path.join(self.store, identifier + ".sha256")) as digest:
            self.assertEqual(hashlib.sha256(stored.read()).hexdigest(), digest.read())
        status = os.stat(path)
        return identifier, path, (status.st_ino, status.st_mtime_ns)

    def start_and_route(self):
        """One start: the page's script is held back from the sign-in page,
        which is handed over; the frame on the sign-in host loads."""
        handed_before = len(self.handed_over())
        requests_before = len(self.service.sign_in_requests)
        shell = self.start_shell(self.ROUTED)
        window = shell.window()
        self.click_when_asked(window, len(self.service.reports_of("awaiting-click")) + 1)
        self.wait_handed_over(handed_before + 1)
        still = self.service.wait_report("still-here", len(self.service.reports_of("still-here")) + 1)
        self.assertTrue(still["data"]["href"].endswith("/index.html"), still)
        self.assertEqual(self.handed_over()[handed_before:], ["https://accounts.google.com/signin?via=script"])
        self.assertEqual([path for _, _, path in self.service.sign_in_requests[requests_before:]],
                         ["/gsi/button?via=frame"], "the frame did not load, or the main frame's request left")
        self.display.close(window)
        self.assertEqual(shell.wait_exit(), 0)
        self.assertEqual(shell.stderr_text(), "")

    def click_when_asked(self, window, count):
        self.service.wait_report("awaiting-click", count)
        self.click_page(window)

    def test_a_later_start_loads_the_stored_filter(self):
        self.start_and_route()
        identifier, _, first = self.the_stored_filter()
        self.start_and_route()
        # Loaded, not compiled again: WebKit would have stored a new file.
        self.assertEqual(self.the_stored_filter(), (identifier, os.path.join(self.store, STORED_PREFIX + identifier),
                                                    first))
        self.assertTrue(identifier.startswith("main-frame-"), identifier)

    def test_a_damaged_or_stale_stored_filter_is_compiled_again(self):
        def flip_bytes(path):
            # The same size, other bytes: WebKit's own checks let it pass.
            with open(path, "r+b") as stored:
                data = bytearray(stored.read())
                for index in range(len(data) * 3 // 4, min(len(data), len(data) * 3 // 4 + 32)):
                    data[index] ^= 0x5A
                stored.seek(0)
                stored.write(data)

        def truncate(path):
            with open(path, "r+b") as stored:
                stored.truncate(os.path.getsize(path) // 2)

        def directory_in_its_place(path):
            os.remove(path)
            os.makedirs(os.path.join(path, "inside"))

        def digest_gone(path):
            os.remove(os.path.join(self.store, identifier + ".sha256"))

        def stale_beside_it(path):
            # A filter of other rules (or another engine), with its digest:
            # removed when the current one is stored.
            stale = "main-frame-0123456789abcdef0123456789abcdef"
            shutil.copy(path, os.path.join(self.store, STORED_PREFIX + stale))
            shutil.copy(os.path.join(self.store, identifier + ".sha256"), os.path.join(self.store, stale + ".sha256"))
            truncate(path)

        self.start_and_route()
        identifier, path, _ = self.the_stored_filter()
        with open(path, "rb") as stored:
            compiled = stored.read()
        for damage in (flip_bytes, truncate, directory_in_its_place, digest_gone, stale_beside_it):
            with self.subTest(damage.__name__):
                before = self.the_stored_filter()[2]
                damage(path)
                self.start_and_route()
                self.assertEqual(self.the_stored_filter()[:2], (identifier, path))
                self.assertNotEqual(self.the_stored_filter()[2], before, "not compiled again")
                with open(path, "rb") as stored:
                    self.assertEqual(stored.read(), compiled)


if __name__ == "__main__":
    main()
