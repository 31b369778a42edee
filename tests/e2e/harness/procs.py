"""Child processes that a test starts and always stops again, by their ids."""

import atexit
import os
import re
import signal
import subprocess
import time

from . import sandbox

# Every Proc not yet stopped, so that a test that dies half-way still stops what it started.
_live = []


def wait_until(predicate, timeout: float, interval: float = 0.05, what: str = "condition"):
    """Polls predicate until it returns a true value, which it returns; TimeoutError after timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def children_of(pid: int) -> list:
    """Ids of the direct children of pid, read from /proc."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="utf-8", errors="replace") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[1]) == pid:
            found.append(int(entry))
    return found


def descendants_of(pid: int) -> list:
    """Ids of every process below pid, parents before their children."""
    result, todo = [], [pid]
    while todo:
        for child in children_of(todo.pop()):
            result.append(child)
            todo.append(child)
    return result


def alive(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat", encoding="utf-8", errors="replace") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def kill_pids(pids, timeout: float = 3.0) -> None:
    """SIGTERM each pid, then SIGKILL those still there after timeout."""
    for pid in pids:
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    try:
        wait_until(lambda: not any(alive(p) for p in pids), timeout, what="processes to end")
    except TimeoutError:
        for pid in pids:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass


class Proc:
    """A started program with its output in files under log_dir (name.out, name.err).

    stop() ends it and everything it started (found through /proc before it is signalled):
    SIGTERM, then SIGKILL after the grace time."""

    def __init__(self, argv, *, name=None, env=None, cwd=None, stdin=subprocess.DEVNULL,
                 pass_fds=(), log_dir=None):
        self.argv = [str(a) for a in argv]
        self.name = name or os.path.basename(self.argv[0])
        self.log_dir = log_dir or sandbox.temp_dir(f"{self.name}-")
        self.stdout_path = os.path.join(self.log_dir, f"{self.name}.out")
        self.stderr_path = os.path.join(self.log_dir, f"{self.name}.err")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.popen = subprocess.Popen(self.argv, env=env, cwd=cwd, stdin=stdin, stdout=out,
                                          stderr=err, pass_fds=pass_fds, start_new_session=True)
        self.pid = self.popen.pid
        _live.append(self)

    def running(self) -> bool:
        return self.popen.poll() is None

    @property
    def returncode(self):
        return self.popen.poll()

    def wait(self, timeout: float) -> int:
        """The exit code; TimeoutError (the process keeps running) when it does not end in time."""
        try:
            code = self.popen.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"{self.name} (pid {self.pid}) still running after {timeout:g} s")
        self._forget_if_done()
        return code

    def stop(self, grace: float = 3.0):
        """Ends the process and its descendants; returns its exit code (negative: the signal)."""
        if self.running():
            below = descendants_of(self.pid)
            try:
                self.popen.send_signal(signal.SIGTERM)
                self.popen.wait(grace)
            except subprocess.TimeoutExpired:
                self.popen.kill()
                self.popen.wait()
            below = [p for p in below if alive(p)]
        else:
            below = []
        # Orphans the process left behind (WebKit helpers, detached children) went to init; they
        # were found above while they still hung below it.
        kill_pids(below, grace)
        self._forget_if_done()
        return self.popen.returncode

    def _forget_if_done(self):
        if self.popen.poll() is not None and self in _live:
            _live.remove(self)

    def stdout(self) -> str:
        return _read_text(self.stdout_path)

    def stderr(self) -> str:
        return _read_text(self.stderr_path)

    def wait_output(self, pattern: str, timeout: float = 10.0, stream: str = "stderr"):
        """Waits until the stream (stdout or stderr) matches the regular expression; the match."""
        regex = re.compile(pattern, re.MULTILINE)
        read = self.stderr if stream == "stderr" else self.stdout
        return wait_until(lambda: regex.search(read()), timeout, what=f"/{pattern}/ on {self.name} {stream}")

    def __repr__(self):
        return f"Proc({self.name}, pid={self.pid})"


def _read_text(path: str) -> str:
    with open(path, "rb") as f:
        return f.read().decode("utf-8", errors="replace")


def run(argv, *, timeout: float = 20.0, env=None, input=None, check=False) -> subprocess.CompletedProcess:
    """Runs a short helper command to its end (text output); bounded by timeout."""
    return subprocess.run([str(a) for a in argv], env=env, input=input, capture_output=True,
                          text=True, timeout=timeout, check=check)


def stop_all() -> None:
    """Stops every Proc still running, last started first."""
    for proc in reversed(list(_live)):
        proc.stop()


atexit.register(stop_all)
