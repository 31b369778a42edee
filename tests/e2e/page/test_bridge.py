# e2e-timeout: 300
"""The desktop bridge in the real webview: the panel's speech messages reach the speech tool
only from trusted origins, with the bridge's text, rate and language rules, a stop never starts
the probe, a ping is answered only when the tool is there, and two speaks before the probe has
answered speak once."""

import harness

from page_window import PageTestCase, PageWindow, serve_pages, start_address

MAX_WAIT = 30


class BridgeCases:
    def setUp(self):
        super().setUp()
        self.standin = self.start_standin()
        serve_pages(self.standin)
        self.display = self.start_display()

    def open(self, **kwargs) -> PageWindow:
        return PageWindow(self, self.KIND, start_address("bridge"), display=self.display,
                          **kwargs).start()

    def test_speech_with_the_tool(self):
        window = self.open()
        self.assertEqual(self.standin.wait_report("start", MAX_WAIT),
                         {"desktop": True, "installed": True})
        self.assertIs(self.standin.wait_report("pong", MAX_WAIT), True)
        self.assertEqual(self.standin.wait_report("done", MAX_WAIT), {"lastPong": True})
        window.recorder.settle()

        spoken = [
            # Of the two speaks sent before the probe answered, only the first.
            ["-r", "100", "-l", "fa", "--", "first"],
            # Cut to 400, then trimmed; a rate above 2 is the normal rate.
            ["-r", "0", "-l", "fa", "--", "a" * 397],
            # A rate that is no number is the normal rate; the language part only.
            ["-r", "0", "-l", "en", "--", "س" * 400],
            ["-r", "-50", "-l", "", "--", "rate-half"],
            # Rate 0 is the normal rate, not the slowest.
            ["-r", "0", "-l", "fa", "--", "rate-zero"],
        ]
        speech = window.speech()
        # A stop before each speak and the stop sent after the probe; the stop sent before any
        # probe reached nothing.
        self.assertEqual(speech.count(["-C"]), len(spoken) + 1, speech)
        self.assertCountEqual([argv for argv in speech if argv != ["-C"]], spoken)
        # Frames of foreign.test and evil.test were not heard; play.velka.test was answered at
        # its own origin.
        self.assertEqual(self.standin.reports("frame-pong"),
                         [{"host": harness.SECOND_HOST, "origin": harness.PLATFORM_ORIGIN}])

        if self.KIND == "probe":
            self.assertEqual(window.calls(), [
                ("tts_available", {}),
                ("tts_speak", {"text": "first", "lang": "fa-IR", "rate": 2}),
                ("tts_speak", {"text": "a" * 397, "lang": "fa-IR", "rate": 1}),
                ("tts_speak", {"text": "س" * 400, "lang": "en_US", "rate": 1}),
                ("tts_speak", {"text": "rate-half", "lang": "", "rate": 0.5}),
                ("tts_speak", {"text": "rate-zero", "lang": "fa-IR", "rate": 1}),
                ("tts_stop", {}),
            ])

    def test_without_the_tool_nothing_answers(self):
        window = self.open(speech_tool=False)
        self.assertIs(self.standin.wait_report("start", MAX_WAIT)["desktop"], True)
        self.assertIs(self.standin.wait_report("pong", MAX_WAIT), False)
        self.assertEqual(self.standin.wait_report("done", MAX_WAIT), {"lastPong": False})
        self.assertEqual(window.speech(), [])
        self.assertEqual(self.standin.reports("frame-pong"), [])
        if self.KIND == "probe":
            # Probed once, by the first speak; nothing else reached the native side.
            self.assertEqual(window.calls(), [("tts_available", {})])


class BridgeInTheProbe(BridgeCases, PageTestCase):
    KIND = "probe"


class BridgeInTheShell(BridgeCases, PageTestCase):
    KIND = "shell"


if __name__ == "__main__":
    harness.main()
