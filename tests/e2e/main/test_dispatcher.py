"""What the dispatcher answers the panel page in the main window: unknown and near-miss names,
the granted names that nothing serves, and missing or ill-typed arguments, in the framework's
exact texts."""

import harness
from harness import PLATFORM_HOST, E2ETestCase

import main_pages
from main_pages import answer, bytes_call, call, not_allowed, not_found

OPEN_APP = "velka_open_app_window"


def invalid(key, command, cause):
    return f"error: invalid args `{key}` for command `{command}`: {cause}"


# (call, answer)
CASES = [
    # Names in no manifest: the permission table refuses them before any handler.
    (call("velka_gate_opn"), not_allowed("velka_gate_opn")),
    (call("VELKA_APP_READY"), not_allowed("VELKA_APP_READY")),
    (call("velka_app_ready "), not_allowed("velka_app_ready ")),
    (call("velka_app_read"), not_allowed("velka_app_read")),
    (call("velka_"), not_allowed("velka_")),
    # Granted, but the shell serves no such command.
    (call("lumo_devtools"), not_found("lumo_devtools")),
    (call("lumo_private_window"), not_found("lumo_private_window")),
    (call("lumo_set_options"), not_found("lumo_set_options")),
    # Arguments.
    (call(OPEN_APP), invalid("url", OPEN_APP, f"command {OPEN_APP} missing required key url")),
    (call(OPEN_APP, {"url": 5}), invalid("url", OPEN_APP, "invalid type: integer `5`, expected a string")),
    (call(OPEN_APP, {"url": None}), invalid("url", OPEN_APP, "invalid type: null, expected a string")),
    (call(OPEN_APP, {"url": ["x"]}), invalid("url", OPEN_APP, "invalid type: sequence, expected a string")),
    (bytes_call(OPEN_APP), invalid("url", OPEN_APP, f"command {OPEN_APP} expected a value for key url "
                                                    "but the IPC call used a bytes payload")),
    (call("tts_speak", {"rate": 1}), invalid("text", "tts_speak", "command tts_speak missing required key text")),
    (call("tts_speak", {"text": "x", "rate": "1"}),
     invalid("rate", "tts_speak", 'invalid type: string "1", expected f64')),
    (call("tts_speak", {"text": "x", "lang": 7}), invalid("lang", "tts_speak", "invalid type: integer `7`, expected a string")),
    (call("velka_update_begin", {"filename": "setup.exe", "total": -1}),
     invalid("total", "velka_update_begin", "invalid type: integer `-1`, expected u64")),
    (call("velka_update_begin", {"filename": "setup.exe", "total": 2.5}),
     invalid("total", "velka_update_begin", "invalid type: floating point `2.5`, expected u64")),
    (call("velka_update_begin", {"total": 1}),
     invalid("filename", "velka_update_begin", "command velka_update_begin missing required key filename")),
    (call("velka_update_chunk", {}),
     invalid("data", "velka_update_chunk", "command velka_update_chunk missing required key data")),
    # Commands without arguments take whatever object they get.
    (call("velka_app_ready", {"extra": True}), "null"),
]


class DispatcherTest(E2ETestCase):
    def test_names_and_argument_texts(self):
        standin = self.start_standin()
        display = self.start_display()
        standin.page("/dispatch", main_pages.page("dispatch", [c for c, _ in CASES]), host=PLATFORM_HOST)
        self.start_shell([f"https://{PLATFORM_HOST}/dispatch"], display=display,
                         env={"VELKA_SHARED_SIGNIN": "0"})
        report = standin.wait_report("dispatch", timeout=20)
        self.assertEqual(len(report["calls"]), len(CASES))
        for (step, want), got in zip(CASES, report["calls"]):
            with self.subTest(step=step):
                self.assertEqual(answer(got), want)


if __name__ == "__main__":
    harness.main()
