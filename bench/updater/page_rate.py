"""The update road's rate through a real page: 64 MiB passed to velka_update_chunk in 1 MiB
Base64 chunks by a panel page of the real shell, timed by the page from the first chunk to the
last answer. Prints figures, asserts nothing.

Run inside the end-to-end sandbox, after building velka-inventory:
  VELKA_BUILD_DIR=build tests/e2e/sandbox.sh /usr/bin/python3 bench/updater/page_rate.py"""

import base64
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from harness import PANEL_PATH, Display, Shell, StandIn, require_target, sandbox  # noqa: E402

SIZE = 64 << 20
CHUNK = 1 << 20  # Base64 characters per chunk

PAGE = """<!doctype html><meta charset="utf-8"><script>
(async () => {
  const V = window.__VELKA__;
  const text = await (await fetch('/installer.b64')).text();
  let events = 0;
  await V.event.listen('velka://update-progress', () => { events++; });
  await V.core.invoke('velka_update_begin', {filename: 'rate.deb', total: %(size)d});
  const start = performance.now();
  let received = 0;
  for (let at = 0; at < text.length; at += %(chunk)d) {
    received = await V.core.invoke('velka_update_chunk', {data: text.slice(at, at + %(chunk)d)});
  }
  const ms = performance.now() - start;
  await fetch('/__report?key=rate', {method: 'POST', headers: {'content-type': 'application/json'},
      body: JSON.stringify({ms, received, text: text.length, events})});
})();
</script>"""


def run():
    sandbox.require_sandbox()
    shell_bin = require_target("velka-inventory")
    installer = os.urandom(SIZE)
    with StandIn() as platform, Display() as display:
        platform.page(PANEL_PATH, PAGE % {"size": SIZE, "chunk": CHUNK}, content_type="text/html")
        platform.page("/installer.b64", base64.b64encode(installer), content_type="text/plain")
        shell = Shell(binary=shell_bin, display=display, env={"VELKA_SHARED_SIGNIN": "0"})
        try:
            shell.start()
            result = platform.wait_report("rate", timeout=240)
        finally:
            shell.stop()
    seconds = result["ms"] / 1000
    print(f"page -> velka_update_chunk: {result['received'] / 2**20:.0f} MiB in {seconds:.2f} s, "
          f"{result['received'] / seconds / 1e6:.1f} MB/s of installer, "
          f"{result['text'] / seconds / 1e6:.1f} MB/s of Base64 text "
          f"({result['text'] // CHUNK + 1} chunks, {result['events']} events seen)")


if __name__ == "__main__":
    run()
