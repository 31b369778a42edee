# e2e-timeout: 300
"""The offline page of the main window: with the platform down at start it shows the title, the
status line and the retry button in place of the engine's error page, with no command rights;
it retries every 10 s, and once the platform is back the next retry loads exactly the start
address. A load the engine's policy ends (mailto:, a download) keeps the page shown."""

import os
import re
import time

import harness
from harness import StandIn

from page_window import (HOST, PANEL_URL, PageTestCase, PageWindow, serve_pages,
                         start_address)

MAX_WAIT = 30
RETRY_SECONDS = 10
# Escaped into HTML text and read back as text, it shows the escaping holds.
TITLE = 'Inventory <&> "q"'
# Connection refused, as the engine numbers it.
REFUSED_STATUS = "کدِ خطا · error 39"
REPORT_PORT = 8443

# Put before the bridge by the probe: on the offline page (a document of no origin) it reports
# what the page shows and whether page code there can call a command.
OFFLINE_REPORTER = """
(function () {
  if (location.href !== 'about:blank') return;
  function send(key, value) {
    fetch('https://%(host)s:%(port)d/__report?key=' + key,
          {method: 'POST', mode: 'no-cors', body: JSON.stringify(value)});
  }
  document.addEventListener('DOMContentLoaded', function () {
    function text(selector) {
      var node = document.querySelector(selector);
      return node ? node.textContent : null;
    }
    send('offline', {title: document.title, h1: text('h1'), status: text('small'),
                     button: text('#r'), emoji: text('main div'), target: window.target,
                     origin: self.origin, lang: document.documentElement.lang,
                     dir: document.documentElement.dir, time: Date.now()});
    try {
      window.__VELKA__.core.invoke('tts_available', {}).then(
          function (value) { send('offline-invoke', {answered: value}); },
          function (error) { send('offline-invoke', {rejected: String(error)}); });
    } catch (error) {
      send('offline-invoke', {threw: String(error)});
    }
  });
})();
""" % {"host": HOST, "port": REPORT_PORT}


def colour_counts(display, path: str) -> dict:
    """Pixel count per colour (#RRGGBB) of a screenshot."""
    display.screenshot(path)
    out = harness.run(["convert", path, "-format", "%c", "histogram:info:-"], timeout=60,
                      check=True).stdout
    counts = {}
    for line in out.splitlines():
        match = re.match(r"\s*(\d+):.*?(#[0-9A-Fa-f]{6})", line)
        if match:
            counts[match.group(2).upper()] = counts.get(match.group(2).upper(), 0) + int(match.group(1))
    return counts


class OfflineCases:
    def setUp(self):
        super().setUp()
        self.display = self.start_display()

    def open(self, start: str, **kwargs) -> PageWindow:
        if self.KIND == "probe":
            kwargs.setdefault("pre_script", OFFLINE_REPORTER)
            kwargs.setdefault("offline", True)
            kwargs.setdefault("title", TITLE)
        return PageWindow(self, self.KIND, start, display=self.display, **kwargs).start()

    def come_back(self) -> StandIn:
        platform = StandIn(https_ports=(443,), http_ports=())
        serve_pages(platform)
        self.enterContext(platform)
        return platform

    def wait_for_the_start_address(self, platform: StandIn):
        # The next retry comes at most one interval (and a page load) later.
        arrival = platform.wait_report("arrive", RETRY_SECONDS + MAX_WAIT)
        self.assertEqual(arrival["href"], PANEL_URL)
        self.assertEqual([r.target for r in platform.requests(harness.PANEL_PATH, host=HOST)],
                         ["/app/inventory?standalone=1&sv=1.0.0.14"])

    def test_a_load_the_policy_ends_keeps_the_page(self):
        standin = self.start_standin()
        serve_pages(standin)
        self.open(start_address("policy"))
        still = standin.wait_report("still", MAX_WAIT)
        self.assertEqual(still, start_address("policy"))
        self.assertEqual(len(standin.reports("arrive")), 1)
        self.assertEqual(standin.reports("offline"), [])


class OfflineInTheProbe(OfflineCases, PageTestCase):
    KIND = "probe"

    def test_down_at_start_then_back(self):
        reports = self.start_standin(https_ports=(REPORT_PORT,), http_ports=())
        window = self.open(PANEL_URL)

        first = reports.wait_report("offline", MAX_WAIT)
        self.assertEqual({k: v for k, v in first.items() if k != "time"}, {
            "title": TITLE, "h1": TITLE, "status": REFUSED_STATUS,
            "button": "دوباره بکوش · Retry", "emoji": "\U0001F4E1",
            "target": PANEL_URL, "origin": "null", "lang": "fa", "dir": "rtl"})
        # A failed retry shows a fresh offline page, one interval later.
        harness.wait_until(lambda: len(reports.reports("offline")) >= 2, RETRY_SECONDS + MAX_WAIT,
                           what="the second offline page")
        second = reports.reports("offline")[1]
        self.assertGreaterEqual(second["time"] - first["time"], (RETRY_SECONDS - 1) * 1000)
        # Page code on the offline page reaches no command.
        invoke = reports.reports("offline-invoke")
        self.assertFalse(any("answered" in r for r in invoke), invoke)
        self.assertNotIn("call ", window.shell.stdout())

        self.wait_for_the_start_address(self.come_back())
        self.assertEqual(window.calls(), [])


class OfflineInTheShell(OfflineCases, PageTestCase):
    KIND = "shell"

    def test_down_at_start_then_back(self):
        self.down_at_start_then_back(PANEL_URL)

    def test_a_start_address_in_capitals_and_blanks_gets_it_too(self):
        self.down_at_start_then_back(f" \t{PANEL_URL.replace('https://', 'HTTPS://', 1)}  ")

    def down_at_start_then_back(self, start):
        self.open(start)
        shots = harness.temp_dir("shots-")
        deadline = time.monotonic() + MAX_WAIT
        while True:
            counts = colour_counts(self.display, os.path.join(shots, "offline.png"))
            background = counts.get("#0B1220", 0)
            if background > max(counts.values()) * 0.99 and counts.get("#2F8F5B", 0) > 1000:
                break
            if time.monotonic() > deadline:
                self.fail(f"no offline page on the screen: {sorted(counts.items(), key=lambda kv: -kv[1])[:5]}")
            time.sleep(0.5)
        self.wait_for_the_start_address(self.come_back())


if __name__ == "__main__":
    harness.main()
