# e2e-timeout: 240
"""The shell started with one of its standard streams closed, as some launchers and service
managers start programs: nothing it writes may land in a file or socket that took the free
descriptor (the X connection, the bus), so its window still opens and answers and the sign-in
switches still end with their exit code."""

import os

import harness
from harness import PLATFORM_HOST, E2ETestCase

import main_pages
from main_pages import answer, call

STREAMS = (0, 1, 2)
SIGNED_OUT = "shared sign-in: signed out\n"
NO_RECORD = "shared sign-in: signed out (no record)\n"


class ClosedStreamTest(E2ETestCase):
    def test_the_window_opens_and_answers(self):
        standin = self.start_standin()
        display = self.start_display()
        keyring = self.start_keyring("unlocked")
        standin.page("/closed", main_pages.page("closed", [call("velka_app_ready")]),
                     host=PLATFORM_HOST)
        # Shared sign-in on (its start line goes to standard error) and off ("start: off").
        for signin in ("1", "0"):
            for fd in STREAMS:
                with self.subTest(closed=fd, shared_signin=signin):
                    seen = len(standin.reports("closed"))
                    shell = self.start_shell([f"https://{PLATFORM_HOST}/closed"], display=display,
                                             keyring=keyring, closed_streams=(fd,),
                                             env={"VELKA_SHARED_SIGNIN": signin})
                    try:
                        harness.wait_until(lambda: len(standin.reports("closed")) > seen, 30,
                                           what="the page's report")
                        report = standin.reports("closed")[-1]
                        self.assertEqual([answer(c) for c in report["calls"]], ["null"])
                        self.assertTrue(main_pages.shell_window(display, shell, "^Inventory$"))
                        self.assertTrue(shell.running())
                        # The closed number holds the null device, not a socket or file of ours.
                        self.assertEqual(os.readlink(f"/proc/{shell.pid}/fd/{fd}"), "/dev/null")
                    finally:
                        shell.stop()

    def test_the_switches_end_with_their_code(self):
        keyring = self.start_keyring("unlocked")
        for switch, line in (("--velka-signin-state", SIGNED_OUT), ("--velka-signout", NO_RECORD)):
            for fd in STREAMS:
                with self.subTest(switch=switch, closed=fd):
                    shell = self.make_shell([switch], keyring=keyring, closed_streams=(fd,))
                    self.assertEqual(shell.run(timeout=30), 0)
                    self.assertEqual(shell.stdout(), "" if fd == 1 else line)
                    self.assertEqual(shell.stderr(), "")


if __name__ == "__main__":
    harness.main()
