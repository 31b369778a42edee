#!/usr/bin/env python3
"""The shell core's parts that need no window, in the Windows build under Wine: the installer
language read back through Wine's own `reg`, the title under a Persian interface language, the
speech commands without a speech tool, and the launch of an installer whose path cmd would
misread.

Usage: shell_nonwindow.py WINE SHELL_PROBE_EXE INSTALLER_PROBE_EXE"""

import os
import shutil
import sys
import time
import unittest

from wine_run import WineRun, temp_folder, windows_path

WINE, SHELL, INSTALLER = sys.argv[1:4]
# The maker's key (the identifier's second label) and the product name.
KEY = r"HKCU\Software\velka\Velka-inventory"
PERSIAN_TITLE = "\u0627\u0646\u0628\u0627\u0631\u062f\u0627\u0631\u06cc"


class ShellUnderWine(unittest.TestCase):
    def setUp(self):
        self.wine = WineRun(WINE)

    def shell(self, *args, env=None):
        done = self.wine.run(SHELL, *args, env=env)
        self.assertEqual(done.returncode, 0, done)
        return done.stdout.decode("utf-8")

    def reg(self, *args):
        done = self.wine.run("reg", *args)
        return done.returncode

    def test_installer_language_from_the_registry(self):
        self.reg("delete", r"HKCU\Software\velka", "/f")
        try:
            self.assertEqual(self.shell("installer-language"), "language []\n")  # no key
            cases = [("REG_SZ", "1065", "fa"), ("REG_SZ", "1033", "en"), ("REG_SZ", "1025", "ar"),
                     ("REG_SZ", "1031", ""), ("REG_SZ", "+1065", "fa"), ("REG_SZ", "0x429", ""),
                     # reg prints a DWORD in hexadecimal, which is no decimal number
                     ("REG_DWORD", "1065", "")]
            for kind, data, language in cases:
                with self.subTest(kind=kind, data=data):
                    self.assertEqual(self.reg("add", KEY, "/v", "Installer Language", "/t", kind,
                                              "/d", data, "/f"), 0)
                    self.assertEqual(self.shell("installer-language"), f"language [{language}]\n")
        finally:
            self.reg("delete", r"HKCU\Software\velka", "/f")

    def test_title_follows_the_interface_language(self):
        # Wine takes the interface language from the locale variables; the sublanguages are
        # covered by the unit test of the rule.
        cases = [("fa_IR.UTF-8", PERSIAN_TITLE), ("en_US.UTF-8", "Inventory"),
                 ("ar_EG.UTF-8", "Inventory")]
        for locale, title in cases:
            with self.subTest(locale=locale):
                env = {"LC_ALL": locale, "LANG": locale, "LC_MESSAGES": None, "LANGUAGE": None}
                self.assertEqual(self.shell("title", env=env), title + "\n")

    def test_speech_without_a_tool(self):
        self.assertEqual(self.shell("speech"), "available false\nspeak no tts backend\n")

    def test_an_installer_path_is_never_read_by_cmd(self):
        with temp_folder("velka-wine-launch-") as folder:
            # cmd would run "calc" after the "&" and expand %TEMP%; the launch must pass the path
            # through whole and give the installer exactly its three switches.
            installer_dir = os.path.join(folder, "velka update")
            os.mkdir(installer_dir)
            installer = os.path.join(installer_dir, "Setup & calc %TEMP% (1).exe")
            shutil.copy(INSTALLER, installer)
            record = os.path.join(folder, "record.txt")
            env = {"VELKA_LAUNCH_PROBE_RECORD": windows_path(record)}
            self.assertEqual(self.shell("launch-installer", windows_path(installer), env=env),
                             "started\n")
            deadline = time.monotonic() + 30
            while not os.path.exists(record) and time.monotonic() < deadline:
                time.sleep(0.1)
            time.sleep(0.2)
            with open(record) as recorded:
                self.assertEqual(recorded.read(), "/S\n/UPDATE\n/R\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
