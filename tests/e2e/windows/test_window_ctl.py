# e2e-timeout: 180
"""velka_window_ctl as the page meets it under openbox: each op, checked through the X server
(geometry, _NET_WM_STATE, frame hints, the active window) and through what the page itself sees
of its window (innerWidth, innerHeight, focus).

Each test drives a window opened from the main window's page under a velka-battle- label (the
label lets its page call commands, and such a window has no minimum size of its own), except
where the main window itself is the point."""

import harness

import windows_suite

SCREEN_W, SCREEN_H = windows_suite.SCREEN
UNKNOWN_OP = "error: velka_window_ctl: unknown op"


def invalid(key: str, cause: str) -> str:
    return f"error: invalid args `{key}` for command `velka_window_ctl`: {cause}"


class WindowCtlTest(windows_suite.WindowsTestCase):
    def open_battle(self, name: str, **args) -> int:
        """Opens a velka-battle- window titled `name` on page `name`; its X window once its page
        has loaded."""
        loads = self.loads(name)
        self.assertEqual(self.open(name, label=f"velka-battle-{name}", title=name, **args), "null")
        harness.wait_until(lambda: self.loads(name) > loads, 20, what=f"page {name} to load")
        return self.window(name)

    def ctl(self, name: str, op, **args) -> str:
        return self.call(name, "velka_window_ctl", {"op": op, **args})

    def assert_inner_size(self, name: str, window: int, size: tuple):
        self.settle(lambda: self.size_of(window), size, f"the X window's size, {size} asked")
        self.settle(lambda: self.inner_of(name), size, f"the page's inner size, {size} asked")

    def test_size_defaults_and_clamps(self):
        window = self.open_battle("sized", width=700, height=500)
        self.assert_inner_size("sized", window, (700, 500))
        # (arguments, inner size that the window gets)
        cases = [
            ({}, (1280, 800)),
            ({"width": 100, "height": 100000}, (320, 4320)),
            ({"width": 99999, "height": -1}, (7680, 240)),
            ({"width": 640}, (640, 800)),
            ({"width": None, "height": 700}, (1280, 700)),  # null counts as not given
            ({"width": 321.25, "height": 240}, (321, 240)),
        ]
        for args, size in cases:
            with self.subTest(args=args):
                self.assertEqual(self.ctl("sized", "size", **args), "null")
                self.assert_inner_size("sized", window, size)
                self.assertEqual(self.display.state(window) & {"FULLSCREEN", "MAXIMIZED_VERT"}, set())

        # A fraction is passed on as it is; the X server holds whole pixels, so the window gets
        # the width rounded, not clamped away nor cut to the next lower bound.
        self.assertEqual(self.ctl("sized", "size", width=500.5, height=600), "null")
        harness.wait_until(lambda: self.size_of(window)[1] == 600, windows_suite.SETTLE_SECONDS,
                           what="the fractional size to be applied")
        self.assertIn(self.size_of(window), [(500, 600), (501, 600)])
        self.settle(lambda: self.inner_of("sized"), self.size_of(window), "the page's inner size")

    def test_size_centers_the_window(self):
        window = self.open_battle("centred")
        for width, height in [(900, 600), (400, 300), (1280, 4000), (1280, 800)]:
            with self.subTest(size=(width, height)):
                self.assertEqual(self.ctl("centred", "size", width=width, height=height), "null")
                self.assert_inner_size("centred", window, (width, height))
                self.assert_centered(window)

    def test_size_leaves_fullscreen_and_maximized(self):
        window = self.open_battle("states", width=700, height=500)

        self.assertEqual(self.ctl("states", "fullscreen"), "null")
        self.settle(lambda: "FULLSCREEN" in self.display.state(window), True, "full screen")
        self.settle(lambda: self.inner_of("states"), (SCREEN_W, SCREEN_H), "a page as big as the screen")
        self.assertEqual(self.ctl("states", "size"), "null")
        self.settle(lambda: self.display.state(window) & {"FULLSCREEN"}, set(), "full screen left")
        self.assert_inner_size("states", window, (1280, 800))
        self.assert_centered(window)

        self.assertEqual(self.ctl("states", "maximize"), "null")
        self.settle(lambda: self.display.maximized(window), True, "a maximized window")
        self.assertEqual(self.ctl("states", "size", width=800, height=600), "null")
        self.settle(lambda: self.display.maximized(window), False, "the window restored")
        self.assert_inner_size("states", window, (800, 600))
        self.assert_centered(window)

        # Full screen over a maximized window: size undoes both.
        self.assertEqual(self.ctl("states", "maximize"), "null")
        self.settle(lambda: self.display.maximized(window), True, "a maximized window")
        self.assertEqual(self.ctl("states", "fullscreen"), "null")
        self.settle(lambda: "FULLSCREEN" in self.display.state(window), True, "full screen")
        self.assertEqual(self.ctl("states", "size", width=1000, height=700), "null")
        self.settle(lambda: self.display.state(window) & {"FULLSCREEN", "MAXIMIZED_VERT", "MAXIMIZED_HORZ"},
                    set(), "neither full screen nor maximized")
        self.assert_inner_size("states", window, (1000, 700))

    def test_size_on_the_main_window(self):
        # The main window opens maximized; size restores it. It keeps its own minimum size
        # (480 x 360), which is larger than the least that size asks for.
        self.settle(lambda: self.display.maximized(self.main), True, "the main window maximized")
        self.assertEqual(self.ctl("main", "size"), "null")
        self.settle(lambda: self.display.maximized(self.main), False, "the main window restored")
        self.assert_inner_size("main", self.main, (1280, 800))
        self.assertEqual(self.ctl("main", "size", width=100, height=100), "null")
        self.assert_inner_size("main", self.main, (480, 360))

    def test_framed_and_frameless(self):
        window = self.open_battle("frame", width=700, height=500)
        self.assertTrue(self.display.decorated(window))
        self.assertEqual(self.ctl("frame", "frameless"), "null")
        self.settle(lambda: self.display.decorated(window), False, "no decorations asked for")
        self.settle(lambda: self.frame_extents(window), (0, 0, 0, 0), "no frame drawn")
        self.assert_inner_size("frame", window, (700, 500))
        # Twice is no different from once.
        self.assertEqual(self.ctl("frame", "frameless"), "null")
        self.assertEqual(self.ctl("frame", "framed"), "null")
        self.settle(lambda: self.display.decorated(window), True, "decorations asked for again")
        harness.wait_until(lambda: self.frame_extents(window)[2] > 0, windows_suite.SETTLE_SECONDS,
                           what="a title bar drawn again")
        self.assert_inner_size("frame", window, (700, 500))

    def test_unknown_ops_and_bad_arguments_touch_nothing(self):
        window = self.open_battle("strict", width=700, height=500)
        self.assert_inner_size("strict", window, (700, 500))
        self.activate(window)
        before = (self.display.geometry(window), self.display.state(window),
                  self.display.decorated(window), self.display.active_window())
        cases = [
            ({"op": "Size"}, UNKNOWN_OP),
            ({"op": "fullScreen"}, UNKNOWN_OP),
            ({"op": "MAXIMIZE"}, UNKNOWN_OP),
            ({"op": " frameless"}, UNKNOWN_OP),
            ({"op": "close "}, UNKNOWN_OP),
            ({"op": "size\u0000"}, UNKNOWN_OP),
            ({"op": ""}, UNKNOWN_OP),
            ({"op": "unmaximize"}, UNKNOWN_OP),
            ({"op": "hide"}, UNKNOWN_OP),
            ({"op": "minimize", "width": 10, "height": 10}, UNKNOWN_OP),
            ({}, invalid("op", "command velka_window_ctl missing required key op")),
            ({"op": None}, invalid("op", "invalid type: null, expected a string")),
            ({"op": 3}, invalid("op", "invalid type: integer `3`, expected a string")),
            ({"op": "size", "width": "wide"}, invalid("width", 'invalid type: string "wide", expected f64')),
            ({"op": "size", "height": True}, invalid("height", "invalid type: boolean `true`, expected f64")),
        ]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(self.call("strict", "velka_window_ctl", args), want)
        self.assertEqual(self.inner_of("strict"), (700, 500))
        self.assertEqual((self.display.geometry(window), self.display.state(window),
                          self.display.decorated(window), self.display.active_window()), before)

    def test_front_shows_a_hidden_window_and_gives_it_focus(self):
        window = self.open_battle("hidden", width=700, height=500)
        for how in ("minimize", "unmap"):
            with self.subTest(hidden_by=how):
                self.activate(self.main)
                self.hide(window, how)
                self.assertEqual(self.ctl("hidden", "front"), "null")
                self.settle(lambda: self.display.viewable(window), True, "the window shown again")
                self.settle(self.display.active_window, window, "the window active")
                self.assertNotIn("HIDDEN", self.display.state(window))
                self.settle(lambda: self.look("hidden")["focused"], True, "the page focused")
                self.assert_inner_size("hidden", window, (700, 500))
        # On a window that is shown already but behind another: it comes to the front.
        self.activate(self.main)
        self.assertEqual(self.ctl("hidden", "front"), "null")
        self.settle(self.display.active_window, window, "the window active")

    def test_close_closes_only_the_calling_window(self):
        first = self.open_battle("first", width=600, height=400)
        second = self.open_battle("second", width=600, height=400)
        # The window goes before its page could see the answer.
        self.send("first", "velka_window_ctl", {"op": "close"})
        harness.wait_until(lambda: first not in self.windows(), 10, what="the first window to go")
        self.assertLessEqual({self.main, second}, self.windows())
        self.assertTrue(self.shell.running())
        self.assertEqual(self.ctl("second", "nope"), UNKNOWN_OP)
        # The label is free again: opening it again makes a new window.
        first_again = self.open_battle("first", width=600, height=400)
        self.assertNotEqual(first_again, first)
        self.assertEqual(self.ctl("first", "nope"), UNKNOWN_OP)


if __name__ == "__main__":
    harness.main()
