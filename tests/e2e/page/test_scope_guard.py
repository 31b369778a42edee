# e2e-timeout: 300
"""The scope guard in the real webview: the launcher entry page sends the window back to its
panel (replacing the history entry), sign-in routes and the browser panel are left alone, a page
reached from the launcher goes back too, the fourth bounce within 15 s stays, and without usable
session storage the count travels in vqb (at most two bounces)."""

import urllib.parse

import harness

from page_window import HOST, ORIGIN, PageTestCase, PageWindow, serve_pages, start_address

MAX_WAIT = 30

# Makes session storage unusable for every script of the page, the guard's included.
BROKEN_STORAGE = """
Object.defineProperty(window, 'sessionStorage', {
  configurable: true,
  get: function () { throw new DOMException('storage is off', 'SecurityError'); },
});
"""


def query(href: str) -> dict:
    return urllib.parse.parse_qs(urllib.parse.urlsplit(href).query, keep_blank_values=True)


class ScopeGuardCases:
    def setUp(self):
        super().setUp()
        self.standin = self.start_standin()
        serve_pages(self.standin)
        self.display = self.start_display()

    def open(self, start: str, **kwargs) -> PageWindow:
        return PageWindow(self, self.KIND, start, display=self.display, **kwargs).start()

    def arrivals(self) -> list:
        return self.standin.reports("arrive")

    def test_launcher_goes_back_to_the_start_address(self):
        start = start_address("bounce")
        self.open(start)
        harness.wait_until(lambda: len(self.arrivals()) >= 2, MAX_WAIT, what="the second arrival")
        first, back = self.arrivals()[:2]
        self.assertEqual(first["href"], start)
        self.assertTrue(first["desktop"])
        # Back at exactly the start address, and the launcher left no history entry.
        self.assertEqual(back, {"href": start, "arrivals": 2, "history": 2, "desktop": True})
        self.assertEqual(len(self.standin.requests("/", host=HOST)), 1)

    def assert_stays(self, start: str, launcher: str):
        self.open(start)
        self.assertEqual(self.standin.wait_report("stayed", MAX_WAIT), launcher)
        self.assertEqual(self.standin.reports("launcher"), [{"href": launcher, "target": ""}])
        self.assertEqual(len(self.arrivals()), 1)

    def test_a_sign_in_route_stays(self):
        self.assert_stays(start_address("keep"), ORIGIN + "/?auth=1")

    def test_the_browser_panel_is_never_moved(self):
        self.assert_stays(start_address("exempt", "/app/browser"), ORIGIN + "/")

    def test_a_page_reached_from_the_launcher_goes_back(self):
        start = start_address("referrer")
        self.open(start)
        harness.wait_until(lambda: len(self.arrivals()) >= 2, MAX_WAIT, what="the second arrival")
        self.assertEqual(self.arrivals()[1]["href"], start)
        self.assertEqual(self.standin.reports("launcher"),
                         [{"href": ORIGIN + "/index.htm?auth=1&go=/app/shop", "target": ""}])
        self.assertEqual(len(self.standin.requests("/app/shop", host=HOST)), 1)

    def test_the_fourth_bounce_within_15_s_stays(self):
        start = start_address("loop")
        self.open(start)
        stayed = self.standin.wait_report("stayed", MAX_WAIT)
        self.assertEqual(stayed, ORIGIN + "/" + start[start.index("?"):])
        # The first arrival and three bounces; the fourth launcher load kept the window.
        self.assertEqual([a["href"] for a in self.arrivals()], [start] * 4)
        self.assertEqual(len(self.standin.requests("/", host=HOST)), 4)
        self.assertEqual(len(self.standin.reports("stayed")), 1)

    def assert_counted_in_vqb(self, start: str):
        stayed = self.standin.wait_report("stayed", MAX_WAIT)
        self.assertEqual(query(stayed).get("vqb"), ["2"])
        hrefs = [a["href"] for a in self.arrivals()]
        self.assertEqual([query(h).get("vqb") for h in hrefs], [None, ["1"], ["2"]])
        # Each bounce is the start address with vqb set, nothing else changed.
        for href, n in zip(hrefs[1:], ("1", "2")):
            self.assertEqual(href, start + "&vqb=" + n)
        self.assertEqual(len(self.standin.requests("/", host=HOST)), 3)

    def test_a_stored_count_that_is_no_json_counts_in_vqb(self):
        start = start_address("garbage")
        self.open(start)
        self.assert_counted_in_vqb(start)


class ScopeGuardInTheProbe(ScopeGuardCases, PageTestCase):
    KIND = "probe"

    def test_unusable_storage_counts_in_vqb(self):
        start = start_address("loop")
        self.open(start, pre_script=BROKEN_STORAGE)
        self.assert_counted_in_vqb(start)
        self.assertTrue(all(a["arrivals"] == -1 for a in self.arrivals()))


class ScopeGuardInTheShell(ScopeGuardCases, PageTestCase):
    KIND = "shell"


if __name__ == "__main__":
    harness.main()
