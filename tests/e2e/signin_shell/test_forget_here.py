# e2e-timeout: 120
"""velka_signin_forget_here from the own page: the sign-out everywhere, then this page's cookies
and storage are gone and the panel address is loaded, while this shell's own watcher leaves the
marker that the sign-out wrote alone."""

import time

import harness
from harness import PANEL_URL, PLATFORM_HOST, standin
from harness.standin import Reply, json_reply

import signin_shell as ss
from signin_shell import answer, call

SERVER_COOKIE = "server_cookie=planted; Path=/; Secure; HttpOnly; Max-Age=3600"


class ForgetHereTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.display = self.start_display()
        self.account = self.account(self.start_keyring())
        # Every start here stays at its own address and leaves the stored record alone.
        self.platform.reply(standin.SIGNIN_REFRESH, json_reply({}, status=500))
        self.platform.page("/app/inventory", ss.page("panel"), host=PLATFORM_HOST)

    def start_page(self, calls) -> str:
        """The start page: planted with a server cookie, a page cookie and a storage item, it
        calls `calls`; served again it only reports (it never should be here)."""
        first = Reply(body=ss.page("start", calls, plant=True), headers=[("Set-Cookie", SERVER_COOKIE)])
        self.platform.reply("/fh/start", ss.in_turn(first, ss.page("start again")), host=PLATFORM_HOST)
        return f"https://{PLATFORM_HOST}/fh/start"

    def assert_planted(self, report):
        self.assertIn("page_cookie=planted", report["planted"]["cookie"])
        self.assertEqual(report["planted"]["storage"], '{"page_key":"planted"}')

    def assert_panel_clean(self):
        report = self.platform.wait_report("panel", timeout=20)
        self.assertEqual(report["href"], PANEL_URL)
        self.assertEqual((report["cookie"], report["storage"]), ("", "{}"))
        panel = self.platform.requests("/app/inventory")[-1]
        self.assertIsNone(panel.header("Cookie"), "the server's HttpOnly cookie is gone too")

    def test_clears_the_page_and_loads_the_panel_address(self):
        refresh = self.secret("rt-stored-")
        self.account.store_record("user-3", refresh)
        shell = self.account.shell([self.start_page([call("velka_signin_forget_here")])], display=self.display)
        report = self.platform.wait_report("start", timeout=20)
        self.assert_planted(report)
        self.assertEqual([answer(r) for r in report["calls"]], ["true"])
        answered = time.monotonic()
        self.assert_panel_clean()
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT)[0].json(),
                         {"everywhere": True, "refreshToken": refresh})
        self.assertEqual(self.account.record(), ["no-record"])
        marker = self.account.marker()
        self.assertGreater(marker, 0)
        # Two watcher periods and a focus gain later, the shell still has not taken its own
        # sign-out for one made elsewhere.
        window = harness.wait_until(lambda: self.display.windows(name="^Inventory$"), 10, what="the window")[0]
        self.display.activate(window)
        time.sleep(max(0.0, answered + 3.2 - time.monotonic()))
        self.assertEqual(ss.log_lines(shell), [
            ss.own_sign_in("offline"),
            ss.LOG + "forget: record removed",
            ss.FORGET_HERE,
        ])
        self.assertEqual(len(self.platform.requests("/fh/start")), 1)
        self.assertEqual(len(self.platform.reports("panel")), 1)
        self.assertEqual(self.account.marker(), marker)

    def test_switched_off_still_clears_and_loads_the_panel_address(self):
        stored = self.account.store_record("user-3", self.secret("rt-stored-"))
        self.account.shell([self.start_page([call("velka_signin_forget_here")])], display=self.display,
                           env={"VELKA_SHARED_SIGNIN": "0"})
        report = self.platform.wait_report("start", timeout=20)
        self.assert_planted(report)
        self.assertEqual([answer(r) for r in report["calls"]], ["false"])
        self.assert_panel_clean()
        self.assertEqual(self.account.entry_equals(stored), "equal")
        self.assertIsNone(self.account.marker())
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT), [])

    def test_busy_touches_nothing(self):
        stored = self.account.store_record("user-3", self.secret("rt-stored-"))
        holder = self.account.hold_lock(25)
        shell = self.account.shell([self.start_page([call("velka_signin_forget_here")])], display=self.display)
        report = self.platform.wait_report("start", timeout=20)
        self.assertEqual([answer(r) for r in report["calls"]], ["error: busy"])
        self.assertIn("page_cookie=planted", report["after"]["cookie"])
        self.assertEqual(report["after"]["storage"], '{"page_key":"planted"}')
        time.sleep(1)  # a navigation would have been posted before the answer
        self.assertEqual(self.platform.reports("panel"), [])
        self.assertEqual(ss.log_lines(shell), [ss.own_sign_in("busy"), ss.LOG + "forget: busy"])
        holder.stop()
        self.assertEqual(self.account.entry_equals(stored), "equal")
        self.assertIsNone(self.account.marker())


if __name__ == "__main__":
    harness.main()
