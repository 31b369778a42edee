# e2e-timeout: 120
"""When the signed-out watch exists: the watcher ends once the main window's webview is gone
(another window keeping the process alive), and with the shared sign-in off neither the watcher
nor the focus hook is there."""

import time

import harness
from harness import PLATFORM_HOST

import signin_shell as ss
from signin_shell import call

PERIOD = 1.5


class WatcherLifetimeTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.display = self.start_display()
        self.account = self.account(self.start_keyring())
        self.platform.page("/life/other", ss.page("other"), host=PLATFORM_HOST)

    def start(self, env=None):
        self.platform.reply("/life/start", ss.in_turn(ss.page("start", [
            call("velka_open_window", {"url": f"https://{PLATFORM_HOST}/life/other", "title": "Other"})]),
            ss.page("start again")), host=PLATFORM_HOST)
        shell = self.account.shell([f"https://{PLATFORM_HOST}/life/start"], display=self.display, env=env)
        self.platform.wait_report("start", timeout=20)
        self.platform.wait_report("other", timeout=20)
        return shell

    def test_the_watcher_ends_with_the_main_webview(self):
        shell = self.start()
        self.account.write_marker(int(time.time() * 1000))
        ss.wait_log(shell, ss.SIGNED_OUT_ELSEWHERE, timeout=PERIOD + 2)
        self.platform.wait_report("start again", timeout=20)

        main = ss.shell_window(self.display, shell, "^Inventory$")
        self.display.close_window(main)
        harness.wait_until(lambda: main not in self.display.windows(name="^Inventory$"), 10,
                           what="the main window to go")
        time.sleep(PERIOD + 0.5)  # the watcher's next check finds the webview gone and ends
        self.account.write_marker(self.account.marker() + 1000)
        time.sleep(2 * PERIOD + 0.5)
        self.assertTrue(shell.running(), "the other window keeps the process")
        self.assertEqual(ss.log_lines(shell).count(ss.SIGNED_OUT_ELSEWHERE), 1,
                         "a watcher still running would have logged the new marker before navigating")

    def test_switched_off_there_is_no_watch(self):
        shell = self.start(env={"VELKA_SHARED_SIGNIN": "0"})
        self.account.write_marker(int(time.time() * 1000))
        main = ss.shell_window(self.display, shell, "^Inventory$")
        other = ss.shell_window(self.display, shell, "^Other$")
        harness.wait_until(lambda: self.display.active_window() == other, 10, what="the other window's focus")
        self.display.activate(main)
        time.sleep(2 * PERIOD + 0.5)
        self.assertEqual(ss.log_lines(shell), [ss.START_OFF])
        self.assertEqual(self.platform.reports("start again"), [])


if __name__ == "__main__":
    harness.main()
