"""What the page tests share: the test pages on the stand-in, and a main window with the shell's
page scripts, opened either by the e2e_probe_page program or by the shell itself.

Both kinds open the start address in a window labelled main whose init script is the shell's
prefix and BRIDGE_SCRIPT, and serve the speech commands with the shell's own speech code; the
probe also prints every command call ("call NAME ARGS") and can put a script of the test's own
before the bridge. Tests run once per kind that is built."""

import json
import os
import urllib.parse

import harness
from harness import Reply

HERE = os.path.dirname(os.path.abspath(__file__))
PAGES = os.path.join(HERE, "pages")
HOST = harness.PLATFORM_HOST
ORIGIN = harness.PLATFORM_ORIGIN
PANEL_URL = harness.PANEL_URL
PANEL_QUERY = urllib.parse.urlsplit(PANEL_URL).query
WEBKIT_ENV = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}


def built(kind: str) -> bool:
    """Whether the window program of kind ("probe" or "shell") is built."""
    return bool(harness.target("e2e_probe_page") if kind == "probe" else harness.shell_bin())


class PageTestCase(harness.E2ETestCase):
    """Runs its tests with the window program of KIND; a subclass per kind sets it."""

    KIND = None

    def setUp(self):
        super().setUp()
        if not built(self.KIND):
            self.skipTest(f"the {self.KIND} program is not built")


def start_address(scenario: str, path: str = harness.PANEL_PATH) -> str:
    """The panel address with the test's scenario as one more query parameter."""
    return f"{ORIGIN}{path}?{PANEL_QUERY}&scenario={scenario}"


def read_page(name: str) -> bytes:
    with open(os.path.join(PAGES, name), "rb") as f:
        return f.read()


def serve_pages(standin):
    """The panel (by scenario), the launcher entry paths, another panel and the helpers."""
    def panel(request):
        scenario = (request.query.get("scenario") or [""])[0]
        page = "bridge.html" if scenario == "bridge" else "panel.html"
        return Reply(body=read_page(page), content_type="text/html; charset=utf-8")

    for path in (harness.PANEL_PATH, "/app/browser"):
        standin.reply(path, panel, host=HOST)
    for path in ("/", "/index.html", "/index.htm", "/home"):
        standin.file(path, os.path.join(PAGES, "launcher.html"), host=HOST,
                     content_type="text/html; charset=utf-8")
    standin.file("/app/shop", os.path.join(PAGES, "shop.html"), host=HOST,
                 content_type="text/html; charset=utf-8")
    for name in ("report.js", "frame.html"):
        standin.file(f"/test/{name}", os.path.join(PAGES, name), host=None,
                     content_type=("text/javascript" if name.endswith(".js") else "text/html")
                     + "; charset=utf-8")
    standin.reply("/test/download.bin", Reply(
        body=read_page("download.bin"), content_type="application/octet-stream",
        headers=[("Content-Disposition", "attachment; filename=download.bin")]), host=HOST)


def which_only_dir() -> str:
    """A PATH folder holding only the real `which`: without it no speech tool is found, even
    where one is installed."""
    path = harness.temp_dir("which-")
    for candidate in ("/usr/bin/which", "/bin/which"):
        if os.path.exists(candidate):
            os.symlink(candidate, os.path.join(path, "which"))
            return path
    raise RuntimeError("no which program")


class PageWindow:
    """One run of the window program of `kind` on `start`, stopped by the test's cleanup."""

    def __init__(self, test, kind: str, start: str, *, display, speech_tool: bool = True,
                 pre_script: str = None, offline: bool = False, title: str = None):
        self.kind = kind
        self.recorder = harness.Recorder()
        if speech_tool:
            self.recorder.add("spd-say")
        env = dict(WEBKIT_ENV)
        # The recorder's stand-ins, then `which` alone: nothing else on PATH is the shell's.
        env["PATH"] = self.recorder.bin + os.pathsep + which_only_dir()
        if kind == "probe":
            args = ["--start", start]
            if pre_script is not None:
                script = os.path.join(harness.temp_dir("pre-"), "pre.js")
                with open(script, "w", encoding="utf-8") as f:
                    f.write(pre_script)
                args += ["--pre-script", script]
            if offline:
                args.append("--offline")
            if title is not None:
                args += ["--title", title]
            binary = harness.target("e2e_probe_page")
        else:
            if pre_script is not None:
                raise ValueError("the shell takes no script of the test's own")
            # The offline page is always installed for a remote start address.
            args = [start]
            binary = harness.shell_bin()
            env["VELKA_SHARED_SIGNIN"] = "0"
        self.shell = test.make_shell(args, binary=binary, display=display, recorder=self.recorder,
                                     env=env, name=kind)

    def start(self):
        self.shell.start()
        return self

    def calls(self) -> list:
        """(name, args) of every command call the probe printed, in order."""
        if self.kind != "probe":
            raise ValueError("only the probe prints its command calls")
        found = []
        for line in self.shell.stdout().splitlines():
            if line.startswith("call "):
                name, _, args = line[len("call "):].partition(" ")
                found.append((name, json.loads(args)))
        return found

    def speech(self) -> list:
        """The argument lists spd-say was started with, oldest first."""
        return [c["argv"] for c in self.recorder.calls("spd-say")]
