# e2e-timeout: 120
"""A sign-out made elsewhere while the shell runs: the watcher notices the risen marker within its
1.5 s period, and the focus hook notices it at once when the main window gains focus; either way
the shell clears its browsing data and loads the start address again."""

import sys
import time

import harness
from harness import PLATFORM_HOST, standin
from harness.standin import json_reply

import signin_shell as ss
from signin_shell import call

PERIOD = 1.5


class SignedOutWatcherTest(ss.SigninShellCase):
    def test_sign_out_by_another_process_then_on_focus_gain(self):
        platform = self.start_standin()
        display = self.start_display()
        account = self.account(self.start_keyring())
        refresh = self.secret("rt-stored-")
        account.store_record("user-4", refresh)
        platform.reply(standin.SIGNIN_REFRESH, json_reply({}, status=500))  # stay at the start address
        start = f"https://{PLATFORM_HOST}/w/start"
        platform.reply("/w/start", ss.in_turn(ss.page("start", plant=True), ss.page("start again", [
            call("velka_open_window", {"url": f"https://{PLATFORM_HOST}/w/other", "title": "Other"})]),
            ss.page("start again")), host=PLATFORM_HOST)
        platform.page("/w/other", ss.page("other"), host=PLATFORM_HOST)
        shell = account.shell([start], display=display)
        report = platform.wait_report("start", timeout=20)
        self.assertIn("page_cookie=planted", report["planted"]["cookie"])

        # Another shell binary of the same user signs out everywhere.
        signout = account.shell(["--velka-signout"], name="signout")
        self.assertEqual(signout.wait(20), 0)
        signed_out = time.monotonic()
        self.assertEqual(signout.stdout(), "shared sign-in: signed out (record removed)\n")
        self.assertEqual(platform.requests(standin.SIGNIN_LOGOUT)[0].json()["refreshToken"], refresh)
        tick = ss.wait_log(shell, ss.SIGNED_OUT_ELSEWHERE, timeout=10)
        sys.stderr.write(f"figure: the watcher acted {tick - signed_out:.2f} s after the sign-out ended\n")
        self.assertLess(tick - signed_out, PERIOD + 1.0)
        again = platform.wait_report("start again", timeout=20)
        self.assertEqual(again["href"], start)
        self.assertEqual((again["cookie"], again["storage"]), ("", "{}"))
        self.assertIsNone(platform.requests("/w/start")[-1].header("Cookie"))

        # Focus gain: the main window loses focus to another, the marker rises just after a
        # watcher check, and the main window gets focus back well before the next one.
        main = ss.shell_window(display, shell, "^Inventory$")
        other = ss.shell_window(display, shell, "^Other$")
        harness.wait_until(lambda: display.active_window() == other, 10, what="the other window's focus")
        reports_before = len(platform.reports("start again"))
        next_tick = tick + PERIOD * (int((time.monotonic() - tick) / PERIOD) + 1)
        time.sleep(max(0.0, next_tick + 0.2 - time.monotonic()))
        account.write_marker(account.marker() + 1000)
        activated = time.monotonic()
        display.activate(main)
        seen = ss.wait_log_count(shell, ss.SIGNED_OUT_ELSEWHERE, 2, timeout=10)
        sys.stderr.write(f"figure: the focus hook acted {seen - activated:.3f} s after the window was activated "
                         f"({seen - next_tick:.3f} s after the last watcher check)\n")
        self.assertLess(seen, next_tick + PERIOD - 0.15, "before the watcher's next check")
        harness.wait_until(lambda: len(platform.reports("start again")) > reports_before, 20,
                           what="the start address again")

    def test_a_sign_out_before_the_start_is_not_news(self):
        platform = self.start_standin()
        display = self.start_display()
        account = self.account(self.start_keyring())
        account.write_marker(int(time.time() * 1000))
        platform.reply("/w/late", ss.in_turn(ss.page("late"), ss.page("late again")), host=PLATFORM_HOST)
        shell = account.shell([f"https://{PLATFORM_HOST}/w/late"], display=display)
        platform.wait_report("late", timeout=20)
        time.sleep(2 * PERIOD + 0.3)
        self.assertEqual(ss.log_lines(shell), [ss.own_sign_in("no-record")])
        # The watcher is there all the same: a later sign-out is news.
        account.write_marker(account.marker() + 1)
        ss.wait_log(shell, ss.SIGNED_OUT_ELSEWHERE, timeout=PERIOD + 2)
        platform.wait_report("late again", timeout=20)


if __name__ == "__main__":
    harness.main()
