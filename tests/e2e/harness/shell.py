"""Starts the shell (or any program under test) with an environment of the test's own."""

import os

from . import sandbox
from .procs import Proc

# Taken over from the test's environment when set; everything else the program gets is listed.
_PASSED_THROUGH = ("LANG", "LC_ALL", "LC_MESSAGES", "LANGUAGE", "TZ", "TMPDIR", "ASAN_OPTIONS",
                   "UBSAN_OPTIONS", "LSAN_OPTIONS", "G_MESSAGES_DEBUG", "G_DEBUG")


class Shell:
    """One run of a program: by default the shell binary (VELKA_SHELL_BIN).

    Environment: HOME, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_DATA_HOME and
    VELKA_SIGNIN_DIR under a fresh folder (VELKA_SIGNIN_DIR itself is not created); PATH with the
    recorder's stand-ins first; DISPLAY from display, DBUS_SESSION_BUS_ADDRESS from keyring (without
    one: an address where no bus listens); then
    env, where a None value removes the variable. Several Shells may share home/signin_dir to act
    as several shells of the same user. closed_streams: standard descriptors (0, 1, 2) that the
    program starts without, as a launcher that closed them would start it; its output files
    then stay empty for those."""

    def __init__(self, args=(), *, binary: str = None, display=None, keyring=None, recorder=None,
                 env: dict = None, home: str = None, signin_dir: str = None, runtime_dir: str = None,
                 name: str = "shell", closed_streams=()):
        self.binary = binary or sandbox.shell_bin()
        if not self.binary:
            raise RuntimeError("no shell binary: VELKA_SHELL_BIN is unset and velka-inventory is not built")
        self.args = [str(a) for a in args]
        self.name = name
        self.dir = sandbox.temp_dir(f"{name}-")
        self.home = home or os.path.join(self.dir, "home")
        self.runtime_dir = runtime_dir or os.path.join(self.dir, "run")
        self.signin_dir = signin_dir or os.path.join(self.dir, "signin")
        for path in (self.home, self.runtime_dir):
            os.makedirs(path, mode=0o700, exist_ok=True)
        self.display = display
        self.keyring = keyring
        self.recorder = recorder
        self.extra_env = dict(env or {})
        self.closed_streams = tuple(closed_streams)
        self.proc = None

    def environment(self) -> dict:
        env = {k: os.environ[k] for k in _PASSED_THROUGH if k in os.environ}
        system_path = "/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin"
        env.update({
            "PATH": self.recorder.path_env(system_path) if self.recorder else system_path,
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "VELKA_SIGNIN_DIR": self.signin_dir,
            "NO_AT_BRIDGE": "1",
        })
        env.setdefault("LANG", "C.UTF-8")
        if self.display:
            env.update(self.display.env())
        if self.keyring:
            env.update(self.keyring.env())
        else:
            # Without an address GLib would start a bus of its own (dbus-launch) and leave it behind.
            env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.dir, "no-bus")
        for key, value in self.extra_env.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = str(value)
        return env

    def start(self):
        argv = [self.binary, *self.args]
        if self.closed_streams:
            # The shell's exec closes them and the program takes over its process id.
            closing = " ".join(f"{fd}>&-" for fd in self.closed_streams)
            argv = ["/bin/sh", "-c", f'exec "$0" "$@" {closing}', *argv]
        self.proc = Proc(argv, name=self.name, env=self.environment(), cwd=self.dir,
                         log_dir=self.dir)
        return self

    @property
    def pid(self) -> int:
        return self.proc.pid

    def running(self) -> bool:
        return self.proc is not None and self.proc.running()

    def wait(self, timeout: float = 30.0) -> int:
        """The exit code; TimeoutError when the program is still running after timeout."""
        return self.proc.wait(timeout)

    def run(self, timeout: float = 30.0) -> int:
        """Starts, waits for the end, and returns the exit code (stopping it on a timeout)."""
        self.start()
        try:
            return self.wait(timeout)
        finally:
            self.stop()

    def stop(self, grace: float = 3.0):
        """Ends the program and whatever it started, by their ids; its exit code."""
        return self.proc.stop(grace) if self.proc else None

    def stdout(self) -> str:
        return self.proc.stdout()

    def stderr(self) -> str:
        return self.proc.stderr()

    def wait_output(self, pattern: str, timeout: float = 10.0, stream: str = "stderr"):
        return self.proc.wait_output(pattern, timeout, stream)

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
