# e2e-timeout: 150
"""The README's run command on a headless machine, against the built tree: it starts the shell in
a stand-in platform of its own (a sandbox inside this test's sandbox), the demo panel page shows
what the shell gave it, and the command writes a picture of the window, prints its path and ends
with nothing left running."""

import os
import re

import harness
from harness import E2ETestCase
from harness.display import CONVERT

SHELL = harness.require_target("velka-inventory")
SOURCE = os.environ.get("VELKA_SOURCE_DIR") or os.path.abspath(
    os.path.join(os.path.dirname(__file__), "..", "..", ".."))
BUILD = os.environ.get("VELKA_BUILD_DIR", "")


def platform_host(build_dir: str) -> str:
    with open(os.path.join(build_dir, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            match = re.match(r"VELKA_PLATFORM_HOST:[A-Z]*=(.*)$", line.rstrip("\n"))
            if match:
                return match.group(1)
    return ""


class RunShellHeadlessTest(E2ETestCase):
    def test_pictures_the_demo_panel_and_ends(self):
        host = platform_host(BUILD)
        if not (host == "velka.test" or host.endswith(".velka.test")):
            self.skipTest(f"the build names the real platform host {host}")
        picture = os.path.join(harness.temp_dir("run-shell-"), "shell.png")
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY")}
        done = harness.run(["/bin/bash", os.path.join(SOURCE, "ci", "run-shell.sh"), "--no-build",
                            "--build-dir", BUILD, "--screenshot", picture], env=env, timeout=120)
        out = done.stdout + done.stderr
        self.assertEqual(done.returncode, 0, out)
        self.assertIn(f"run-shell: screenshot of the window: {picture}\n", done.stdout)
        # What the page reported seeing, as the run command echoes it.
        self.assertIn('start address "https://%s/app/inventory?standalone=1&sv=1.0.0.14"' % host, out)
        self.assertIn("run-shell:   velka_app_ready -> null\n", out)
        self.assertIn("run-shell:   velka_signin_state -> {\"signed_in\": false}\n", out)
        self.assertIn("velka_no_such_command -> rejected: "
                      "Command velka_no_such_command not allowed by ACL", out)
        self.assertRegex(out, r"event velka://update-progress \{.*\"received\": 3")
        self.assertNotIn("left running", out)

        with open(picture, "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        size = harness.run([CONVERT, picture, "-format", "%w %h", "info:"], check=True).stdout.split()
        self.assertGreaterEqual(int(size[0]), 640)
        self.assertGreaterEqual(int(size[1]), 400)
        # Text on a page: many shades; a blank or one-colour window has one.
        colors = int(harness.run([CONVERT, picture, "-format", "%k", "info:"], check=True).stdout)
        self.assertGreater(colors, 16)


if __name__ == "__main__":
    harness.main()
