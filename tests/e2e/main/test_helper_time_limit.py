# e2e-timeout: 240
"""Helper programs that the main thread waits for and that never end (an odd `reg` on PATH, a
`which` or speech tool stuck on a stale daemon): each is ended at the shell's limit of a few
seconds and counts as failed, so the window still opens and every command is still answered."""

import harness
from harness import PLATFORM_HOST, E2ETestCase
from harness.procs import alive

import main_pages
from main_pages import answer, call

# Far beyond the shell's limit for a helper (3 s), far below the stand-ins' sleep.
REPORT_WAIT = 25
HANG = 120


class HelperTimeLimitTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.standin = self.start_standin()
        self.display = self.start_display()

    def report(self, key, calls, recorder):
        self.standin.page(f"/{key}", main_pages.page(key, calls), host=PLATFORM_HOST)
        self.start_shell([f"https://{PLATFORM_HOST}/{key}"], display=self.display,
                         recorder=recorder, env={"VELKA_SHARED_SIGNIN": "0"})
        harness.wait_until(lambda: self.standin.reports(key), REPORT_WAIT,
                           what="the page's report")
        return self.standin.reports(key)[-1]

    def assert_ended(self, recorder, name):
        calls = recorder.calls(name)
        self.assertTrue(calls)
        for c in calls:
            harness.wait_until(lambda: not alive(c["pid"]), 10, what=f"the end of {name}")

    def test_a_hanging_reg_gives_no_installer_language(self):
        recorder = self.make_recorder()
        recorder.add("reg", stdout="    Installer Language    REG_SZ    1065\n", sleep=HANG)
        report = self.report("reg", [call("velka_app_ready")], recorder)
        self.assertEqual(report["boot_lang"], "")
        self.assertEqual([answer(c) for c in report["calls"]], ["null"])
        self.assert_ended(recorder, "reg")

    def test_a_hanging_speech_probe_is_no_tts_backend(self):
        recorder = self.make_recorder("spd-say")
        recorder.add("which", sleep=HANG)
        report = self.report("which", [call("tts_speak", {"text": "hello"}), call("tts_stop"),
                                       call("velka_app_ready")], recorder)
        self.assertEqual([answer(c) for c in report["calls"]],
                         ["error: no tts backend", "null", "null"])
        self.assertEqual(recorder.calls("spd-say"), [])
        self.assert_ended(recorder, "which")

    def test_a_hanging_speech_stop_is_given_up(self):
        recorder = self.make_recorder()
        recorder.add("spd-say", sleep=HANG)
        report = self.report("stop", [call("tts_speak", {"text": "hello"}), call("tts_stop"),
                                      call("velka_app_ready")], recorder)
        self.assertEqual([answer(c) for c in report["calls"]], ["null", "null", "null"])
        argvs = [c["argv"] for c in recorder.calls("spd-say")]
        # The stop before the speak first (it is waited for); the speaking child is not waited
        # for, so it may record itself after the page's stop has started.
        self.assertEqual(argvs[0], ["-C"])
        self.assertCountEqual(argvs[1:], [["-r", "0", "--", "hello"], ["-C"]])
        stops = [c for c in recorder.calls("spd-say") if c["argv"] == ["-C"]]
        for c in stops:
            harness.wait_until(lambda: not alive(c["pid"]), 10, what="the end of spd-say -C")


if __name__ == "__main__":
    harness.main()
