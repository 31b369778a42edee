"""The start address as a table of command lines: the address the shell asks the stand-in for,
and __VQ_PANEL_URL as the page sees it."""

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
    # The parser's reading decides what opens; the page still learns the address as typed.
    ([f"HTTPS://{HOST.upper()}/Caps?Q=1"], (HOST, 443, "/Caps?Q=1"), f"HTTPS://{HOST.upper()}/Caps?Q=1"),
    ([f"  https://{HOST}/leading  "], (HOST, 443, "/leading"), f"  https://{HOST}/leading  "),
    ([f" \tHtTpS://{HOST}:8443/port\n"], (HOST, 8443, "/port"), f" \tHtTpS://{HOST}:8443/port\n"),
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


if __name__ == "__main__":
    harness.main()
