# e2e-timeout: 150
"""Each way the start-up sign-in falls back to the page's own sign-in, as the real shell logs it:
the window then opens at the start address, and the stored entry is left, deleted or replaced
exactly as the reason says."""

import os
import time

import harness
from harness import PANEL_URL, PLATFORM_HOST, standin
from harness.standin import Reply, json_reply

import signin_shell as ss


class StartupFallbackTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.display = self.start_display()
        self.keyring = self.start_keyring()
        self.account = self.account(self.keyring)
        self.platform.page("/app/inventory", ss.page("panel"), host=PLATFORM_HOST)

    def start(self, word: str, env=None):
        """Starts a shell, waits for its start-up line, then for the page at the start address."""
        before = len(self.platform.reports("panel"))
        started = time.monotonic()
        shell = self.account.shell(display=self.display, env=env)
        seen = ss.wait_log(shell, ss.own_sign_in(word) if word != "off" else ss.START_OFF)
        harness.wait_until(lambda: len(self.platform.reports("panel")) > before, 20, what="the panel page")
        self.assertEqual(self.platform.reports("panel")[-1]["href"], PANEL_URL)
        self.assertEqual(len(ss.log_lines(shell)), 1, ss.log_lines(shell))
        self.assertEqual(self.platform.requests(standin.SIGNIN_SESSION), [])
        shell.stop()
        return seen - started

    def test_off(self):
        self.account.store_record("user-1", self.secret("rt-"))
        self.start("off", env={"VELKA_SHARED_SIGNIN": " 0\n"})
        self.assertEqual(self.platform.requests(standin.SIGNIN_REFRESH), [])
        self.assertFalse(os.path.exists(self.account.signin_dir), "no lock file was ever made")

    def test_no_record(self):
        self.start("no-record")
        # A stored text that is no valid record counts as none and is left alone.
        self.assertEqual(self.account.tool("vault-write", '{"v":2}'), "ok")
        self.start("no-record")
        self.assertEqual(self.account.entry_equals('{"v":2}'), "equal")
        self.assertEqual(self.platform.requests(standin.SIGNIN_REFRESH), [])
        self.assertFalse(os.path.exists(self.account.lock_path), "the lock is released")

    def test_refused_deletes_the_entry_and_the_next_start_has_no_record(self):
        for status in (401, 403):
            with self.subTest(status=status):
                self.account.store_record("user-1", self.secret("rt-"))
                self.platform.queue(standin.SIGNIN_REFRESH, json_reply({}, status=status))
                self.start("refused")
                self.assertEqual(self.account.record(), ["no-record"])
                self.start("no-record")
        self.assertEqual(self.platform.requests(standin.SIGNIN_TICKET), [])

    def test_offline_leaves_the_entry(self):
        text = self.account.store_record("user-1", self.secret("rt-"))
        cases = [json_reply({}, status=500), Reply(drop=True),
                 Reply(body=b"{", content_type="application/json"),
                 json_reply({"token": "x"}), json_reply({"token": 1, "refreshToken": "r" * 20})]
        for reply in cases:
            with self.subTest(reply=reply):
                self.platform.queue(standin.SIGNIN_REFRESH, reply)
                self.start("offline")
                self.assertEqual(self.account.entry_equals(text), "equal")
        # The platform out of reach altogether.
        self.platform.stop()
        try:
            shell = self.account.shell(display=self.display)
            ss.wait_log(shell, ss.own_sign_in("offline"))
            shell.stop()
        finally:
            self.platform.start()
        self.assertEqual(self.account.entry_equals(text), "equal")
        self.assertEqual(self.platform.requests(standin.SIGNIN_TICKET), [])

    def test_offline_at_the_ticket_keeps_the_rotated_entry(self):
        self.account.store_record("user-1", self.secret("rt-"))
        rotating = ss.RotatingRefresh(self)
        self.platform.reply(standin.SIGNIN_REFRESH, rotating)
        self.platform.queue(standin.SIGNIN_TICKET, json_reply({}, status=503))
        self.start("offline")
        self.assertEqual(self.account.record(rotating.calls[0]["issued"])[3], "token=same")

    def test_no_vault_for_a_short_refresh_token_keeps_the_old_entry(self):
        text = self.account.store_record("user-1", self.secret("rt-"))
        for token in ("short", "x" * 15, "bad token with spaces"):
            with self.subTest(token=token):
                self.platform.queue(standin.SIGNIN_REFRESH, json_reply({"token": "a", "refreshToken": token}))
                self.start("no-vault")
                self.assertEqual(self.account.entry_equals(text), "equal")
        self.assertEqual(self.platform.requests(standin.SIGNIN_TICKET), [])

    def test_no_vault_when_the_store_is_locked(self):
        self.account.store_record("user-1", self.secret("rt-"))
        self.keyring.lock()
        self.start("no-vault")
        self.assertEqual(self.platform.requests(standin.SIGNIN_REFRESH), [])


if __name__ == "__main__":
    harness.main()
