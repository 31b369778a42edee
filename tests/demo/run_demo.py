"""The glue behind ci/run-shell.sh: starts the built shell for someone who wants to see it.

Two ways, chosen by the run command:
- standin (inside tests/e2e/sandbox.sh): the build keeps the default platform host, which no
  resolver answers, so the shell runs against the harness's stand-in platform, which serves the
  demo panel page (panel.html beside this file) at the panel address, with a Secret Service of its
  own. With --screenshot the shell runs on a virtual display, the window is pictured once the page
  has reported what it saw, and everything ends; without it the window opens on the caller's X
  display ($DISPLAY, $XAUTHORITY) and stays until it is closed.
- plain (outside any sandbox, headless only): the build names a real platform host; the shell runs
  with the caller's environment on a virtual display, and the window is pictured once what it
  shows has stopped changing.

Every line it prints starts with "run-shell: ", as the run command's own do.
"""

import argparse
import json
import os
import shutil
import signal
import sys
import tempfile
import time

import harness
from harness import PANEL_PATH, PLATFORM_HOST, Display, Keyring, Proc, Shell, StandIn, wait_until
from harness.display import CONVERT, IMPORT
from harness.procs import run

HERE = os.path.dirname(os.path.abspath(__file__))
PAGE = os.path.join(HERE, "panel.html")
REPORT_KEY = "demo-panel"
# The first start of WebKit's helper processes on a cold machine takes a while.
PAGE_TIMEOUT = 60.0
# plain: how long the window's picture must stay the same to count as loaded, and the cap.
SETTLE_SECONDS = 2.0
PLAIN_TIMEOUT = 30.0


def say(text: str) -> None:
    print(f"run-shell: {text}", flush=True)


class Stop(Exception):
    """A signal asked the run to end (Ctrl+C, or the sandbox stopping it)."""


def stop_on_signals() -> None:
    # The first signal unwinds, so that every part is stopped by the cleanups; later ones are
    # ignored, so that a second Ctrl+C cannot cut those cleanups short.
    def handler(signum, _frame):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            signal.signal(sig, signal.SIG_IGN)
        raise Stop(signal.Signals(signum).name)

    for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(sig, handler)


class CallerDisplay:
    """The caller's own X display, as a Shell takes a display: only its environment."""

    def __init__(self):
        self.name = os.environ.get("DISPLAY", "")

    def env(self) -> dict:
        env = {"DISPLAY": self.name}
        if os.environ.get("XAUTHORITY"):
            env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        return env


def unique_colors(path: str) -> int:
    return int(run([CONVERT, path, "-format", "%k", "info:"], timeout=30, check=True).stdout.strip())


def picture(display_env: dict, window: int, path: str) -> None:
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    # Written beside the target first, so that a picture cut short never stands at the path.
    partial = path + ".part.png"
    done = run([IMPORT, "-window", hex(window), partial], env={**os.environ, **display_env}, timeout=30)
    if done.returncode != 0:
        raise RuntimeError(f"import: {done.stderr.strip()}")
    os.replace(partial, path)


def describe(report: dict) -> None:
    say(f"the page loaded: start address {json.dumps(report.get('panel_url'))}, "
        f"boot language {json.dumps(report.get('boot_lang'))}")
    for call in report.get("calls", []):
        answer = json.dumps(call["value"]) if call["ok"] else "rejected: " + call["error"]
        say(f"  {call['name']} -> {answer}")
    if report.get("listen_error"):
        say(f"  listening was refused: {report['listen_error']}")
    for event in report.get("events", []):
        say(f"  event {event['event']} {json.dumps(event['payload'])}")
    if not report.get("events") and not report.get("listen_error"):
        say("  no event arrived")


def wait_report(standin: StandIn, shell: Shell, timeout: float):
    """The page's report, or None when the shell ended or nothing came in time."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = standin.reports(REPORT_KEY)
        if found:
            return found[-1]
        if not shell.running():
            return None
        time.sleep(0.1)
    return None


def run_standin(args, parts: list) -> int:
    standin = StandIn().start()
    parts.append(standin)
    standin.file(PANEL_PATH, PAGE, host=PLATFORM_HOST)
    say(f"stand-in platform up: https://{PLATFORM_HOST} on 127.0.0.1:443 in a private namespace "
        "(throwaway CA), serving tests/demo/panel.html")
    keyring = Keyring("unlocked").start()
    parts.append(keyring)
    if args.screenshot:
        display = Display().start()
        parts.append(display)
        say(f"running on the virtual display {display.name} (Xvfb with openbox)")
    else:
        display = CallerDisplay()
        say(f"opening the window on display {display.name}")
    shell = Shell(args.shell_args, binary=args.shell, display=display, keyring=keyring)
    parts.append(shell)
    shell.start()
    say(f"shell started (pid {shell.pid}): {args.shell}")

    report = wait_report(standin, shell, PAGE_TIMEOUT)
    if report:
        describe(report)
    elif shell.running():
        say(f"the page sent no report within {PAGE_TIMEOUT:g} s")
    if args.screenshot:
        return finish_headless(args, display, shell, report is not None)
    if not shell.running():
        return shell_ended(shell)
    say("close the window to end; Ctrl+C stops everything")
    shell.proc.popen.wait()
    say("the window was closed")
    return 0 if shell.proc.returncode == 0 else shell_ended(shell)


def shell_ended(shell: Shell) -> int:
    code = shell.proc.returncode
    say(f"the shell ended with code {code}; its last lines:")
    for line in shell.stderr().splitlines()[-15:]:
        say(f"  | {line}")
    return 1


def finish_headless(args, display: Display, shell: Shell, loaded: bool) -> int:
    if not shell.running():
        return shell_ended(shell)
    window = display.wait_window(pid=shell.pid, timeout=20)
    picture(display.env(), window, args.screenshot)
    colors = unique_colors(args.screenshot)
    say(f"screenshot of the window: {os.path.abspath(args.screenshot)}")
    if colors <= 1:
        say("the picture is blank")
        return 1
    return 0 if loaded else 1


# plain ------------------------------------------------------------------------------------------

def run_plain(args, parts: list) -> int:
    folder = tempfile.mkdtemp(prefix="velka-run-shell-")
    parts.append(lambda: shutil.rmtree(folder, ignore_errors=True))
    display = Display(folder=folder).start()
    parts.append(display)
    say(f"running on the virtual display {display.name} (Xvfb with openbox)")
    env = {**os.environ, "DISPLAY": display.name}
    env.pop("WAYLAND_DISPLAY", None)
    shell = Proc([args.shell, *args.shell_args], name="shell", env=env, log_dir=folder)
    parts.append(shell)
    say(f"shell started (pid {shell.pid}): {args.shell}")
    display_env = {"DISPLAY": display.name}

    def window():
        if not shell.running():
            raise RuntimeError(f"the shell ended with code {shell.returncode}: {shell.stderr()[-2000:]}")
        found = run(["xdotool", "search", "--onlyvisible", "--pid", str(shell.pid)], env=env).stdout.split()
        return int(found[0]) if found else None

    win = wait_until(window, 20, what="the shell's window")
    # No page of ours to tell when it has loaded: the window counts as loaded once its picture
    # stops changing, with a cap.
    deadline = time.monotonic() + PLAIN_TIMEOUT
    last, stable_since = None, None
    shot = os.path.join(folder, "shot.png")
    while time.monotonic() < deadline:
        picture(display_env, win, shot)
        with open(shot, "rb") as f:
            now = f.read()
        if now != last:
            last, stable_since = now, time.monotonic()
        elif time.monotonic() - stable_since >= SETTLE_SECONDS and unique_colors(shot) > 1:
            break
        time.sleep(0.5)
    else:
        say(f"the window still changed after {PLAIN_TIMEOUT:g} s; picturing it as it is")
    picture(display_env, win, args.screenshot)
    say(f"screenshot of the window: {os.path.abspath(args.screenshot)}")
    return 0 if unique_colors(args.screenshot) > 1 else 1


def stop_parts(parts: list) -> None:
    for part in reversed(parts):
        try:
            part() if callable(part) else part.stop()
        except Exception as e:  # one part failing to stop must not leave the others running
            say(f"stopping {part!r} failed: {e}")


def main() -> int:
    parser = argparse.ArgumentParser(prog="run_demo.py")
    parser.add_argument("--mode", choices=("standin", "plain"), required=True)
    parser.add_argument("--shell", required=True, help="the shell binary")
    parser.add_argument("--screenshot", help="run headless and write the window's picture here")
    parser.add_argument("shell_args", nargs="*", help="arguments for the shell (after --)")
    args = parser.parse_args()
    if args.mode == "standin" and not harness.sandbox.inside():
        say("the stand-in platform runs inside tests/e2e/sandbox.sh")
        return 2
    if args.mode == "plain" and not args.screenshot:
        say("plain mode is for a headless run only (--screenshot)")
        return 2

    stop_on_signals()
    parts = []
    try:
        return (run_standin if args.mode == "standin" else run_plain)(args, parts)
    except Stop as why:
        say(f"stopping ({why})")
        return 130
    except (RuntimeError, TimeoutError) as e:
        say(f"failed: {e}")
        return 1
    finally:
        stop_parts(parts)
        say("stopped everything it had started")


if __name__ == "__main__":
    sys.exit(main())
