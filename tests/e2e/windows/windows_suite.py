"""What the window-command tests share: one stand-in per test file, and for every test of a class
a display of its own (Xvfb with openbox) with a shell on it, all started together when the class
starts, so that no test waits for its shell and no test sees another's windows. Every page is a
driven page (window_driver); page names are the test's own."""

import concurrent.futures
import unittest

import harness
from harness import Display, Shell, StandIn

from window_driver import Driver

# Tall enough for the tallest inner size the commands allow (4320) with its frame around it.
SCREEN = (1600, 4400)
SETTLE_SECONDS = 8.0


class Seat:
    """One display with one shell on it; the shell's main window shows the page `main`."""

    def __init__(self, display: Display, shell: Shell):
        self.display = display
        self.shell = shell

    def stop(self):
        self.shell.stop()
        self.display.stop()


class WindowsTestCase(harness.E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.standin = cls.enterClassContext(StandIn())
        cls.driver = Driver(cls.standin)
        names = unittest.TestLoader().getTestCaseNames(cls)
        displays = [Display(*SCREEN) for _ in names]
        for display in displays:
            cls.addClassCleanup(display.stop)
        with concurrent.futures.ThreadPoolExecutor(len(names)) as pool:
            list(pool.map(Display.start, displays))
        cls.seats = {}
        for name, display in zip(names, displays):
            shell = Shell([cls.driver.url(f"{name}:main")], display=display,
                          env={"VELKA_SHARED_SIGNIN": "0"}, name=f"shell-{name}")
            cls.addClassCleanup(shell.stop)
            cls.seats[name] = Seat(display, shell.start())

    def setUp(self):
        super().setUp()
        seat = self.seats[self._testMethodName]
        self.addCleanup(seat.stop)  # frees its memory for the tests that follow
        self.display, self.shell = seat.display, seat.shell
        self._displays.append(self.display)
        self._shells.append(self.shell)
        self.ready("main")
        self.main = self.window("Inventory")

    # Pages --------------------------------------------------------------------------------------

    def page(self, name: str) -> str:
        return f"{self._testMethodName}:{name}"

    def url(self, name: str, **kw) -> str:
        return self.driver.url(self.page(name), **kw)

    def ready(self, name: str, timeout: float = 20.0) -> dict:
        return self.driver.ready(self.page(name), timeout)

    def loads(self, name: str) -> int:
        return self.driver.loads(self.page(name))

    def call(self, name: str, command: str, args: dict = None) -> str:
        """Has page `name` call a command; the answer as window_driver.answer writes it."""
        return self.driver.invoke(self.page(name), command, args)

    def send(self, name: str, command: str, args: dict = None) -> None:
        """Has page `name` call a command without waiting for an answer (one that closes it)."""
        self.driver.send(self.page(name), {"name": command, "args": args or {}})

    def look(self, name: str) -> dict:
        return self.driver.look(self.page(name))

    def open(self, name: str, by: str = "main", **args) -> str:
        """Has page `by` open a window on page `name` (other arguments as given)."""
        return self.call(by, "velka_open_window", {"url": self.url(name), **args})

    # Windows ------------------------------------------------------------------------------------

    def windows(self) -> set:
        """Every top-level window of the shell, shown or hidden (and GTK's unmapped leader)."""
        return set(self.display.windows(pid=self.shell.pid, visible=False))

    def window(self, title: str, timeout: float = 15.0) -> int:
        """The shown window of the shell titled exactly `title`."""
        def find():
            found = [w for w in self.windows() if self.display.title(w) == title]
            return found[0] if len(found) == 1 else None

        return harness.wait_until(find, timeout, what=f"one window titled {title!r}")

    def settle(self, probe, want, what: str, timeout: float = SETTLE_SECONDS):
        """Waits until probe() equals want (the X server and the page see changes a little after
        the command answers) and asserts it, showing the last value seen otherwise."""
        seen = [None]

        def done():
            seen[0] = probe()
            return seen[0] == want

        try:
            harness.wait_until(done, timeout, what=what)
        except TimeoutError:
            pass
        self.assertEqual(seen[0], want, what)

    def size_of(self, window: int) -> tuple:
        return self.display.geometry(window)[2:]

    def inner_of(self, name: str) -> tuple:
        return tuple(self.look(name)["inner"])

    def frame_extents(self, window: int) -> tuple:
        """(left, right, top, bottom) of the frame openbox draws around the window."""
        value = self.display.prop(window, "_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value.split(",")) if value else (0, 0, 0, 0)

    def client_rect(self, window: int) -> tuple:
        """(x, y, width, height) of the window's client area on the screen, as xwininfo reads it
        (xdotool's getwindowgeometry counts the frame's offset twice in x and y)."""
        out = self.display._x(["xwininfo", "-id", str(window)])
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                               "Width", "Height"))

    def assert_centered(self, window: int):
        """The window stands in the middle of the screen (openbox reserves no work area edge)."""
        x, y, w, h = self.client_rect(window)
        left, right, top, bottom = self.frame_extents(window)
        screen_w, screen_h = self.display.size
        # Whether the frame or the client area is centred differs by at most the frame.
        slack_x, slack_y = left + right + 2, top + bottom + 2
        self.assertLessEqual(abs((x + w / 2) - screen_w / 2), slack_x,
                             f"window at x={x} width {w} is not centred on a {screen_w} screen")
        self.assertLessEqual(abs((y + h / 2) - screen_h / 2), slack_y,
                             f"window at y={y} height {h} is not centred on a {screen_h} screen")

    def activate(self, window: int):
        self.display.activate(window)
        self.settle(self.display.active_window, window, "the window to be active")

    def hide(self, window: int, how: str):
        """Hides the window behind the shell's back: minimized by the window manager, or unmapped
        through the X server."""
        self.display._x(["xdotool", "windowminimize" if how == "minimize" else "windowunmap", str(window)])
        self.settle(lambda: self.display.viewable(window), False, f"the window to be hidden ({how})")

