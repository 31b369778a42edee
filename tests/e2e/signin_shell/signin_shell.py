"""Shared pieces of the end-to-end tests of the sign-in inside the real shell: one user's account
(a Secret Service, a record directory, the tool probe that sets up and reads the credential
entry), test pages that plant browsing data, call commands and report, a platform that rotates
refresh tokens, and a check that no secret a test handed out shows in any shell's output."""

import json
import os
import secrets
import threading
import time

import harness
from harness import E2ETestCase, sandbox, standin
from harness.procs import Proc
from harness.standin import json_reply

TOOL = "e2e_probe_signin_tool"
LOG = "[velka-signin] "
START_OFF = LOG + "start: off"
START_HAND_OFF = LOG + "start: shared session \u2192 ticket hand-off"
SIGNED_OUT_ELSEWHERE = LOG + "signed out elsewhere: clearing this app's cookies and showing the sign-in wall"
FORGET_HERE = LOG + "forget: this app clears its cookies now"
PANEL_NEXT = "/app/inventory?standalone=1&sv=1.0.0.14"
PANEL_NEXT_ENCODED = "%2Fapp%2Finventory%3Fstandalone%3D1%26sv%3D1.0.0.14"
# The platform cookie the stand-in's session hand-off sets.
SESSION_COOKIE = standin.SESSION_COOKIE


def own_sign_in(word: str) -> str:
    return f"{LOG}start: own sign-in ({word})"


def record_json(user_id: str, refresh_token: str, updated_at: int = 1700000000000) -> str:
    return ('{"v":1,"user_id":"%s","refresh_token":"%s","updated_at":%d}'
            % (user_id, refresh_token, updated_at))


class Account:
    """One operating-system user: a Secret Service, a record directory, and shells that share
    them (each shell keeps a home of its own, so their webview profiles stay apart)."""

    def __init__(self, case: "SigninShellCase", keyring):
        self.case = case
        self.keyring = keyring
        self.dir = sandbox.temp_dir("account-")
        self.signin_dir = os.path.join(self.dir, "signin")

    def env(self) -> dict:
        return {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": os.path.join(self.dir, "home"),
                "VELKA_SIGNIN_DIR": self.signin_dir, "TMPDIR": os.environ.get("TMPDIR", "/tmp"),
                **self.keyring.env()}

    def shell(self, args=(), display=None, env=None, name="shell", start=True):
        shell = self.case.make_shell(list(args), display=display, keyring=self.keyring,
                                     signin_dir=self.signin_dir, env=env, name=name)
        return shell.start() if start else shell

    def tool(self, *args) -> str:
        """Runs the tool probe to its end; its standard output, stripped."""
        proc = Proc([sandbox.require_target(TOOL), *args], name="tool", env=self.env(), cwd=self.dir,
                    log_dir=sandbox.temp_dir("tool-"))
        try:
            proc.wait(30)
        finally:
            proc.stop()
        return proc.stdout().strip()

    def store_record(self, user_id: str, refresh_token: str) -> str:
        text = record_json(user_id, refresh_token)
        self.case.assertEqual(self.tool("vault-write", text), "ok")
        return text

    def entry_equals(self, text: str) -> str:
        """"equal", "differs" or "none"."""
        return self.tool("vault-equals", text)

    def record(self, token: str = None) -> list:
        """["no-record"], or ["record", user id, updated_at, "token=same"|"token=other"]."""
        return self.tool("vault-load", *([token] if token else [])).split()

    def hold_lock(self, seconds: int) -> Proc:
        """Another process holding the device lock for `seconds`; returns once it holds it."""
        proc = Proc([sandbox.require_target(TOOL), "lock-hold", self.signin_dir, str(int(seconds))],
                    name="lock-holder", env=self.env(), cwd=self.dir, log_dir=sandbox.temp_dir("lock-"))
        self.case.addCleanup(proc.stop)
        proc.wait_output(r"^held$", timeout=10, stream="stdout")
        return proc

    @property
    def lock_path(self) -> str:
        return os.path.join(self.signin_dir, "device.lock")

    @property
    def marker_path(self) -> str:
        return os.path.join(self.signin_dir, "signed-out-at")

    def marker(self):
        try:
            with open(self.marker_path, encoding="utf-8") as f:
                return int(f.read().strip())
        except FileNotFoundError:
            return None

    def write_marker(self, value: int):
        """Writes a marker the way a sign-out in another shell does (a new file moved in place)."""
        os.makedirs(self.signin_dir, exist_ok=True)
        temp = self.marker_path + ".new"
        with open(temp, "w", encoding="utf-8") as f:
            f.write(f"{value}\n")
        os.replace(temp, self.marker_path)


class RotatingRefresh:
    """/api/auth/refresh of a platform that rotates: every reply hands out a fresh refresh token
    (after `hold` seconds) and the stand-in keeps what each request carried."""

    def __init__(self, case: "SigninShellCase", hold: float = 0.0):
        self.case = case
        self.hold = hold
        self.lock = threading.Lock()
        self.calls = []  # dicts: received, issued, arrived, answered (time.monotonic)

    def __call__(self, request):
        issued = self.case.secret("rt-rot-")
        with self.lock:
            self.calls.append({"received": request.json().get("refreshToken"), "issued": issued,
                               "arrived": request.time, "answered": request.time + self.hold})
        return json_reply({"token": self.case.secret("at-rot-"), "refreshToken": issued}, delay=self.hold)


_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>%s</title></head><body><script>
(async () => {
  const plan = %s;
  const text = (e) => typeof e === "string" ? e : (e && e.message !== undefined ? e.message : String(e));
  const storage = () => { try { return JSON.stringify(Object.assign({}, localStorage)); } catch (e) { return "unreadable"; } };
  const seen = {
    href: location.href,
    panel_url: window.__VQ_PANEL_URL === undefined ? null : window.__VQ_PANEL_URL,
    cookie: document.cookie,
    storage: storage(),
    calls: [],
  };
  if (plan.plant) {
    document.cookie = "page_cookie=planted; path=/; Secure; max-age=3600";
    localStorage.setItem("page_key", "planted");
    seen.planted = {cookie: document.cookie, storage: storage()};
  }
  for (const step of plan.calls) {
    try {
      const value = await window.__VELKA__.core.invoke(step.name, step.args);
      seen.calls.push({ok: true, value: value === undefined ? null : value});
    } catch (e) {
      seen.calls.push({ok: false, error: text(e)});
    }
  }
  seen.after = {cookie: document.cookie, storage: storage()};
  // A beacon still goes out when a command has the shell load another address meanwhile.
  navigator.sendBeacon(location.origin + "/__report?key=" + encodeURIComponent(plan.key),
                       new Blob([JSON.stringify(seen)], {type: "application/json"}));
  if (plan.next) location.href = plan.next;
})();
</script></body></html>
"""


def call(name, args=None):
    return {"name": name, "args": {} if args is None else args}


def page(key: str, calls=(), plant: bool = False, title: str = "probe", next_url: str = None) -> str:
    """A page that reports what it sees (address, __VQ_PANEL_URL, cookies, local storage), may
    plant a cookie and a storage item, calls commands in order, reports under `key` with the
    cookies and storage it sees after the calls, and then may go on to `next_url`."""
    plan = {"key": key, "calls": list(calls), "plant": plant, "next": next_url}
    return _PAGE % (title, json.dumps(plan).replace("</", "<\\/"))


def in_turn(*replies):
    """A route that serves the replies (texts or Replies) one per request, the last one for
    every request after: a reload that a sign-out causes does not run a page's commands again."""
    served = []

    def serve(_request):
        served.append(1)
        reply = replies[min(len(served), len(replies)) - 1]
        return reply if isinstance(reply, standin.Reply) else standin.Reply(body=reply)

    return serve


def answer(result) -> str:
    """A call's result as one comparable text: the value's JSON, or "error: <text>"."""
    if result["ok"]:
        return json.dumps(result["value"], separators=(",", ":"))
    return "error: " + result["error"]


def log_lines(shell) -> list:
    return [line for line in shell.stderr().splitlines() if line.startswith(LOG)]


class SigninShellCase(E2ETestCase):
    """An E2ETestCase that hands out secrets and, at the end of each test, fails it when any of
    them shows in what a shell or the tool wrote."""

    def setUp(self):
        super().setUp()
        self._secrets = set()
        self.addCleanup(self._check_no_secret_leaked)

    def secret(self, prefix: str, length: int = 24) -> str:
        value = prefix + secrets.token_urlsafe(length)[:length]
        self._secrets.add(value)
        return value

    def account(self, keyring) -> Account:
        return Account(self, keyring)

    def _check_no_secret_leaked(self):
        for shell in self._shells:
            if not shell.proc:
                continue
            output = shell.stdout() + shell.stderr()
            for value in self._secrets:
                self.assertNotIn(value, output, f"a secret of {len(value)} characters in {shell.name}'s output")


def wait_log(shell, line: str, timeout: float = 20.0) -> float:
    """Waits until the shell wrote `line` on standard error; the time.monotonic() it was seen."""
    harness.wait_until(lambda: line in log_lines(shell), timeout, interval=0.01, what=f"{line!r} from {shell.name}")
    return time.monotonic()


def wait_log_count(shell, line: str, count: int, timeout: float = 20.0) -> float:
    """Waits until the shell wrote `line` `count` times; the time.monotonic() it was seen."""
    harness.wait_until(lambda: log_lines(shell).count(line) >= count, timeout, interval=0.01,
                       what=f"{count} x {line!r} from {shell.name}")
    return time.monotonic()


def shell_window(display, shell, title: str, timeout: float = 15.0) -> int:
    """The visible window of `shell` whose title matches the regular expression `title`."""
    def find():
        for window in display.windows(name=title):
            if display.window_pid(window) == shell.pid:
                return window
        return None

    return harness.wait_until(find, timeout, what=f"a window {title!r} of pid {shell.pid}")
