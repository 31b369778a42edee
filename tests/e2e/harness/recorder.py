"""Recording stand-ins for external programs (spd-say, xdg-open, ...).

Each stand-in is an executable in bin/ that appends {"name", "argv", "pid", "time"} as one JSON
line to calls.jsonl, writes the scripted output and exits with the scripted code. Put bin/ first
on PATH (Shell does) and `which` finds them like the real programs."""

import json
import os
import time

from . import sandbox
from .procs import wait_until

_SCRIPT = """#!/usr/bin/python3
import json, os, sys, time
with open({log!r}, "a", encoding="utf-8") as f:
    f.write(json.dumps({{"name": {name!r}, "argv": sys.argv[1:], "pid": os.getpid(),
                        "time": time.time()}}) + "\\n")
sys.stdout.write({stdout!r})
sys.stdout.flush()
time.sleep({sleep!r})
sys.exit({exit_code!r})
"""


class Recorder:
    def __init__(self, directory: str = None):
        self.dir = directory or sandbox.temp_dir("recorder-")
        self.bin = os.path.join(self.dir, "bin")
        self.log = os.path.join(self.dir, "calls.jsonl")
        os.makedirs(self.bin, exist_ok=True)
        open(self.log, "a", encoding="utf-8").close()

    def add(self, name: str, exit_code: int = 0, stdout: str = "", sleep: float = 0.0) -> str:
        """Installs (or replaces) the stand-in for the program name; its path."""
        path = os.path.join(self.bin, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(_SCRIPT.format(log=self.log, name=name, stdout=stdout, sleep=float(sleep),
                                   exit_code=int(exit_code)))
        os.chmod(path, 0o755)
        return path

    def remove(self, name: str):
        path = os.path.join(self.bin, name)
        if os.path.exists(path):
            os.remove(path)

    def calls(self, name: str = None) -> list:
        """Recorded calls, oldest first: dicts with name, argv (without the program), pid, time."""
        with open(self.log, encoding="utf-8") as f:
            calls = [json.loads(line) for line in f if line.strip()]
        return [c for c in calls if name is None or c["name"] == name]

    def wait_calls(self, name: str, count: int = 1, timeout: float = 10.0) -> list:
        def enough():
            found = self.calls(name)
            return found if len(found) >= count else None

        return wait_until(enough, timeout, what=f"{count} call(s) of {name}")

    def clear(self):
        open(self.log, "w", encoding="utf-8").close()

    def path_env(self, rest: str = None) -> str:
        """A PATH value with the stand-ins first."""
        return self.bin + os.pathsep + (rest if rest is not None else os.environ.get("PATH", "/usr/bin:/bin"))

    def settle(self, quiet: float = 0.5, timeout: float = 10.0):
        """Waits until no new call has been recorded for quiet seconds (to assert an absence)."""
        deadline = time.monotonic() + timeout
        last = len(self.calls())
        while time.monotonic() < deadline:
            time.sleep(quiet)
            now = len(self.calls())
            if now == last:
                return
            last = now
