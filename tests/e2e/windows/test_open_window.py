# e2e-timeout: 180
"""velka_open_window as the page meets it under openbox: which addresses open a window, what a
new window looks like through the X server and to its own page, how labels are cleaned and
reused, and which of the opened windows' pages may call commands.

A window's label cannot be read through the X server; a test shows it by what the label does:
opening again under the same label brings the window forward instead of opening another, and
the permission table lets a page call commands only under some labels."""

import harness
from harness import PANEL_URL, PLATFORM_HOST, SECOND_HOST

import windows_suite
from window_driver import not_allowed

PERSIAN_TITLE = "\u0648\u0644\u06a9\u0627"
REFUSED = "error: velka_open_window: foreign host refused"
BAD_ADDRESS = "error: velka_open_window: bad address"


def invalid(key: str, cause: str) -> str:
    return f"error: invalid args `{key}` for command `velka_open_window`: {cause}"


class OpenWindowTest(windows_suite.WindowsTestCase):
    def setUp(self):
        super().setUp()
        self.markers = 0

    def opened(self, before: set, count: int = 1) -> list:
        """The windows that appeared since `before`, once there are `count` of them."""
        return sorted(harness.wait_until(
            lambda: (lambda new: new if len(new) >= count else None)(self.windows() - before),
            15, what=f"{count} new window(s)"))

    def assert_nothing_opened(self, before: set):
        """Nothing opened since `before`: a window opened now, after the calls in question, is
        the only new one (the window service handles creations in the order asked)."""
        self.markers += 1
        marker = f"marker{self.markers}"
        self.assertEqual(self.open(marker, label=f"private-{marker}"), "null")
        self.ready(marker)
        new = self.opened(before)
        self.assertEqual(len(new), 1, "a window besides the marker opened")
        # Closed again: every open page holds one of WebKit's few connections to the host.
        self.send(marker, "velka_window_ctl", {"op": "close"})
        harness.wait_until(lambda: new[0] not in self.windows(), 10, what="the marker to close")

    def test_which_addresses_open_a_window(self):
        before = self.windows()
        refused = [
            (f"http://{PLATFORM_HOST}/win/page", REFUSED),
            (f"https://{SECOND_HOST}/win/page", REFUSED),
            ("https://foreign.test/win/page", REFUSED),
            (f"https://{PLATFORM_HOST}.foreign.test/", REFUSED),
            (f"wss://{PLATFORM_HOST}/", REFUSED),
            ("velka://localhost/index.html", REFUSED),
            ("plain words", BAD_ADDRESS),
            ("/win/page", BAD_ADDRESS),
            ("", BAD_ADDRESS),
            ("https://", BAD_ADDRESS),
        ]
        for url, want in refused:
            with self.subTest(url=url):
                self.assertEqual(self.call("main", "velka_open_window", {"url": url, "label": "private-no"}),
                                 want)
        url = self.url("x")
        bad_args = [
            ({}, invalid("url", "command velka_open_window missing required key url")),
            ({"url": 7}, invalid("url", "invalid type: integer `7`, expected a string")),
            ({"url": url, "width": "wide"}, invalid("width", 'invalid type: string "wide", expected f64')),
            ({"url": url, "height": [1]}, invalid("height", "invalid type: sequence, expected f64")),
            ({"url": url, "label": 5}, invalid("label", "invalid type: integer `5`, expected a string")),
            ({"url": url, "title": False}, invalid("title", "invalid type: boolean `false`, expected a string")),
            # Arguments are read in order: the first bad one answers.
            ({"url": 1, "width": "wide"}, invalid("url", "invalid type: integer `1`, expected a string")),
        ]
        for args, want in bad_args:
            with self.subTest(args=args):
                self.assertEqual(self.call("main", "velka_open_window", args), want)
        self.assert_nothing_opened(before)

        # Port, path, query and fragment are not compared; the address is opened as parsed.
        self.driver.serve("/any/where")
        on_port = self.url("port", port=8443, path="/any/where")
        upper = self.url("upper") + "#top"
        shouted = upper.replace(f"https://{PLATFORM_HOST}", f"HTTPS://{PLATFORM_HOST.upper()}")
        for name, url, href in [("port", on_port, on_port), ("upper", shouted, upper)]:
            with self.subTest(url=url):
                args = {"url": url, "label": f"private-{name}"}
                self.assertEqual(self.call("main", "velka_open_window", args), "null")
                self.assertEqual(self.ready(name)["href"], href)
        self.assertEqual([r.port for r in self.standin.requests(path="/any/where")], [8443])

    def test_a_new_window(self):
        before = self.windows()
        self.assertEqual(self.open("plain"), "null")
        seen = self.ready("plain")
        [window] = self.opened(before)
        self.assertEqual(self.display.title(window), PERSIAN_TITLE)
        self.assertEqual(self.size_of(window), (1280, 800))
        self.assertEqual(tuple(seen["inner"]), (1280, 800))
        self.assertTrue(self.display.decorated(window))
        self.assertFalse(self.display.state(window) & {"MAXIMIZED_VERT", "MAXIMIZED_HORZ", "FULLSCREEN"})
        self.settle(self.display.active_window, window, "the new window focused")
        self.settle(lambda: self.look("plain")["focused"], True, "its page focused")
        # Its own script: the panel address and the page scripts, no boot language.
        self.assertEqual((seen["panel_url"], seen["boot_lang"], seen["desktop"], seen["scope_guard"]),
                         (PANEL_URL, None, True, True))
        # No minimum size of its own (the main window has one).
        hints = self.display._x(["xprop", "-id", str(window), "WM_NORMAL_HINTS"])
        self.assertRegex(hints, r"^(?![\s\S]*minimum size: [1-9])")

        # openbox fits a new window into the screen's width, so the width's upper bound shows only
        # on a window already shown (test_window_ctl); the screen is tall enough for the height's.
        cases = [
            ({"title": "", "width": 0, "height": -5}, "", (480, 360)),
            ({"title": "Battle \u2694", "width": 1000, "height": 100000}, "Battle \u2694", (1000, 4320)),
            ({"title": PERSIAN_TITLE + " 2", "width": 640.75, "height": None}, PERSIAN_TITLE + " 2", (641, 800)),
        ]
        for i, (args, title, size) in enumerate(cases):
            with self.subTest(args=args):
                before = self.windows()
                self.assertEqual(self.open(f"w{i}", label=f"private-w{i}", **args), "null")
                self.ready(f"w{i}")
                [window] = self.opened(before)
                self.assertEqual(self.display.title(window), title)
                self.settle(lambda: self.size_of(window), size, "the window's size")
                self.settle(lambda: self.inner_of(f"w{i}"), size, "the page's inner size")

    def test_labels_are_cleaned(self):
        letters = "abcdefghij" * 6  # 60 letters; the label keeps the first 48
        # (label asked, title, a label that names the same window, a label that names another)
        cases = [
            ("game#1 \U0001F600", "emoji", "game1", "game"),
            ("####", "signs", None, "velka-game-"),
            (letters, "long", letters[:48], letters[:47]),
            ("velka-battle-\u0661", "digits", "velka-battle-", "velka-battle-1"),
        ]
        for asked, title, same, other in cases:
            with self.subTest(label=asked):
                before = self.windows()
                self.assertEqual(self.open(title, label=asked, title=title), "null")
                self.ready(title)
                [window] = self.opened(before)
                self.assertEqual(self.display.title(window), title)
                # Another label: a new window, which takes the focus.
                args = {} if other is None else {"label": other}
                self.assertEqual(self.open(f"{title}-other", title=f"{title}-other", **args), "null")
                self.ready(f"{title}-other")
                [other_window] = self.opened(before | {window})
                self.settle(self.display.active_window, other_window, "the other window focused")
                # The same label: the first window comes forward; nothing opens, nothing loads.
                before = self.windows()
                args = {} if same is None else {"label": same}
                self.assertEqual(self.open(f"{title}-same", title="unused", **args), "null")
                self.settle(self.display.active_window, window, "the first window brought forward")
                self.assertEqual(self.display.title(window), title)
                self.assert_nothing_opened(before)
                self.assertEqual(self.loads(f"{title}-same"), 0)
                self.assertEqual(self.loads(title), 1)
                for w in (window, other_window):
                    self.display.close_window(w)
                harness.wait_until(lambda: not ({window, other_window} & self.windows()), 10,
                                   what="the windows to close")

    def test_an_existing_label_only_comes_forward(self):
        before = self.windows()
        self.assertEqual(self.open("kept", label="private-x", title="Kept", width=600, height=400), "null")
        self.ready("kept")
        [window] = self.opened(before)
        self.activate(self.main)

        # The address must still pass; a refused one brings nothing forward.
        self.assertEqual(self.call("main", "velka_open_window",
                                   {"url": f"https://{SECOND_HOST}/", "label": "private-x"}), REFUSED)
        self.assertEqual(self.display.active_window(), self.main)

        before = self.windows()
        self.assertEqual(self.open("other", label="private-x", title="Other", width=900, height=700), "null")
        self.settle(self.display.active_window, window, "the existing window brought forward")
        self.assert_nothing_opened(before)
        # Not navigated, retitled or resized.
        self.assertEqual(self.loads("other"), 0)
        self.assertEqual(self.loads("kept"), 1)
        self.assertEqual(self.display.title(window), "Kept")
        self.assertEqual(self.size_of(window), (600, 400))
        self.assertEqual(self.inner_of("kept"), (600, 400))

        # Hidden behind the shell's back, it is shown again.
        self.hide(window, "minimize")
        self.assertEqual(self.open("other", label="private-x"), "null")
        self.settle(lambda: self.display.viewable(window), True, "the window shown again")
        self.settle(self.display.active_window, window, "the window focused")

    def test_calls_at_once_with_one_label_open_one_window(self):
        # Calls run on several workers at once, so one may create the window between another's
        # look-up and its creation; that one too finds the window existing and answers null.
        for n in range(6):
            with self.subTest(round=n):
                before = self.windows()
                pages = [f"r{n}-{i}" for i in range(8)]
                args = {"label": f"private-r{n}", "title": f"r{n}"}
                answers = self.driver.invoke_together(self.page("main"), [
                    ("velka_open_window", {"url": self.url(p), **args}) for p in pages])
                self.assertEqual(answers, ["null"] * len(pages))
                [window] = self.opened(before)
                self.assert_nothing_opened(before | {window})
                self.assertEqual(sum(self.loads(p) for p in pages), 1)
                self.display.close_window(window)
                harness.wait_until(lambda: window not in self.windows(), 10, what="the window to close")

    def test_label_main_brings_the_main_window_forward(self):
        before = self.windows()
        self.assertEqual(self.open("battle", label="velka-battle-1", title="Battle"), "null")
        self.ready("battle")
        self.opened(before)
        self.hide(self.main, "minimize")
        before = self.windows()
        self.assertEqual(self.open("not-main", by="battle", label="main", title="Not main"), "null")
        self.settle(lambda: self.display.viewable(self.main), True, "the main window shown")
        self.settle(self.display.active_window, self.main, "the main window focused")
        self.assertEqual(self.display.title(self.main), "Inventory")
        self.assert_nothing_opened(before)
        self.assertEqual(self.loads("not-main"), 0)
        self.assertEqual(self.loads("main"), 1)

    def test_only_battle_and_private_windows_may_call_commands(self):
        calls = [
            ("velka_window_ctl", {"op": "nope"}, "error: velka_window_ctl: unknown op"),
            ("velka_open_window", {"url": "plain words"}, BAD_ADDRESS),
            ("lumo_devtools", {}, "error: Command lumo_devtools not found"),
            ("plugin:event|listen", {"event": "velka://update-progress", "handler": 0}, None),
            ("velka_no_such_command", {}, not_allowed("velka_no_such_command")),
        ]
        # (label asked, allowed); one window at a time, each closed before the next opens
        windows = [(None, False), ("game#1", False), ("Velka-battle-2", False), ("private", False),
                   ("velka-battle-1", True), ("private-x", True), ("velka-battle-", True)]
        for i, (label, allowed) in enumerate(windows):
            before = self.windows()
            self.assertEqual(self.open(f"acl{i}", **({} if label is None else {"label": label})), "null")
            self.ready(f"acl{i}")
            for name, args, want in calls:
                with self.subTest(label=label, command=name):
                    got = self.call(f"acl{i}", name, args)
                    if not allowed:
                        self.assertEqual(got, not_allowed(name))
                    elif want is None:
                        self.assertNotIn("not allowed", got)
                    else:
                        self.assertEqual(got, want)
            [window] = self.opened(before)
            self.display.close_window(window)
            harness.wait_until(lambda: window not in self.windows(), 10, what="the window to close")

if __name__ == "__main__":
    harness.main()
