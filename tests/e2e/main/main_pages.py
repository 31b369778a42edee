"""Test pages for the shell core's end-to-end tests: a page that calls commands through the
shell's command function, reports what it saw to the stand-in, and may go on to a next address."""

import json
import os
import re

from harness import descendants_of, wait_until
from harness.procs import alive, kill_pids

_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>probe</title></head><body><script>
(async () => {
  const plan = %s;
  const text = (e) => typeof e === "string" ? e : (e && e.message !== undefined ? e.message : String(e));
  async function run(step) {
    try {
      const api = window.__VELKA__;
      if (step.listen) {
        const unlisten = await api.event.listen(step.listen, () => {});
        return {ok: true, value: typeof unlisten};
      }
      const args = step.bytes ? new Uint8Array([1, 2, 3]) : step.args;
      const value = await api.core.invoke(step.name, args);
      return {ok: true, value: value === undefined ? null : value};
    } catch (e) {
      return {ok: false, error: text(e)};
    }
  }
  const seen = {
    href: location.href,
    origin: location.origin,
    panel_url: window.__VQ_PANEL_URL === undefined ? null : window.__VQ_PANEL_URL,
    boot_lang: window.__VQ_BOOT_LANG === undefined ? null : window.__VQ_BOOT_LANG,
    title: document.title,
    calls: [],
  };
  for (const step of plan.calls) seen.calls.push(await run(step));
  // Absolute: fetch refuses a relative address when the page's own carries a user name.
  await fetch(location.origin + "/__report?key=" + encodeURIComponent(plan.key), {
    method: "POST", headers: {"content-type": "application/json"}, body: JSON.stringify(seen)});
  if (plan.next) location.href = plan.next;
})();
</script></body></html>
"""


def call(name, args=None):
    """A step that invokes a command with its argument object."""
    return {"name": name, "args": {} if args is None else args}


def bytes_call(name):
    """A step that invokes a command with a raw bytes payload."""
    return {"name": name, "bytes": True}


def listen(event):
    """A step that listens for an event through the service's own command."""
    return {"listen": event}


def page(key, calls=(), next_url=None) -> str:
    plan = {"key": key, "calls": list(calls), "next": next_url}
    return _PAGE % json.dumps(plan).replace("</", "<\\/")


def answer(result) -> str:
    """A call's result as one comparable text: the value's JSON, or "error: <text>"."""
    if result["ok"]:
        return json.dumps(result["value"])
    return "error: " + result["error"]


def not_allowed(name) -> str:
    return f"error: Command {name} not allowed by ACL"


def not_found(name) -> str:
    return f"error: Command {name} not found"


def instances_of(binary: str, argv_tail: list) -> list:
    """Ids of running processes whose command line is binary followed by argv_tail."""
    want = [binary, *argv_tail]
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                argv = [a.decode("utf-8", "replace") for a in f.read().split(b"\0")[:-1]]
        except OSError:
            continue
        if argv == want and alive(int(entry)):
            found.append(int(entry))
    return found


def stop_instance(pid: int) -> None:
    """Ends a shell that the test did not start itself (a second instance) and its helpers."""
    kill_pids([pid, *descendants_of(pid)])


def wait_instance(binary: str, argv_tail: list, timeout: float = 15.0) -> int:
    return wait_until(lambda: (instances_of(binary, argv_tail) or [None])[0], timeout,
                      what=f"an instance {argv_tail}")


def shell_window(display, shell, title: str, timeout: float = 15.0) -> int:
    """The visible window of `shell` whose title matches the regular expression `title`.

    (xdotool's search joins its filters with "or", and its name match misses titles outside
    Latin-1, so the title is matched here.)"""
    pattern = re.compile(title)

    def find():
        for window in display.windows(pid=shell.pid):
            if pattern.search(display.title(window)):
                return window
        return None

    return wait_until(find, timeout, what=f"a window {title!r} of pid {shell.pid}")
