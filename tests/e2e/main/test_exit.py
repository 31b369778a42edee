"""The process ends with 0 when its last window is gone, and not before."""

import time

import harness
from harness import PLATFORM_HOST, E2ETestCase

import main_pages
from main_pages import call


class ExitTest(E2ETestCase):
    def start(self, standin, display, calls=()):
        standin.page("/exit", main_pages.page("exit page", calls), host=PLATFORM_HOST)
        shell = self.start_shell([f"https://{PLATFORM_HOST}/exit"], display=display,
                                 env={"VELKA_SHARED_SIGNIN": "0"})
        standin.wait_report("exit page", timeout=20)
        return shell

    def test_closing_the_only_window_ends_with_zero(self):
        standin = self.start_standin()
        display = self.start_display()
        shell = self.start(standin, display)
        window = main_pages.shell_window(display, shell, "^Inventory$")
        display.close_window(window)
        self.assertEqual(shell.wait(15), 0)

    def test_closing_main_while_another_window_is_open_does_not_end_it(self):
        standin = self.start_standin()
        display = self.start_display()
        standin.page("/other", "<!doctype html><title>other</title>", host=PLATFORM_HOST)
        shell = self.start(standin, display, [
            call("velka_open_window", {"url": f"https://{PLATFORM_HOST}/other", "title": "Other"})])
        main = main_pages.shell_window(display, shell, "^Inventory$")
        other = main_pages.shell_window(display, shell, "^Other$")
        # The new window takes the focus when it is ready; close main only after that.
        harness.wait_until(lambda: display.active_window() == other, 10, what="the other window's focus")
        display.close_window(main)
        harness.wait_until(lambda: main not in display.windows(pid=shell.pid), 10,
                           what="the main window to go")
        time.sleep(1)  # the loop would have ended by now had it been going to
        self.assertTrue(shell.running())
        display.close_window(other)
        self.assertEqual(shell.wait(15), 0)

    def test_an_application_that_cannot_be_built_is_a_fatal_error(self):
        # No display: the window service cannot start, and the process ends abnormally at once.
        shell = self.make_shell([], env={"VELKA_SHARED_SIGNIN": "0", "DISPLAY": None,
                                         "WAYLAND_DISPLAY": None})
        code = shell.run(timeout=20)
        self.assertNotEqual(code, 0)
        self.assertRegex(shell.stderr(), r"(?m)^error while running velka desktop shell: .+")


if __name__ == "__main__":
    harness.main()
