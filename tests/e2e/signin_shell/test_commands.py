# e2e-timeout: 120
"""The five sign-in commands through the real dispatcher and task runtime: what the own page gets
with the shared sign-in on and off, and the refusals for a foreign page in the main window and for
the panel page in windows not labelled main."""

import harness
from harness import PLATFORM_HOST, SECOND_HOST, standin
from harness.standin import json_reply

import signin_shell as ss
from signin_shell import answer, call

STATE = "velka_signin_state"
MINT = "velka_signin_mint"
SHARE = "velka_signin_share"
FORGET = "velka_signin_forget"
FORGET_HERE = "velka_signin_forget_here"


def missing(command: str, key: str) -> str:
    return f"error: invalid args `{key}` for command `{command}`: command {command} missing required key {key}"


class SigninCommandsTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.display = self.start_display()
        self.account = self.account(self.start_keyring())
        self.ticket = self.secret("tk-")
        self.refresh = self.secret("rt-session-")
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({"ticket": self.ticket}))
        self.platform.reply(standin.SIGNIN_CLIENT_SESSION, json_reply(
            {"user": {"id": "user-5"}, "token": self.secret("sat-"), "refreshToken": self.refresh}))

    def serve(self, path: str, key: str, calls, host: str = PLATFORM_HOST, next_url: str = None):
        self.platform.reply(path, ss.in_turn(ss.page(key, calls, next_url=next_url), ss.page(key + " again")),
                            host=host)

    def serve_foreign(self, path: str, key: str, calls):
        """A page of the second origin, reached from the panel host (a start address is always
        on the panel host); the panel-host address to start at."""
        self.serve(path, key, calls, host=SECOND_HOST)
        self.serve(path, key + " (on the way)", [], next_url=f"https://{SECOND_HOST}{path}")
        return f"https://{PLATFORM_HOST}{path}"

    def test_own_page_round_trip(self):
        access = self.secret("at-page-")
        page_ticket = self.secret("tk-page-")
        plan = [
            (call(STATE), '{"signed_in":false}'),
            (call(MINT), missing(MINT, "access")),
            (call(MINT, {"access": " \t "}), "error: bad-token"),
            (call(MINT, {"access": access}), "true"),
            (call(STATE), '{"signed_in":true}'),
            (call(SHARE, {}), missing(SHARE, "ticket")),
            (call(SHARE, {"ticket": page_ticket}), "true"),
            (call(FORGET, {"ignored": 1}), "true"),
            (call(STATE), '{"signed_in":false}'),
            (call(FORGET), "false"),
        ]
        self.serve("/cmd", "own page", [c for c, _ in plan])
        shell = self.account.shell([f"https://{PLATFORM_HOST}/cmd"], display=self.display)
        report = self.platform.wait_report("own page", timeout=30)
        self.assertEqual([answer(r) for r in report["calls"]], [want for _, want in plan])
        self.assertEqual(self.platform.wait_request(standin.SIGNIN_TICKET).header("Authorization"),
                         f"Bearer {access}")
        sessions = [r.json() for r in self.platform.requests(standin.SIGNIN_CLIENT_SESSION)]
        self.assertEqual(sessions, [{"ticket": self.ticket}, {"ticket": page_ticket}])
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT)[0].json(),
                         {"everywhere": True, "refreshToken": self.refresh})
        # forget does not mark its own sign-out as seen: this shell's watcher clears the page's
        # data and shows the start address again.
        ss.wait_log(shell, ss.SIGNED_OUT_ELSEWHERE, timeout=5)
        self.platform.wait_report("own page again", timeout=10)
        self.assertEqual(ss.log_lines(shell), [
            ss.own_sign_in("no-record"),
            ss.LOG + "mint: bad-token",
            ss.LOG + "mint: shared record written",
            ss.LOG + "adopt: shared record written",
            ss.LOG + "forget: record removed",
            ss.LOG + "forget: no record",
            ss.SIGNED_OUT_ELSEWHERE,
        ])

    def test_refusals_for_a_foreign_page_and_other_windows(self):
        refused = [
            (call(STATE), "error: no"),
            (call(MINT, {"access": self.secret("at-")}), "error: no"),
            (call(MINT), missing(MINT, "access")),  # the argument is read before the page test
            (call(SHARE, {"ticket": self.secret("tk-")}), "error: no"),
            (call(FORGET_HERE), "error: no"),
            (call(STATE), "error: no"),
        ]
        calls = [c for c, _ in refused]
        want = [w for _, w in refused]
        self.serve("/cmd/battle", "velka-battle-1", calls)
        self.serve("/cmd/private", "private-x", calls)
        foreign_start = self.serve_foreign("/cmd/foreign", "main on second origin", calls)
        self.serve("/cmd/open", "opener", [
            call("velka_open_window", {"url": f"https://{PLATFORM_HOST}/cmd/battle", "label": "velka-battle-1"}),
            call("velka_open_window", {"url": f"https://{PLATFORM_HOST}/cmd/private", "label": "private-x"}),
        ])
        self.account.store_record("user-5", self.secret("rt-stored-"))
        # Every shell here starts at its own address ("offline"), leaving the record as it is.
        self.platform.reply(standin.SIGNIN_REFRESH, json_reply({}, status=500))
        # The main window opens the other two, then goes to a page of the second origin.
        opener = self.account.shell([f"https://{PLATFORM_HOST}/cmd/open"], display=self.display)
        self.assertEqual([answer(r) for r in self.platform.wait_report("opener", timeout=20)["calls"]],
                         ["null", "null"])
        foreign = self.account.shell([foreign_start], display=self.display, name="foreign")
        for key in ("velka-battle-1", "private-x", "main on second origin"):
            with self.subTest(page=key):
                report = self.platform.wait_report(key, timeout=20)
                self.assertEqual([answer(r) for r in report["calls"]], want)
        self.assertEqual(self.account.record()[:2], ["record", "user-5"], "nothing was touched")
        self.assertIsNone(self.account.marker())
        self.assertEqual(self.platform.requests(standin.SIGNIN_TICKET), [])
        self.assertEqual(self.platform.requests(standin.SIGNIN_CLIENT_SESSION), [])
        # forget has no page test: any window the permission table lets through may sign out.
        third_start = self.serve_foreign("/cmd/forget", "forget from afar", [call(FORGET)])
        third = self.account.shell([third_start], display=self.display, name="third")
        self.assertEqual([answer(r) for r in self.platform.wait_report("forget from afar", timeout=20)["calls"]],
                         ["true"])
        self.assertEqual(self.account.record(), ["no-record"])
        for shell in (opener, foreign, third):
            shell.stop()

    def test_switched_off_answers(self):
        stored = self.account.store_record("user-5", self.secret("rt-stored-"))
        plan = [
            (call(STATE), '{"signed_in":false}'),
            (call(MINT, {"access": self.secret("at-")}), "false"),
            (call(MINT, {"access": ""}), "false"),  # off comes before the job's own checks
            (call(SHARE, {"ticket": self.secret("tk-")}), "false"),
            (call(FORGET), "false"),
            (call(STATE), '{"signed_in":false}'),
        ]
        self.serve("/cmd/off", "own page off", [c for c, _ in plan])
        foreign_start = self.serve_foreign("/cmd/off-foreign", "foreign page off",
                                           [call(MINT, {"access": "x"}), call(STATE)])
        off = {"VELKA_SHARED_SIGNIN": "0"}
        own = self.account.shell([f"https://{PLATFORM_HOST}/cmd/off"], display=self.display, env=off)
        foreign = self.account.shell([foreign_start], display=self.display, env=off, name="foreign")
        report = self.platform.wait_report("own page off", timeout=20)
        self.assertEqual([answer(r) for r in report["calls"]], [want for _, want in plan])
        report = self.platform.wait_report("foreign page off", timeout=20)
        self.assertEqual([answer(r) for r in report["calls"]], ["error: no", "error: no"])
        self.assertEqual(self.account.entry_equals(stored), "equal")
        self.assertIsNone(self.account.marker())
        self.assertEqual([r.path for r in self.platform.requests() if r.path.startswith("/api/")], [])
        for shell in (own, foreign):
            self.assertEqual(ss.log_lines(shell), [ss.START_OFF])


if __name__ == "__main__":
    harness.main()
