"""The main window as the user and the page meet it: its title in the user's language, its size
and state, the installer language read through `reg`, and the rendering defaults its webview
processes inherit."""

import os

import harness
from harness import PLATFORM_HOST, E2ETestCase

import main_pages

PERSIAN = "\u0627\u0646\u0628\u0627\u0631\u062f\u0627\u0631\u06cc"
RENDERING = ("WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_DISABLE_COMPOSITING_MODE")


def environ_of(pid: int) -> dict:
    with open(f"/proc/{pid}/environ", "rb") as f:
        entries = f.read().split(b"\0")
    return dict(e.decode("utf-8", "replace").split("=", 1) for e in entries if b"=" in e)


class MainWindowTest(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.standin = self.start_standin()
        self.display = self.start_display()
        self.standin.page("/win", main_pages.page("window page"), host=PLATFORM_HOST)

    def start(self, env=None, recorder=None):
        before = len(self.standin.reports("window page"))
        shell = self.start_shell([f"https://{PLATFORM_HOST}/win"], display=self.display,
                                 recorder=recorder, env={"VELKA_SHARED_SIGNIN": "0", **(env or {})})
        harness.wait_until(lambda: len(self.standin.reports("window page")) > before, 20,
                           what="the page's report")
        return shell, self.standin.reports("window page")[-1]

    def test_title_follows_the_users_language(self):
        for env, title in [({"LANG": "C.UTF-8", "LC_ALL": None, "LC_MESSAGES": None}, "Inventory"),
                           ({"LANG": "en_US.UTF-8", "LC_MESSAGES": "fa_IR.UTF-8"}, PERSIAN),
                           ({"LC_ALL": "fa_IR.UTF-8", "LANG": "C.UTF-8"}, PERSIAN),
                           ({"LC_ALL": "ar_EG.UTF-8"}, "Inventory")]:
            with self.subTest(env=env):
                shell, _ = self.start(env)
                window = main_pages.shell_window(self.display, shell, ".")
                self.assertEqual(self.display.title(window), title)
                shell.stop()

    def test_opens_maximized_with_its_minimum_size_and_icon(self):
        shell, _ = self.start()
        window = main_pages.shell_window(self.display, shell, "^Inventory$")
        harness.wait_until(lambda: self.display.maximized(window), 10, what="a maximized window")
        hints = self.display._x(["xprop", "-id", str(window), "WM_NORMAL_HINTS"])
        self.assertIn("program specified minimum size: 480 by 360", hints)
        # The built-in 16 x 16 icon, as the window manager is given it.
        icon = self.display._x(["xprop", "-id", str(window), "_NET_WM_ICON"])
        self.assertIn("Icon (16 x 16)", icon)

    def test_installer_language_reaches_the_page(self):
        for stdout, lang in [("\nHKEY_CURRENT_USER\\Software\\velka\\Velka-inventory\n"
                              "    Installer Language    REG_SZ    1065\n\n", "fa"),
                             ("    Installer Language    REG_SZ    1033\n", "en"),
                             ("    Installer Language    REG_SZ    1025\n", "ar"),
                             ("    Installer Language    REG_SZ    1031\n", ""),
                             ("    Installer Language    REG_DWORD    0x409\n", ""),
                             ("ERROR: The system was unable to find the specified registry key\n", "")]:
            with self.subTest(lang=lang, stdout=stdout):
                recorder = self.make_recorder()
                recorder.add("reg", exit_code=0, stdout=stdout)
                shell, report = self.start(recorder=recorder)
                self.assertEqual(report["boot_lang"], lang)
                calls = recorder.calls("reg")
                self.assertEqual([c["argv"] for c in calls],
                                 [["query", "HKCU\\Software\\velka\\Velka-inventory", "/v",
                                   "Installer Language"]])
                shell.stop()
        # Without any `reg` (every system but Windows): no language.
        _, report = self.start()
        self.assertEqual(report["boot_lang"], "")

    def test_rendering_defaults_are_set_only_when_unset(self):
        for given, want in [({}, ("1", "1")),
                            ({RENDERING[0]: ""}, ("", "1")),
                            ({RENDERING[0]: "0", RENDERING[1]: "0"}, ("0", "0"))]:
            with self.subTest(given=given):
                env = {name: given.get(name) for name in RENDERING}
                shell, _ = self.start(env)
                helpers = [p for p in harness.descendants_of(shell.pid)
                           if os.path.basename(os.readlink(f"/proc/{p}/exe")).startswith("WebKit")]
                self.assertTrue(helpers)
                seen = environ_of(helpers[0])
                self.assertEqual(tuple(seen.get(name) for name in RENDERING), want)
                shell.stop()


if __name__ == "__main__":
    harness.main()
