# e2e-timeout: 150
"""Two shells of one user started at the same moment over one stored record, against a platform
that rotates the refresh token at every refresh: the device lock keeps their refreshes apart, so
each refresh carries the token that the one before stored, a shell kept waiting past 3 s gives up
with "busy" and sends nothing, and the record left behind is valid and holds the last token."""

import os
import sys
import time

import harness
from harness import PLATFORM_HOST, standin
from harness.standin import json_reply

import signin_shell as ss


class ConcurrentStartTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.display = self.start_display()
        self.account = self.account(self.start_keyring())
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({"ticket": self.secret("tk-")}))
        self.platform.page("/app/inventory", ss.page("panel"), host=PLATFORM_HOST)

    def race(self, hold: float):
        """Starts two shells at once over a fresh record; (rotating refresh, [(shell, line,
        seconds to the line)], the stored token)."""
        stored = self.secret("rt-stored-")
        self.account.store_record("user-8", stored)
        refresh = ss.RotatingRefresh(self, hold=hold)
        self.platform.reply(standin.SIGNIN_REFRESH, refresh)
        self.platform.clear_requests()
        pages_before = len(self.platform.reports("panel"))
        shells = [self.account.shell(display=self.display, name=f"shell{i}", start=False) for i in (1, 2)]
        started = time.monotonic()
        for shell in shells:
            shell.start()
        seen = {}

        def both_logged():
            for shell in shells:
                lines = ss.log_lines(shell)
                if lines and shell.name not in seen:
                    seen[shell.name] = (shell, lines[0], time.monotonic() - started)
            return len(seen) == len(shells)

        harness.wait_until(both_logged, 30, interval=0.01, what="both start lines")
        outcomes = [seen[shell.name] for shell in shells]
        harness.wait_until(lambda: len(self.platform.reports("panel")) >= pages_before + 2, 30,
                           what="both panel pages")
        for shell in shells:
            self.assertEqual(len(ss.log_lines(shell)), 1)
            shell.stop()
        self.assertFalse(os.path.exists(self.account.lock_path), "the lock is released")
        return refresh, outcomes, stored

    def assert_chain(self, refresh, stored: str):
        """Each refresh carried the token the one before it stored; the record holds the last."""
        received = [c["received"] for c in refresh.calls]
        self.assertEqual(received, [stored] + [c["issued"] for c in refresh.calls[:-1]])
        for earlier, later in zip(refresh.calls, refresh.calls[1:]):
            self.assertGreaterEqual(later["arrived"], earlier["answered"], "refreshes never overlap")
        record = self.account.record(refresh.calls[-1]["issued"])
        self.assertEqual((record[0], record[1], record[3]), ("record", "user-8", "token=same"))

    def test_a_platform_that_answers_at_once(self):
        for hold in (0.0, 0.0, 0.0, 1.0):
            with self.subTest(hold=hold):
                refresh, outcomes, stored = self.race(hold)
                lines = sorted(line for _, line, _ in outcomes)
                self.assertEqual(lines, [ss.START_HAND_OFF] * 2)
                self.assertEqual(len(refresh.calls), 2)
                self.assert_chain(refresh, stored)
                self.assertEqual(len(self.platform.requests(standin.SIGNIN_TICKET)), 2)
                gap = refresh.calls[1]["arrived"] - refresh.calls[0]["arrived"]
                sys.stderr.write(f"figure: hold {hold:.1f} s: both handed off after "
                                 f"{', '.join(f'{s:.2f}' for _, _, s in outcomes)} s; the second refresh "
                                 f"came {gap:.3f} s after the first\n")

    def test_a_platform_that_holds_its_reply(self):
        refresh, outcomes, stored = self.race(4.0)
        by_line = {line: seconds for _, line, seconds in outcomes}
        self.assertEqual(set(by_line), {ss.START_HAND_OFF, ss.own_sign_in("busy")})
        self.assertGreaterEqual(by_line[ss.own_sign_in("busy")], 3.0)
        self.assertGreaterEqual(by_line[ss.START_HAND_OFF], 4.0)
        self.assertEqual(len(refresh.calls), 1, "the busy shell sent no refresh")
        self.assertEqual(len(self.platform.requests(standin.SIGNIN_TICKET)), 1)
        self.assert_chain(refresh, stored)
        sys.stderr.write(f"figure: hold 4.0 s: busy after {by_line[ss.own_sign_in('busy')]:.2f} s, "
                         f"hand-off after {by_line[ss.START_HAND_OFF]:.2f} s\n")


if __name__ == "__main__":
    harness.main()
