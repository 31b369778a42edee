# e2e-timeout: 90
"""The start-up sign-in while another process holds the device lock for the whole wait: the
shell gives up after 3 s, logs "busy", sends nothing and leaves the entry and the lock alone."""

import os
import sys
import time

import harness
from harness import PANEL_URL, PLATFORM_HOST

import signin_shell as ss


class StartupBusyTest(ss.SigninShellCase):
    def test_busy_after_three_seconds_without_a_request(self):
        platform = self.start_standin()
        display = self.start_display()
        account = self.account(self.start_keyring())
        platform.page("/app/inventory", ss.page("panel"), host=PLATFORM_HOST)
        text = account.store_record("user-1", self.secret("rt-"))
        holder = account.hold_lock(30)
        platform.clear_requests()

        started = time.monotonic()
        shell = account.shell(display=display)
        # While the sign-in waits, the main window may be built but is neither shown nor loaded.
        time.sleep(max(0.0, started + 2.5 - time.monotonic()))
        if not ss.log_lines(shell):
            self.assertEqual(display.windows(pid=shell.pid), [], "no window during the sign-in")
            self.assertEqual(platform.requests(), [], "no load during the sign-in")
        seen = ss.wait_log(shell, ss.own_sign_in("busy"))
        waited = seen - started
        sys.stderr.write(f"figure: busy logged {waited:.2f} s after the shell started\n")
        self.assertGreaterEqual(waited, 3.0)
        report = platform.wait_report("panel", timeout=20)
        self.assertEqual(report["href"], PANEL_URL)
        self.assertEqual([r.path for r in platform.requests() if r.path.startswith("/api/")], [])
        self.assertEqual(ss.log_lines(shell), [ss.own_sign_in("busy")])
        self.assertTrue(holder.running())
        self.assertTrue(os.path.exists(account.lock_path), "the holder's lock stays")
        holder.stop()
        self.assertEqual(account.entry_equals(text), "equal")


if __name__ == "__main__":
    harness.main()
