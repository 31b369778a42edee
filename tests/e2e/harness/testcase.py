"""unittest glue: a TestCase that starts harness parts and stops them at the test's end."""

import faulthandler
import os
import shutil
import signal
import sys
import unittest

from . import sandbox
from .display import Display
from .keyring import Keyring
from .recorder import Recorder
from .shell import Shell
from .standin import StandIn


class E2ETestCase(unittest.TestCase):
    """Each start_* helper starts a part and registers its stop as a cleanup (reverse order).
    Subclasses that override setUp or tearDown call super(). When a test fails, a screenshot of every display it started and the output of every shell
    are copied to VELKA_E2E_ARTIFACTS/<test id>/ (CTest sets it to build/e2e-artifacts/<name>)."""

    def setUp(self):
        super().setUp()
        self._displays = []
        self._shells = []

    def tearDown(self):
        # Runs before the cleanups, while the displays still show what went wrong.
        self._keep_artifacts_on_failure()
        super().tearDown()

    def start_standin(self, **kwargs) -> StandIn:
        return self.enterContext(StandIn(**kwargs))

    def start_display(self, **kwargs) -> Display:
        display = self.enterContext(Display(**kwargs))
        self._displays.append(display)
        return display

    def start_keyring(self, mode: str = "unlocked", **kwargs) -> Keyring:
        return self.enterContext(Keyring(mode, **kwargs))

    def make_recorder(self, *names: str) -> Recorder:
        recorder = Recorder()
        for name in names:
            recorder.add(name)
        return recorder

    def make_shell(self, args=(), **kwargs) -> Shell:
        """A Shell that is stopped at the test's end; call start() or run() on it."""
        shell = Shell(args, **kwargs)
        self.addCleanup(shell.stop)
        self._shells.append(shell)
        return shell

    def start_shell(self, args=(), **kwargs) -> Shell:
        return self.make_shell(args, **kwargs).start()

    def artifact_dir(self) -> str:
        """A folder kept after the run (under VELKA_E2E_ARTIFACTS), else one inside the run."""
        root = os.environ.get("VELKA_E2E_ARTIFACTS")
        path = os.path.join(root, self.id()) if root else sandbox.temp_dir("artifacts-")
        os.makedirs(path, exist_ok=True)
        return path

    def _failed(self) -> bool:
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if outcome is None or result is None:
            return False
        return not outcome.success or any(getattr(test, "test_case", test) is self
                                          for test, _ in result.failures + result.errors)

    def _keep_artifacts_on_failure(self):
        if not os.environ.get("VELKA_E2E_ARTIFACTS") or not self._failed():
            return
        path = self.artifact_dir()
        for i, display in enumerate(self._displays):
            if display.xvfb and display.xvfb.running():
                try:
                    display.screenshot(os.path.join(path, f"display{i}.png"))
                except Exception as e:  # a failing screenshot must not hide the test's failure
                    sys.stderr.write(f"no screenshot: {e}\n")
        for i, shell in enumerate(self._shells):
            if shell.proc:
                for src in (shell.proc.stdout_path, shell.proc.stderr_path):
                    shutil.copy(src, os.path.join(path, f"{i}-{os.path.basename(src)}"))
        sys.stderr.write(f"artifacts kept in {path}\n")


def main():
    """Entry point of a test file: checks the sandbox and runs its unittest cases."""
    sandbox.require_sandbox()
    # SIGTERM (the sandbox stopping on a timeout) unwinds like an error, so cleanups and the
    # atexit stop of every started process still run.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    timeout = os.environ.get("VELKA_E2E_TIMEOUT")
    if timeout:
        # Ahead of CTest's kill, so that a hang at least shows where it hung.
        faulthandler.dump_traceback_later(max(5, int(timeout) - 10), exit=True)
    unittest.main(module="__main__", verbosity=2)
