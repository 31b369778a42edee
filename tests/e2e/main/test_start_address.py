"""The start address as a table of command lines: the address the shell asks the stand-in for,
and __VQ_PANEL_URL as the page sees it."""

import time

import harness
from harness import PANEL_URL, PLATFORM_HOST, E2ETestCase

import main_pages

HOST = PLATFORM_HOST
PANEL_TARGET = "/app/inventory?standalone=1&sv=1.0.0.14"

# (arguments after the program, (host, port, path and query) asked for, __VQ_PANEL_URL)
CASES = [
    ([], (HOST, 443, PANEL_TARGET), PANEL_URL),
    ([f"https://{HOST}/other/path?q=1#frag"], (HOST, 443, "/other/path?q=1"),
     f"https://{HOST}/other/path?q=1#frag"),
    ([f"https://{HOST}:8443/port"], (HOST, 8443, "/port"), f"https://{HOST}:8443/port"),
    ([f"https://user:secret@{HOST}/userinfo"], (HOST, 443, "/userinfo"),
     f"https://user:secret@{HOST}/userinfo"),
    ([f"https://{HOST}/trailing  "], (HOST, 443, "/trailing"), f"https://{HOST}/trailing  "),
    ([f"https://{HOST}/first", f"https://{HOST}/second"], (HOST, 443, "/first"), f"https://{HOST}/first"),
    # Rejected without a word: the panel address.
    ([f"http://{HOST}/plain"], (HOST, 443, PANEL_TARGET), PANEL_URL),
    (["https://foreign.test/elsewhere"], (HOST, 443, PANEL_TARGET), PANEL_URL),
    ([f"https://www.{HOST.split('.', 1)[1]}/sibling"], (HOST, 443, PANEL_TARGET), PANEL_URL),
    ([f"https://{HOST}./dot"], (HOST, 443, PANEL_TARGET), PANEL_URL),
    (["/app/relative"], (HOST, 443, PANEL_TARGET), PANEL_URL),
    (["--velka-signout=now"], (HOST, 443, PANEL_TARGET), PANEL_URL),
    (["--VELKA-SIGNOUT"], (HOST, 443, PANEL_TARGET), PANEL_URL),
    (["--flag", f"https://{HOST}/second"], (HOST, 443, PANEL_TARGET), PANEL_URL),
]


# Accepted as start addresses, but they do not begin with exactly "http": the main window opens
# the built-in stub page and asks the platform for nothing.
STUB_CASES = [
    [f"HTTPS://{HOST.upper()}/Caps?Q=1"],
    [f"  https://{HOST}/leading"],
]


class StartAddressTest(E2ETestCase):
    def test_table_of_command_lines(self):
        standin = self.start_standin()
        display = self.start_display()
        report_page = main_pages.page("start")
        for path in ("/app/inventory", "/other/path", "/port", "/userinfo", "/Caps", "/leading",
                     "/trailing", "/first"):
            standin.page(path, report_page, host=HOST)
        standin.page("/elsewhere", report_page, host=None)

        for args, asked, panel_url in CASES:
            with self.subTest(args=args):
                standin.clear_requests()
                seen_before = len(standin.reports("start"))
                shell = self.start_shell(args, display=display, env={"VELKA_SHARED_SIGNIN": "0"})
                try:
                    harness.wait_until(lambda: len(standin.reports("start")) > seen_before, 20,
                                       what="the page's report")
                    report = standin.reports("start")[-1]
                    pages = [r for r in standin.requests(method="GET")
                             if r.path not in ("/__report", "/favicon.ico")]
                    self.assertTrue(pages)
                    first = pages[0]
                    self.assertEqual((first.host, first.port, first.target), asked)
                    self.assertEqual(report["panel_url"], panel_url)
                    self.assertEqual(report["boot_lang"], "")
                    # A rejected argument is never asked for.
                    self.assertEqual({r.host for r in pages}, {HOST})
                finally:
                    shell.stop()

        for args in STUB_CASES:
            with self.subTest(args=args):
                standin.clear_requests()
                shell = self.start_shell(args, display=display, env={"VELKA_SHARED_SIGNIN": "0"})
                try:
                    window = main_pages.shell_window(display, shell, "^Inventory$", timeout=20)
                    self.assertTrue(window)
                    time.sleep(3)  # long enough for a page load to have begun
                    self.assertTrue(shell.running())
                    self.assertEqual(standin.requests(), [])
                finally:
                    shell.stop()


if __name__ == "__main__":
    harness.main()
