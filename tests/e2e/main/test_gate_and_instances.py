"""The gate, ready and open-another-instance commands as page code meets them."""

import harness
from harness import PLATFORM_HOST, SECOND_HOST, E2ETestCase

import main_pages
from main_pages import answer, call

GATE_CALLS = [call("velka_gate_show"), call("velka_gate_open"), call("velka_app_ready")]
NOT_OWN = ["error: gate: not the application's own page"] * 2 + [
    "error: ready: not the application's own page"]
ACL = [main_pages.not_allowed(n) for n in ("velka_gate_show", "velka_gate_open", "velka_app_ready")]


class GateAndReadyTest(E2ETestCase):
    def test_only_the_main_windows_panel_host_page_passes(self):
        standin = self.start_standin()
        display = self.start_display()
        host = PLATFORM_HOST
        # main: another path of the panel host, then an allowed origin that is not the panel's.
        standin.page("/gate/main", main_pages.page("main on panel host", GATE_CALLS + [
            call("velka_open_window", {"url": f"https://{host}/gate/battle", "label": "velka-battle-1"}),
            call("velka_open_window", {"url": f"https://{host}/gate/game"}),
        ], f"https://{SECOND_HOST}/gate/second"), host=host)
        standin.page("/gate/second", main_pages.page("main on second origin", GATE_CALLS), host=SECOND_HOST)
        standin.page("/gate/battle", main_pages.page("velka-battle-1 on panel host", GATE_CALLS), host=host)
        standin.page("/gate/game", main_pages.page("velka-game on panel host", GATE_CALLS), host=host)
        self.start_shell([f"https://{host}/gate/main"], display=display, env={"VELKA_SHARED_SIGNIN": "0"})

        expectations = {
            "main on panel host": ["null", "null", "null", "null", "null"],
            "main on second origin": NOT_OWN,
            "velka-battle-1 on panel host": NOT_OWN,
            "velka-game on panel host": ACL,
        }
        for key, want in expectations.items():
            with self.subTest(page=key):
                report = standin.wait_report(key, timeout=20)
                self.assertEqual([answer(r) for r in report["calls"]], want)


class OpenAnotherInstanceTest(E2ETestCase):
    def test_second_instance_gets_the_normalised_address(self):
        standin = self.start_standin()
        display = self.start_display()
        host = PLATFORM_HOST
        typed = f"HTTPS://{host.upper()}:8443/Second/Page?x=1#top"
        normalised = f"https://{host}:8443/Second/Page?x=1#top"
        standin.page("/open", main_pages.page("opener", [
            call("velka_open_app_window", {"url": f"http://{host}/plain"}),
            call("velka_open_app_window", {"url": "https://foreign.test/"}),
            call("velka_open_app_window", {"url": f"https://{SECOND_HOST}/"}),
            call("velka_open_app_window", {"url": "no address at all"}),
            call("velka_open_app_window", {"url": "/relative/path"}),
            call("velka_open_app_window", {"url": typed}),
        ]), host=host)
        standin.page("/Second/Page", main_pages.page("second instance"), host=host)
        first = self.start_shell([f"https://{host}/open"], display=display,
                                 env={"VELKA_SHARED_SIGNIN": "0"})

        report = standin.wait_report("opener", timeout=20)
        self.assertEqual([answer(r) for r in report["calls"]],
                         ["error: foreign host refused"] * 3 + ["error: bad address"] * 2 + ["null"])
        # Only the accepted address started a program: the shell itself, with the parser's text.
        pid = main_pages.wait_instance(first.binary, [normalised])
        try:
            second = standin.wait_report("second instance", timeout=20)
            self.assertEqual(second["panel_url"], normalised)
            asked = [r for r in standin.requests(path="/Second/Page")]
            self.assertEqual([(r.host, r.port, r.target) for r in asked],
                             [(host, 8443, "/Second/Page?x=1")])
            self.assertEqual(main_pages.instances_of(first.binary, [typed]), [])
            self.assertTrue(first.running())
        finally:
            main_pages.stop_instance(pid)


if __name__ == "__main__":
    harness.main()
