"""The update road through the real shell: a panel page passes an installer in Base64 chunks,
listens to velka://update-progress, and asks for the install; the shell checks the publisher's
signature, hands a .deb to xdg-open (a recording stand-in first on PATH) and exits with 0 about
0.9 s later, with two windows open.

The shell under test is e2e_probe_update_shell: the real shell with a throwaway publisher
compiled in (made at build time; its key sits beside the program), since the shipped build's
publisher key can only come from the build settings."""
# e2e-timeout: 180

import base64
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

from harness import (PANEL_PATH, PANEL_URL, PLATFORM_HOST, E2ETestCase, main, require_target,
                     temp_dir, wait_until)

SHELL = require_target("e2e_probe_update_shell")
PUBLISHER = os.path.join(os.path.dirname(SHELL), "e2e-publisher")
NAME = "velka-inventory_1.0.1_all.deb"
CHUNK = 4096  # Base64 characters per chunk: several chunks for a small package

# The page: opens a second window, then passes /installer.b64 in chunks and installs, reporting
# every answer and every progress event to the stand-in.
PAGE = """<!doctype html><meta charset="utf-8"><title>update test</title>
<script>
const report = (key, value) => fetch('/__report?key=' + key,
    {method: 'POST', headers: {'content-type': 'application/json'}, body: JSON.stringify(value)});
(async () => {
  const V = window.__VELKA__;
  const result = {events: [], answers: []};
  try {
    await V.event.listen('velka://update-progress', (e) => result.events.push(e.payload));
    result.opened = await V.core.invoke('velka_open_window',
        {url: 'https://%(host)s/second', label: 'velka-battle-e2e', width: 480, height: 360});
    const text = await (await fetch('/installer.b64')).text();
    result.path = await V.core.invoke('velka_update_begin',
        {filename: 'C:\\\\Downloads\\\\%(name)s', total: %(total)d});
    for (let at = 0; at < text.length; at += %(chunk)d) {
      result.answers.push(await V.core.invoke('velka_update_chunk',
          {data: text.slice(at, at + %(chunk)d)}));
    }
    await report('ready', true);
    // The test looks at the windows before the install ends the shell.
    while ((await (await fetch('/go', {cache: 'no-store'})).text()) !== 'go') {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    try {
      result.installed = await V.core.invoke('velka_update_install', {});
    } catch (e) {
      result.install_error = String(e);
    }
  } catch (e) {
    result.error = String(e);
  }
  await report('update', result);
})();
</script>"""


def gpg_home() -> str:
    """A copy of the throwaway publisher's GnuPG home (gpg writes into it)."""
    home = os.path.join(temp_dir("gnupg-"), "home")
    shutil.copytree(os.path.join(PUBLISHER, "gnupg"), home)
    os.chmod(home, 0o700)
    return home


def build_deb(directory: str, signed: bool) -> bytes:
    root = os.path.join(directory, "root")
    os.makedirs(os.path.join(root, "DEBIAN"))
    os.makedirs(os.path.join(root, "opt", "velka"))
    with open(os.path.join(root, "DEBIAN", "control"), "w") as f:
        f.write("Package: velka-inventory-e2e\nVersion: 1.0.1\nArchitecture: all\n"
                "Maintainer: Test <test@velka.test>\nDescription: update e2e package\n")
    with open(os.path.join(root, "opt", "velka", "payload"), "w") as f:
        f.write("".join(f"{i * 7919}\n" for i in range(3000)))
    deb = os.path.join(directory, NAME)
    subprocess.run(["dpkg-deb", "-Zxz", "--root-owner-group", "-b", root, deb], check=True,
                   capture_output=True)
    if signed:
        home = gpg_home()
        with open(os.path.join(PUBLISHER, "fingerprint")) as f:
            fpr = f.read().strip()
        subprocess.run(["debsigs", "--sign=origin", "-k", fpr, deb], check=True, capture_output=True,
                       env={**os.environ, "GNUPGHOME": home})
        subprocess.run(["gpgconf", "--homedir", home, "--kill", "gpg-agent"], capture_output=True)
    with open(deb, "rb") as f:
        return f.read()


class UpdateTest(E2ETestCase):
    def run_update(self, installer: bytes):
        platform = self.start_standin()
        page = PAGE % {"host": PLATFORM_HOST, "name": NAME, "total": len(installer), "chunk": CHUNK}
        platform.page(PANEL_PATH, page, content_type="text/html; charset=utf-8")
        platform.page("/second", "<!doctype html><title>second</title>", content_type="text/html")
        platform.page("/installer.b64", base64.b64encode(installer), content_type="text/plain")
        platform.page("/go", "wait", content_type="text/plain")
        display = self.start_display()
        recorder = self.make_recorder("xdg-open")
        shell = self.start_shell(binary=SHELL, display=display, recorder=recorder,
                                 env={"VELKA_SHARED_SIGNIN": "0"})
        platform.wait_report("ready", timeout=60)
        wait_until(lambda: len(display.windows(pid=shell.pid)) == 2, 20, what="two windows")
        platform.page("/go", "go", content_type="text/plain")
        result = platform.wait_report("update", timeout=30)
        return platform, display, recorder, shell, result

    def check_passed_in(self, result, installer: bytes):
        self.assertNotIn("error", result, result)
        self.assertIsNone(result["opened"])
        folder = os.path.dirname(result["path"])
        self.assertEqual(os.path.basename(folder), "velka-update")
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        self.assertEqual(os.path.basename(result["path"]), NAME)
        with open(result["path"], "rb") as f:
            self.assertEqual(f.read(), installer)
        chunks = -(-len(base64.b64encode(installer)) // CHUNK)
        received = [min(len(installer), (i + 1) * CHUNK // 4 * 3) for i in range(chunks)]
        self.assertEqual(result["answers"], received)
        # The payload is a record: its members arrive in their declared order.
        self.assertEqual([list(event) for event in result["events"]],
                         [["received", "total", "percent"]] * len(received))
        self.assertEqual(result["events"], [
            {"received": r, "total": len(installer),
             "percent": min(100, int(r * 100 / len(installer) + 0.5))} for r in received])

    def test_signed_package_is_handed_over_and_the_shell_exits(self):
        installer = build_deb(temp_dir("deb-"), signed=True)
        platform, display, recorder, shell, result = self.run_update(installer)
        self.check_passed_in(result, installer)
        self.assertNotIn("install_error", result, result)
        self.assertEqual(result["installed"], result["path"])
        calls = recorder.wait_calls("xdg-open", timeout=10)
        self.assertEqual(calls[0]["argv"], [result["path"]])
        code = shell.wait(timeout=15)
        exited = time.time()
        self.assertEqual(code, 0)
        # The exit comes from the 900 ms timer started after the launch, not from the launch.
        self.assertGreaterEqual(exited - calls[0]["time"], 0.8)

    def test_unsigned_package_is_refused_and_the_shell_stays(self):
        installer = build_deb(temp_dir("deb-"), signed=False)
        platform, display, recorder, shell, result = self.run_update(installer)
        self.check_passed_in(result, installer)
        self.assertEqual(result.get("install_error"), "installer signature refused: not signed")
        recorder.settle(quiet=1.5)
        self.assertEqual(recorder.calls("xdg-open"), [])
        self.assertTrue(shell.running(), "a refused installer does not end the shell")


if __name__ == "__main__":
    main()
