# e2e-timeout: 240
"""The device lock between real processes of one user: a holder kept busy by slow platform
replies past the 20 s rule keeps its lock (it renews the file) so that a sign-out started then
waits and fails "busy" instead of being undone by the holder's late write; a holder whose lock
was replaced meanwhile changes nothing and ends "busy"; and a stale lock that cannot be deleted
counts as held, so neither the sign-out switch nor the start-up sign-in spins on it."""

import os
import sys
import time

import harness
from harness import PLATFORM_HOST, standin
from harness.standin import json_reply

import signin_shell as ss
from signin_shell import answer, call

MINT = "velka_signin_mint"
SIGNOUT_BUSY = "shared sign-in: sign-out failed (busy)"
PEER_LOCK = "999999\n"


def file_age(path: str) -> float:
    return time.time() - os.stat(path).st_mtime


class LockHolderTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.account = self.account(self.start_keyring())
        self.platform.page("/app/inventory", ss.page("panel"), host=PLATFORM_HOST)

    def wait_lock(self, timeout: float = 30.0) -> float:
        """Waits until some process holds the account's lock; the time.monotonic() it was seen."""
        harness.wait_until(lambda: os.path.exists(self.account.lock_path), timeout, interval=0.01,
                           what="the device lock file")
        return time.monotonic()

    def replace_lock(self):
        """What a peer that broke the lock and took it anew leaves: another file, its own id."""
        os.remove(self.account.lock_path)
        with open(self.account.lock_path, "w", encoding="utf-8") as f:
            f.write(PEER_LOCK)

    def sign_out(self, timeout: float = 20.0):
        """Runs `velka-inventory --velka-signout` to its end: (exit code, stderr, seconds)."""
        run = self.account.shell(["--velka-signout"], name="signout", start=False)
        started = time.monotonic()
        code = run.run(timeout)
        return code, run.stderr(), time.monotonic() - started

    def mint_page(self):
        access = self.secret("at-page-")
        self.platform.reply("/cmd", ss.in_turn(ss.page("mint", [call(MINT, {"access": access})]),
                                               ss.page("mint again")))
        return [f"https://{PLATFORM_HOST}/cmd"]

    def test_holder_past_twenty_seconds_keeps_its_lock(self):
        # Two slow requests within their limits (8 s for the head, 8 s for the body) keep the mint
        # in the lock for about 26 s.
        self.platform.reply(standin.SIGNIN_TICKET, json_reply(
            {"ticket": self.secret("tk-")}, delay=6.5, trickle=6.5))
        self.platform.reply(standin.SIGNIN_CLIENT_SESSION, json_reply(
            {"user": {"id": "user-5"}, "token": self.secret("sat-"),
             "refreshToken": self.secret("rt-session-")}, delay=6.5, trickle=6.5))
        shell = self.account.shell(self.mint_page(), display=self.start_display())
        # The start-up sign-in takes the lock too; the mint's is the one after it.
        ss.wait_log(shell, ss.own_sign_in("no-record"))
        taken = self.wait_lock()
        with open(self.account.lock_path, encoding="utf-8") as f:
            holder = f.read()

        time.sleep(max(0.0, taken + 20.8 - time.monotonic()))
        age = file_age(self.account.lock_path)
        sys.stderr.write(f"figure: the lock's file is {age:.2f} s old 20.8 s after it was taken\n")
        code, err, seconds = self.sign_out()
        self.assertEqual(code, 2, err)
        self.assertIn(SIGNOUT_BUSY, err.splitlines())
        self.assertGreaterEqual(seconds, 3.0, "the sign-out waited for the lock")
        self.assertIsNone(self.account.marker(), "the sign-out changed nothing")
        self.assertLess(age, 10.0, "the holder renews its lock")

        report = self.platform.wait_report("mint", timeout=30)
        self.assertEqual([answer(r) for r in report["calls"]], ["true"])
        self.assertEqual(self.account.record()[:2], ["record", "user-5"])
        self.assertIn(ss.LOG + "mint: shared record written", ss.log_lines(shell))
        self.assertEqual(holder, f"{shell.pid}\n", "the shell itself held the lock")
        self.assertFalse(os.path.exists(self.account.lock_path), "the holder released its lock")

    # A holder whose lock was replaced while it waited for the platform: each of the three kinds
    # of holder ends "busy", leaves the record as it was and the peer's lock in place.

    def assert_peer_lock_stays(self):
        with open(self.account.lock_path, encoding="utf-8") as f:
            self.assertEqual(f.read(), PEER_LOCK, "the holder's release spares the peer's lock")

    def test_replaced_lock_mint_writes_nothing(self):
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({"ticket": self.secret("tk-")}, delay=3))
        self.platform.reply(standin.SIGNIN_CLIENT_SESSION, json_reply(
            {"user": {"id": "user-5"}, "token": self.secret("sat-"),
             "refreshToken": self.secret("rt-session-")}))
        shell = self.account.shell(self.mint_page(), display=self.start_display())
        ss.wait_log(shell, ss.own_sign_in("no-record"))
        self.wait_lock()
        self.replace_lock()
        report = self.platform.wait_report("mint", timeout=20)
        self.assertEqual([answer(r) for r in report["calls"]], ["error: busy"])
        self.assertEqual(self.account.record(), ["no-record"], "nothing was written")
        self.assertEqual(ss.log_lines(shell), [ss.own_sign_in("no-record"), ss.LOG + "mint: busy"])
        self.assert_peer_lock_stays()

    def test_replaced_lock_start_up_writes_nothing(self):
        text = self.account.store_record("user-7", self.secret("rt-stored-"))
        self.platform.reply(standin.SIGNIN_REFRESH, json_reply(
            {"token": self.secret("at-rot-"), "refreshToken": self.secret("rt-rot-")}, delay=3))
        self.assertFalse(os.path.exists(self.account.lock_path))
        shell = self.account.shell(display=self.start_display())
        self.wait_lock()
        self.replace_lock()
        ss.wait_log(shell, ss.own_sign_in("busy"))
        self.assertEqual(self.platform.wait_report("panel", timeout=20)["href"], harness.PANEL_URL)
        self.assertEqual(len(self.platform.requests(standin.SIGNIN_REFRESH)), 1, "the holder did refresh")
        self.assertEqual(self.account.entry_equals(text), "equal", "the rotated record was not written")
        self.assertEqual(self.platform.requests(standin.SIGNIN_TICKET), [])
        self.assert_peer_lock_stays()

    def test_replaced_lock_sign_out_removes_nothing(self):
        text = self.account.store_record("user-7", self.secret("rt-stored-"))
        self.platform.reply(standin.SIGNIN_LOGOUT, json_reply({"ok": True}, delay=3))
        self.assertFalse(os.path.exists(self.account.lock_path))
        run = self.account.shell(["--velka-signout"], name="signout")
        self.wait_lock()
        self.replace_lock()
        self.assertEqual(run.wait(20), 2, run.stderr())
        self.assertIn(SIGNOUT_BUSY, run.stderr().splitlines())
        self.assertEqual(self.account.entry_equals(text), "equal", "the record was not removed")
        self.assertIsNone(self.account.marker(), "no sign-out marker")
        self.assert_peer_lock_stays()

    def test_undeletable_stale_lock_counts_as_held(self):
        # A directory in the lock's place, old enough to be stale, that no deletion removes.
        os.makedirs(os.path.join(self.account.lock_path, "inside"))
        old = time.time() - 60
        os.utime(self.account.lock_path, (old, old))

        code, err, seconds = self.sign_out()
        sys.stderr.write(f"figure: the sign-out ended after {seconds:.2f} s\n")
        self.assertEqual(code, 2, err)
        self.assertIn(SIGNOUT_BUSY, err.splitlines())
        self.assertGreaterEqual(seconds, 3.0)
        self.assertIsNone(self.account.marker())

        display = self.start_display()
        shell = self.account.shell(display=display)
        ss.wait_log(shell, ss.own_sign_in("busy"))
        self.assertEqual(self.platform.wait_report("panel", timeout=20)["href"], harness.PANEL_URL)
        display.wait_window(pid=shell.pid)
        self.assertTrue(os.path.isdir(self.account.lock_path))


if __name__ == "__main__":
    harness.main()
