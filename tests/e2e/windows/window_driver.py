"""A page that the test drives step by step, one per window: the page asks the stand-in for its
next step, runs it (a command call through the shell's command function, or just a look at
itself) and reports the outcome together with what the page sees of its window.

The page fetches its steps instead of running a fixed plan so that a test can look at the window
through the X server between two commands. The stand-in holds an empty ask for a moment before
answering "nothing yet", so a page waits on the network, not on a timer: pages of hidden windows
keep asking at full speed. WebKit opens at most six connections to one host and port, and each
waiting page holds one: keep fewer than six driven pages open on one host and port at a time,
else their asks queue behind each other and every step waits out a hold."""

import json
import threading
import urllib.parse

from harness import PLATFORM_HOST, Reply

DRIVE_PATH = "/__drive"
PAGE_PATH = "/win/page"
_HOLD_SECONDS = 0.5

_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>driven</title></head><body><script>
(async () => {
  const name = new URLSearchParams(location.search).get("page");
  const text = (e) => typeof e === "string" ? e : (e && e.message !== undefined ? e.message : String(e));
  const look = () => ({
    href: location.href,
    origin: location.origin,
    inner: [window.innerWidth, window.innerHeight],
    focused: document.hasFocus(),
    visibility: document.visibilityState,
    panel_url: window.__VQ_PANEL_URL === undefined ? null : window.__VQ_PANEL_URL,
    boot_lang: window.__VQ_BOOT_LANG === undefined ? null : window.__VQ_BOOT_LANG,
    desktop: window.__VELKA_DESKTOP__ === true,
    scope_guard: window.__VQ_SCOPE_GUARD__ === true,
  });
  const post = (key, value) => fetch(location.origin + "/__report?key=" + encodeURIComponent(key), {
    method: "POST", headers: {"content-type": "application/json"}, body: JSON.stringify(value)});
  async function run(step) {
    if (step.look) return {ok: true, value: null};
    if (step.together) {
      // Every call at once, none awaited before the next starts.
      const outcomes = await Promise.all(step.together.map(run));
      return {ok: true, value: outcomes};
    }
    try {
      const value = await window.__VELKA__.core.invoke(step.name, step.args);
      return {ok: true, value: value === undefined ? null : value};
    } catch (e) {
      return {ok: false, error: text(e)};
    }
  }
  // A page loaded again goes on after the steps handed out so far: none runs twice.
  let n = await fetch(location.origin + "%s?page=" + encodeURIComponent(name) + "&start=1",
                      {cache: "no-store"}).then((r) => r.json());
  await post(name + " ready", look());
  for (;;) {
    let step = null;
    try {
      const asked = await fetch(location.origin + "%s?page=" + encodeURIComponent(name) + "&n=" + n,
                                {cache: "no-store"});
      step = await asked.json();
    } catch (e) {
      await new Promise((done) => setTimeout(done, 200));
      continue;
    }
    if (step === null) continue;
    const outcome = await run(step);
    outcome.look = look();
    await post(name + "/" + n, outcome);
    n++;
  }
})();
</script></body></html>
""".replace("%s", DRIVE_PATH)


def answer(outcome: dict) -> str:
    """A step's outcome as one comparable text: the value's JSON, or "error: <text>"."""
    if outcome["ok"]:
        return json.dumps(outcome["value"], ensure_ascii=False)
    return "error: " + outcome["error"]


def not_allowed(name: str) -> str:
    return f"error: Command {name} not allowed by ACL"


class Driver:
    """Serves the driven page (on every host and port of the stand-in) and hands out the steps."""

    def __init__(self, standin, path: str = PAGE_PATH):
        self.standin = standin
        self.path = path
        self._steps = {}  # page name -> list of steps
        self._handed = {}  # page name -> how many of its steps were handed out
        self._changed = threading.Condition()
        standin.page(path, _PAGE, host=None)
        standin.reply(DRIVE_PATH, self._next_step, host=None)

    def serve(self, path: str):
        """Serves the driven page at one more path."""
        self.standin.page(path, _PAGE, host=None)

    def url(self, page: str, host: str = PLATFORM_HOST, port: int = 443, path: str = None) -> str:
        netloc = host if port == 443 else f"{host}:{port}"
        return f"https://{netloc}{path or self.path}?page={urllib.parse.quote(page)}"

    def _next_step(self, request) -> Reply:
        page = (request.query.get("page") or [""])[0]
        if request.query.get("start"):
            with self._changed:
                return self._json(self._handed.get(page, 0))
        n = int((request.query.get("n") or ["0"])[0])
        with self._changed:
            self._changed.wait_for(lambda: len(self._steps.get(page, ())) > n, _HOLD_SECONDS)
            steps = self._steps.get(page, [])
            if len(steps) <= n:
                return self._json(None)
            self._handed[page] = max(self._handed.get(page, 0), n + 1)
            return self._json(steps[n])

    @staticmethod
    def _json(value) -> Reply:
        return Reply(body=json.dumps(value).encode(), content_type="application/json",
                     headers=[("Cache-Control", "no-store")])

    def ready(self, page: str, timeout: float = 20.0) -> dict:
        """What the page saw of itself when it had loaded (the latest load)."""
        return self.standin.wait_report(f"{page} ready", timeout)

    def loads(self, page: str) -> int:
        """How many times a page of that name has loaded."""
        return len(self.standin.reports(f"{page} ready"))

    def send(self, page: str, step: dict) -> int:
        """Hands the page its next step; the step's number."""
        with self._changed:
            steps = self._steps.setdefault(page, [])
            steps.append(step)
            self._changed.notify_all()
            return len(steps) - 1

    def step(self, page: str, step: dict, timeout: float = 15.0) -> dict:
        """Hands the page its next step and waits for its outcome."""
        return self.standin.wait_report(f"{page}/{self.send(page, step)}", timeout)

    def invoke(self, page: str, command: str, args: dict = None, timeout: float = 15.0) -> str:
        """Has the page call a command; its answer as answer() writes it."""
        return answer(self.step(page, {"name": command, "args": {} if args is None else args}, timeout))

    def invoke_together(self, page: str, calls: list, timeout: float = 15.0) -> list:
        """Has the page start every (command, args) call at once; their answers in order."""
        steps = [{"name": name, "args": args} for name, args in calls]
        return [answer(o) for o in self.step(page, {"together": steps}, timeout)["value"]]

    def look(self, page: str, timeout: float = 15.0) -> dict:
        """What the page sees of its window now."""
        return self.step(page, {"look": True}, timeout)["look"]
