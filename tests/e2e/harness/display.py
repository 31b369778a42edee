"""An X display of the test's own: Xvfb on a free display number, with openbox managing windows
(maximize, fullscreen and focus need a window manager), and helpers around xdotool and xprop."""

import os
import re
import select
import time

from . import sandbox
from .procs import Proc, run, wait_until

# ImageMagick's own tools; a `convert` earlier on PATH may be something else.
IMPORT = "/usr/bin/import"
CONVERT = "/usr/bin/convert"


class Display:
    def __init__(self, width: int = 1280, height: int = 800, depth: int = 24, window_manager: bool = True,
                 folder: str = None):
        """`folder` holds the servers' logs; by default a folder of the sandbox's run."""
        self.size = (width, height)
        self.depth = depth
        self.window_manager = window_manager
        self.dir = folder or sandbox.temp_dir("display-")
        self.name = None  # ":N" once started
        self.xvfb = None
        self.wm = None

    def start(self, timeout: float = 15.0):
        # Xvfb servers started at the same moment write their compiled keymap to one cache file
        # and one of them can fail "XKB: Failed to compile keymap"; a second start succeeds.
        for attempt in range(3):
            try:
                self._start_xvfb(timeout)
                break
            except RuntimeError as error:
                self.xvfb.stop()
                if attempt == 2 or "XKB" not in str(error):
                    raise
        if self.window_manager:
            home = os.path.join(self.dir, "home")
            os.makedirs(home, exist_ok=True)
            self.wm = Proc(["openbox", "--sm-disable"], name="openbox", log_dir=self.dir,
                           env={**self.env(), "HOME": home, "PATH": os.environ.get("PATH", "/usr/bin:/bin")})
            wait_until(self._wm_ready, timeout, what="openbox to manage the display")
        return self

    def _start_xvfb(self, timeout: float):
        read_fd, write_fd = os.pipe()
        try:
            self.xvfb = Proc(["Xvfb", "-displayfd", write_fd, "-screen", "0",
                              f"{self.size[0]}x{self.size[1]}x{self.depth}", "-nolisten", "tcp",
                              "-noreset"], name="xvfb", pass_fds=(write_fd,), log_dir=self.dir)
            os.close(write_fd)
            write_fd = None
            number = b""
            deadline = time.monotonic() + timeout
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read_fd], [], [], left)[0]:
                    raise TimeoutError(f"Xvfb gave no display number: {self.xvfb.stderr()}")
                chunk = os.read(read_fd, 16)
                if not chunk:
                    raise RuntimeError(f"Xvfb ended: {self.xvfb.stderr()}")
                number += chunk
            self.name = ":" + number.decode().strip()
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def _wm_ready(self) -> bool:
        if self.wm and not self.wm.running():
            raise RuntimeError(f"openbox ended: {self.wm.stderr()}")
        out = self._x(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def stop(self):
        for proc in (self.wm, self.xvfb):
            if proc:
                proc.stop()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def env(self) -> dict:
        return {"DISPLAY": self.name}

    def _x(self, argv, check: bool = True, timeout: float = 10.0) -> str:
        env = {**os.environ, **self.env()}
        done = run(argv, env=env, timeout=timeout)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(map(str, argv))}: {done.stderr.strip()}")
        return done.stdout

    # Pictures ----------------------------------------------------------------------------------

    def screenshot(self, path: str, window: int = None) -> str:
        """Writes a PNG of the screen (or of one window) to path; returns path."""
        self._x([IMPORT, "-window", "root" if window is None else hex(window), path], timeout=30)
        return path

    def unique_colors(self, path: str) -> int:
        """How many distinct colours a picture holds (1: blank)."""
        return int(run([CONVERT, path, "-format", "%k", "info:"], timeout=30, check=True).stdout.strip())

    # Windows -----------------------------------------------------------------------------------

    def windows(self, name: str = None, pid: int = None, wm_class: str = None, visible: bool = True) -> list:
        """Ids of the windows matching every given filter (name and class are regular expressions)."""
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        if name is not None:
            argv += ["--name", name]
        elif wm_class is not None:
            argv += ["--class", wm_class]
        elif pid is None:
            argv += ["--name", ""]
        env = {**os.environ, **self.env()}
        for _ in range(20):
            done = run(argv, env=env, timeout=10)
            # xdotool gives up on the whole scan when a window goes away while it looks at it
            # (BadWindow): that says nothing about the other windows, so scan again.
            if done.returncode == 0 or "BadWindow" not in done.stderr:
                break
        found = [int(w) for w in done.stdout.split()]
        if name is not None and wm_class is not None:
            cls = re.compile(wm_class)
            found = [w for w in found if cls.search(self.prop(w, "WM_CLASS") or "")]
        return found

    def wait_window(self, timeout: float = 15.0, **filters) -> int:
        """The first window matching the filters of windows(), waiting for it to appear."""
        return wait_until(lambda: (self.windows(**filters) or [None])[0], timeout,
                          what=f"a window matching {filters}")

    def prop(self, window: int, atom: str):
        """The value of `xprop -id W ATOM` after its "=", or None when the window lacks it."""
        out = self._x(["xprop", "-id", str(window), atom], check=False)
        return out.split("=", 1)[1].strip() if "=" in out else None

    def title(self, window: int) -> str:
        value = self.prop(window, "_NET_WM_NAME") or self.prop(window, "WM_NAME") or ""
        return value[1:-1] if value.startswith('"') and value.endswith('"') else value

    def window_pid(self, window: int):
        value = self.prop(window, "_NET_WM_PID")
        return int(value) if value and value.isdigit() else None

    def state(self, window: int) -> set:
        """The window's _NET_WM_STATE as short words: MAXIMIZED_VERT, MAXIMIZED_HORZ, FULLSCREEN,
        HIDDEN, ABOVE, ..."""
        value = self.prop(window, "_NET_WM_STATE") or ""
        return {w.strip().replace("_NET_WM_STATE_", "") for w in value.split(",") if w.strip()}

    def maximized(self, window: int) -> bool:
        return {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"} <= self.state(window)

    def geometry(self, window: int) -> tuple:
        """(x, y, width, height) of the window's client area on the screen."""
        out = self._x(["xdotool", "getwindowgeometry", "--shell", str(window)])
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def viewable(self, window: int) -> bool:
        return "IsViewable" in self._x(["xwininfo", "-id", str(window)], check=False)

    def active_window(self):
        out = self._x(["xdotool", "getactivewindow"], check=False).strip()
        return int(out) if out.isdigit() else None

    def decorated(self, window: int) -> bool:
        """False when the window asks for no decorations (_MOTIF_WM_HINTS decorations 0)."""
        value = self.prop(window, "_MOTIF_WM_HINTS")
        if not value:
            return True
        fields = [int(v, 0) for v in value.split(",")]
        return not (fields[0] & 2) or fields[2] != 0

    # Input -------------------------------------------------------------------------------------

    def activate(self, window: int):
        self._x(["xdotool", "windowactivate", "--sync", str(window)])

    def key(self, *keys: str, window: int = None):
        """Presses keys (xdotool names such as ctrl+r, Escape) in the focused or given window."""
        argv = ["xdotool", "key", "--clearmodifiers"]
        if window is not None:
            argv += ["--window", str(window)]
        self._x(argv + list(keys))

    def type_text(self, text: str):
        self._x(["xdotool", "type", "--delay", "20", text])

    def click(self, x: int, y: int, button: int = 1):
        self._x(["xdotool", "mousemove", "--sync", str(x), str(y), "click", str(button)])

    def close_window(self, window: int):
        """Asks the window to close as a user would: through the window manager (Alt+F4)."""
        self.activate(window)
        self._x(["xdotool", "key", "--clearmodifiers", "alt+F4"])
