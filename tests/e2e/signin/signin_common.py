"""Shared pieces of the sign-in end-to-end tests: the probes, one user's environment, and the
check that no token, ticket or access token ever shows in what the programs wrote.

The probes: e2e_probe_signin_switches stands in for main's first step (the sign-in switches; it
prints "probe: no switch" where main would go on); e2e_probe_signin_tool sets up and inspects the
credential entry, runs one sign-in job as the commands do, and holds the device lock."""

import os
import secrets
import subprocess
import sys
import time
import unittest

from harness import sandbox
from harness.keyring import Keyring
from harness.procs import Proc
from harness.standin import StandIn

SWITCHES = "e2e_probe_signin_switches"
TOOL = "e2e_probe_signin_tool"

# Every secret a test hands to a program or has the stand-in hand out.
_secrets = set()
# (name, path) of every output file of every program the tests ran.
_captured = []


def secret(prefix: str, length: int = 32) -> str:
    """A fresh token of the token character set, remembered for the final leak check."""
    value = prefix + secrets.token_urlsafe(length)[:length]
    _secrets.add(value)
    return value


class SignInCase(unittest.TestCase):
    """A keyring and a stand-in platform for the class; for each test a fresh user with no
    credential entry, and no request seen yet."""

    signin_defaults = True  # the stand-in's default sign-in endpoint replies

    @classmethod
    def setUpClass(cls):
        cls.keyring = Keyring("unlocked").start()
        cls.platform = StandIn(signin_defaults=cls.signin_defaults).start()

    @classmethod
    def tearDownClass(cls):
        cls.platform.stop()
        cls.keyring.stop()

    def setUp(self):
        self.user = User(self.keyring)
        tool(self.user, "vault-delete")
        self.platform.clear_requests()


class User:
    """One operating-system user: a home, a record directory, a Secret Service."""

    def __init__(self, keyring):
        self.keyring = keyring
        self.dir = sandbox.temp_dir("user-")
        self.home = os.path.join(self.dir, "home")
        os.makedirs(self.home, exist_ok=True)
        self.signin_dir = os.path.join(self.dir, "signin")

    def env(self, extra: dict = None) -> dict:
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": self.home,
               "VELKA_SIGNIN_DIR": self.signin_dir, "TMPDIR": os.environ.get("TMPDIR", "/tmp")}
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        if self.keyring is not None:
            env.update(self.keyring.env())
        env.update(extra or {})
        return env

    @property
    def lock_path(self) -> str:
        return os.path.join(self.signin_dir, "device.lock")

    @property
    def marker_path(self) -> str:
        return os.path.join(self.signin_dir, "signed-out-at")

    def marker(self):
        try:
            with open(self.marker_path, encoding="utf-8") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def write_marker(self, text: str):
        os.makedirs(self.signin_dir, exist_ok=True)
        with open(self.marker_path, "w", encoding="utf-8") as f:
            f.write(text)


class Run:
    """One finished run of a probe."""

    def __init__(self, code, out, err, seconds):
        self.code, self.out, self.err, self.seconds = code, out, err, seconds

    def __repr__(self):
        return f"Run(code={self.code}, out={self.out!r}, err={self.err!r}, {self.seconds:.2f} s)"


def probe(name: str) -> str:
    return sandbox.require_target(name)


def start(user: User, target: str, args, env: dict = None, name: str = None) -> Proc:
    proc = Proc([probe(target), *args], name=name or target, env=user.env(env), cwd=user.dir,
                log_dir=sandbox.temp_dir("run-"))
    _captured.append((proc.name, proc.stdout_path))
    _captured.append((proc.name, proc.stderr_path))
    return proc


def finish(proc: Proc, started: float, timeout: float) -> Run:
    try:
        code = proc.wait(timeout)
    finally:
        proc.stop()
    return Run(code, proc.stdout(), proc.stderr(), time.monotonic() - started)


def run(user: User, target: str, args=(), env: dict = None, timeout: float = 30.0) -> Run:
    started = time.monotonic()
    return finish(start(user, target, list(args), env), started, timeout)


def run_argv0(user: User, target: str, argv0: str, args=(), timeout: float = 30.0) -> Run:
    """Runs the probe with a program name of the test's choice as argument 0."""
    log = sandbox.temp_dir("run-")
    out_path, err_path = os.path.join(log, "argv0.out"), os.path.join(log, "argv0.err")
    _captured.extend([("argv0", out_path), ("argv0", err_path)])
    started = time.monotonic()
    with open(out_path, "wb") as out, open(err_path, "wb") as err:
        done = subprocess.run([argv0, *args], executable=probe(target), env=user.env(), cwd=user.dir,
                              stdout=out, stderr=err, stdin=subprocess.DEVNULL, timeout=timeout)
    with open(out_path, encoding="utf-8") as o, open(err_path, encoding="utf-8") as e:
        return Run(done.returncode, o.read(), e.read(), time.monotonic() - started)


def tool(user: User, *args, env: dict = None) -> str:
    """Runs the tool probe and gives its standard output, stripped."""
    done = run(user, TOOL, args, env)
    return done.out.strip()


def hold_lock(user: User, seconds: float) -> Proc:
    """Another process that holds the user's device lock for `seconds`; returns once it holds."""
    proc = start(user, TOOL, ["lock-hold", user.signin_dir, str(int(seconds))], name="lock-holder")
    proc.wait_output(r"^held$", timeout=10, stream="stdout")
    return proc


def record_json(user_id: str, refresh_token: str, updated_at: int = 1700000000000) -> str:
    return ('{"v":1,"user_id":"%s","refresh_token":"%s","updated_at":%d}'
            % (user_id, refresh_token, updated_at))


def leaked_secrets(captured=None, known=None) -> list:
    """(secret, program) for every secret found in any captured output."""
    found = []
    for name, path in (_captured if captured is None else captured):
        try:
            with open(path, "rb") as f:
                data = f.read().decode("utf-8", errors="replace")
        except FileNotFoundError:
            continue
        for value in (_secrets if known is None else known):
            if value in data:
                found.append((value, f"{name} ({os.path.basename(path)})"))
    return found


def main():
    """Runs the file's tests, then fails the run when any secret showed in any output."""
    sandbox.require_sandbox()
    program = unittest.main(exit=False, verbosity=2)
    ok = program.result.wasSuccessful()
    # The check must be able to see a leak at all.
    planted = secret("planted-")
    planted_path = os.path.join(sandbox.temp_dir("leak-"), "planted.err")
    with open(planted_path, "w", encoding="utf-8") as f:
        f.write(f"[velka-signin] x {planted} y\n")
    if not leaked_secrets([("planted", planted_path)], {planted}):
        print("leak check cannot see a planted secret", file=sys.stderr)
        sys.exit(1)
    _secrets.discard(planted)
    leaks = leaked_secrets()
    print(f"leak check: {len(_secrets)} secrets against {len(_captured)} captured streams: "
          f"{len(leaks)} found", file=sys.stderr)
    for value, where in leaks:
        print(f"LEAK: a secret of {len(value)} characters appears in {where}", file=sys.stderr)
    sys.exit(0 if ok and not leaks else 1)
