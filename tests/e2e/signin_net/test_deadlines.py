# e2e-timeout: 120
"""The sign-in client's time limits, against the stand-in over real TLS: 8 s until the reply's
head, a fresh 8 s for a 2xx body from when its reading starts, 4 s to connect (TLS handshake
included), and a logout that waits for the head only. The slow cases run at once, so the whole
file takes about as long as its slowest case (some 15 s)."""

import harness
from harness import Reply, json_reply, redirect_reply
from signin_net.probe import SilentListener, run_probes_concurrently

TOKENS = {"token": "acc-1", "refreshToken": "ref-1"}
SILENT_PORT = 9444


class Deadlines(harness.E2ETestCase):
    def test_head_body_and_connect_deadlines(self):
        standin = self.start_standin()
        # Each case is told apart by the refresh token its probe sends.
        replies = {
            "late-head-slow-body": json_reply(TOKENS, delay=7.0, trickle=7.0),
            "never-answers": Reply(hang=True),
            "body-past-its-deadline": json_reply(TOKENS, trickle=11.0),
            "handshake-never-ends": redirect_reply(
                f"https://{harness.PLATFORM_HOST}:{SILENT_PORT}/stalled", status=307),
            "body-never-comes": json_reply({"ok": True}, hang_body=True),
        }

        def by_token(request):
            token = request.json()["refreshToken"]
            return replies.get(token, Reply(status=400))

        standin.reply(harness.SIGNIN_REFRESH, by_token)
        standin.reply(harness.SIGNIN_LOGOUT, by_token)

        calls = {name: ("refresh", name) for name in replies if name != "body-never-comes"}
        calls["logout-never-answered"] = ("logout", "never-answers")
        calls["logout-body-never-comes"] = ("logout", "body-never-comes")

        with SilentListener(SILENT_PORT) as silent:
            outcomes = run_probes_concurrently(calls, timeout=40)
            self.assertGreaterEqual(silent.accepted, 1)

        expected = {
            # (outcome, least seconds, most seconds)
            "late-head-slow-body": ("ok", 13.5, 17.5),
            "never-answers": ("unavailable", 7.5, 10.5),
            "body-past-its-deadline": ("bad-reply", 7.5, 10.5),
            "handshake-never-ends": ("unavailable", 3.5, 6.5),
            "logout-never-answered": ("ok", 7.5, 10.5),
            "logout-body-never-comes": ("ok", 0.0, 3.0),
        }
        for name, (result, least, most) in expected.items():
            with self.subTest(case=name):
                outcome = outcomes[name]
                self.assertEqual(outcome.stderr, "", outcome)
                self.assertEqual("ok" if outcome.ok else outcome.error, result, outcome)
                elapsed = outcome.result["elapsed_ms"] / 1000
                self.assertGreaterEqual(elapsed, least, outcome)
                self.assertLessEqual(elapsed, most, outcome)
        self.assertEqual(outcomes["late-head-slow-body"].value, {"token": "acc-1", "refresh_token": "ref-1"})


if __name__ == "__main__":
    harness.main()
