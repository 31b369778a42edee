# e2e-timeout: 300
"""Self-test of the e2e harness: the sandbox's names and CA, the stand-in's scripted replies, a
real WebKitGTK view, Xvfb with openbox, the Secret Service, recording stand-ins, and that every
process a test starts is gone at its end."""

import json
import os
import ssl
import struct
import subprocess
import time
import urllib.error
import urllib.request

import harness
from harness import Reply, json_reply, redirect_reply
from harness.procs import alive, descendants_of

PROBE = harness.target("e2e_probe_webkit")
WEBKIT_ENV = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}


def curl(*args, timeout: float = 20.0) -> subprocess.CompletedProcess:
    """curl with the system CA store (no --cacert); stdout is the body, -w output appended."""
    return harness.run(["curl", "-sS", *args], timeout=timeout)


def fetch(url: str, data: bytes = None, timeout: float = 10.0):
    """(status, body) through python's ssl with the system default CA store."""
    ctx = ssl.create_default_context()
    try:
        with urllib.request.urlopen(urllib.request.Request(url, data=data), timeout=timeout, context=ctx) as r:
            return r.status, r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.read()


def reporting_page(key: str) -> str:
    """A page that posts its own origin to the stand-in's report endpoint on its own origin.
    The request is synchronous so that the load (and the probe) cannot end before it."""
    return ("<!doctype html><title>report</title><script>"
            "var x = new XMLHttpRequest();"
            f"x.open('POST', '/__report?key={key}', false);"
            "x.send(JSON.stringify(self.origin));"
            "</script>")


class StandInOverTheSandbox(harness.E2ETestCase):
    def setUp(self):
        super().setUp()
        self.standin = self.start_standin()

    def test_pages_by_host_port_and_scheme_through_curl_and_python(self):
        self.standin.page("/hello", "panel page")
        self.standin.page("/hello", "foreign page", host="foreign.test")
        cases = [
            ("https://panel.velka.test/hello", b"panel page"),
            ("https://panel.velka.test:8443/hello", b"panel page"),
            ("http://panel.velka.test/hello", b"panel page"),
            ("https://foreign.test/hello", b"foreign page"),
        ]
        for url, body in cases:
            with self.subTest(url=url):
                done = curl(url)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout.encode(), body)
                self.assertEqual(fetch(url), (200, body))
        self.assertEqual(fetch("https://play.velka.test/nothing-here")[0], 404)
        seen = [(r.scheme, r.host, r.port) for r in self.standin.requests("/hello")]
        self.assertIn(("https", "foreign.test", 443), seen)
        self.assertIn(("https", "panel.velka.test", 8443), seen)
        self.assertIn(("http", "panel.velka.test", 80), seen)

    def test_scripted_signin_replies_and_recorded_requests(self):
        self.standin.queue(harness.SIGNIN_TICKET, json_reply({"error": "no"}, status=401))
        first = curl("-X", "POST", "-H", "Authorization: Bearer tok", "-H", "Content-Type: application/json",
                     "--data", '{"panel":"TICKET_PANEL"}', "-w", " %{http_code}",
                     "https://panel.velka.test/api/sso/ticket")
        second = curl("--no-alpn", "-X", "POST", "--data", '{"panel":"TICKET_PANEL"}', "-w", " %{http_code}",
                      "https://panel.velka.test/api/sso/ticket")
        self.assertTrue(first.stdout.endswith(" 401"), first.stdout)
        body, status = second.stdout.rsplit(" ", 1)
        self.assertEqual((json.loads(body), status), ({"ticket": harness.DEFAULT_TICKET}, "200"))
        request = self.standin.requests(harness.SIGNIN_TICKET)[0]
        self.assertEqual((request.method, request.host, request.header("authorization")),
                         ("POST", "panel.velka.test", "Bearer tok"))
        self.assertEqual(request.json(), {"panel": "TICKET_PANEL"})
        # Whether the client offered ALPN shows in the record.
        self.assertEqual([r.alpn for r in self.standin.requests(harness.SIGNIN_TICKET)], ["http/1.1", None])

    def test_handoff_redirects_to_next_with_a_session_cookie(self):
        done = curl("-i", f"https://panel.velka.test{harness.SIGNIN_SESSION}?ticket=T1&next=%2Fapp%2Finventory%3Fa%3D1")
        self.assertIn("HTTP/1.1 302", done.stdout)
        self.assertIn("Location: /app/inventory?a=1", done.stdout)
        self.assertIn(f"Set-Cookie: {harness.SESSION_COOKIE}=T1;", done.stdout)

    def test_delays_trickles_hangs_drops_and_redirects(self):
        body = "x" * 2000
        self.standin.reply("/slow-head", Reply(body="late", delay=1.0))
        self.standin.reply("/trickle", Reply(body=body, trickle=1.0))
        self.standin.reply("/hang", Reply(hang=True))
        self.standin.reply("/hang-body", Reply(body=body, hang_body=True))
        self.standin.reply("/drop", Reply(drop=True))
        self.standin.reply("/moved", redirect_reply("/landing"))
        self.standin.page("/landing", "landed")

        for path, expected in (("/slow-head", "late"), ("/trickle", body)):
            with self.subTest(path=path):
                start = time.monotonic()
                done = curl(f"https://panel.velka.test{path}")
                # Only the lower bound is certain; how much later the reply comes is the machine's.
                self.assertGreaterEqual(time.monotonic() - start, 0.9)
                self.assertEqual(done.stdout, expected)

        hang = curl("--max-time", "1", "https://panel.velka.test/hang")
        self.assertEqual(hang.returncode, 28, hang.stderr)  # operation timed out
        hang_body = curl("-i", "--max-time", "1", "https://panel.velka.test/hang-body")
        self.assertEqual(hang_body.returncode, 28, hang_body.stderr)
        self.assertIn("Content-Length: 2000", hang_body.stdout)
        drop = curl("https://panel.velka.test/drop")
        self.assertEqual(drop.returncode, 52, drop.stderr)  # empty reply from server
        moved = curl("-L", "https://panel.velka.test/moved")
        self.assertEqual(moved.stdout, "landed")

    def test_stop_frees_the_ports_and_start_serves_again(self):
        self.standin.page("/ping", "pong")
        self.standin.stop()
        refused = curl("https://panel.velka.test/ping")
        self.assertEqual(refused.returncode, 7, refused.stderr)  # could not connect
        self.standin.start()
        self.assertEqual(curl("https://panel.velka.test/ping").stdout, "pong")

    def test_untrusted_certificate_is_refused(self):
        self.standin.untrusted_hosts.add("evil.test")
        self.standin.page("/", "should not be read", host="evil.test")
        done = curl("https://evil.test/")
        self.assertEqual(done.returncode, 60, done.stderr)  # peer certificate cannot be authenticated
        with self.assertRaises(urllib.error.URLError) as caught:
            fetch("https://evil.test/")
        self.assertIsInstance(caught.exception.reason, ssl.SSLCertVerificationError)
        # The certificate is otherwise valid for the name: only its issuer is unknown.
        pinned = curl("--cacert", harness.sandbox.untrusted_ca_file(), "https://evil.test/")
        self.assertEqual(pinned.stdout, "should not be read")
        self.assertTrue(any(e["sni"] == "evil.test" for e in self.standin.tls_errors))
        self.assertEqual(self.standin.requests("/", host="evil.test")[0].header("user-agent").split("/")[0], "curl")


class WebKitOverTheSandbox(harness.E2ETestCase):
    """A real WebKitGTK view (e2e_probe_webkit) against the stand-in."""

    def setUp(self):
        super().setUp()
        self.assertIsNotNone(PROBE, "e2e_probe_webkit is not built")
        self.standin = self.start_standin()
        self.display = self.start_display()
        self.bus = self.start_keyring("none")  # a session bus, so GLib starts none of its own

    def probe(self, url: str, script: str = None):
        args = [url, "20"] + ([script] if script else [])
        shell = self.make_shell(args, binary=PROBE, display=self.display, keyring=self.bus,
                                env=WEBKIT_ENV, name="probe")
        code = shell.run(timeout=40)
        return code, shell.stdout()

    def test_webkit_trusts_the_ca_and_sees_distinct_origins(self):
        self.standin.page("/origin", reporting_page("panel"))
        self.standin.page("/origin", reporting_page("foreign"), host="foreign.test")
        for url, origin, key in (("https://panel.velka.test/origin", "https://panel.velka.test", "panel"),
                                 ("https://foreign.test/origin", "https://foreign.test", "foreign")):
            with self.subTest(url=url):
                code, out = self.probe(url, "self.origin")
                self.assertEqual(code, 0, out)
                self.assertIn(f"load-finished {url}\n", out)
                self.assertIn(f"script: {origin}\n", out)
                self.assertEqual(self.standin.wait_report(key), origin)

    def test_webkit_refuses_an_untrusted_certificate(self):
        self.standin.untrusted_hosts.add("evil.test")
        self.standin.page("/", "should not be read", host="evil.test")
        code, out = self.probe("https://evil.test/")
        self.assertEqual(code, 2, out)
        flags = int(out.rsplit(":", 1)[1])
        self.assertTrue(flags & 1, out)  # G_TLS_CERTIFICATE_UNKNOWN_CA
        self.assertEqual(self.standin.requests(host="evil.test"), [])

    def test_webkit_reports_an_unknown_host_and_a_closed_port(self):
        for url in ("https://nowhere.test/", "https://panel.velka.test:8444/"):
            with self.subTest(url=url):
                code, out = self.probe(url)
                self.assertEqual(code, 1, out)
                self.assertTrue(out.startswith(f"load-failed {url}: "), out)


def png_size(path: str) -> tuple:
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    return struct.unpack(">II", head[16:24])


class DisplayWithWindowManager(harness.E2ETestCase):
    def test_window_geometry_screenshot_and_close(self):
        display = self.start_display(width=1024, height=768)
        app = self.make_shell(["-geometry", "300x120+40+50", "harness self-test"], binary="/usr/bin/xmessage",
                              display=display, name="xmessage").start()
        window = display.wait_window(name="^xmessage$")
        self.assertIsNotNone(display.prop(window, "_NET_FRAME_EXTENTS"), "openbox does not manage it")
        x, y, width, height = display.geometry(window)
        self.assertEqual((width, height), (300, 120))
        shot = display.screenshot(os.path.join(self.artifact_dir(), "xmessage.png"), window=window)
        self.assertEqual(png_size(shot), (300, 120))
        self.assertEqual(png_size(display.screenshot(os.path.join(self.artifact_dir(), "screen.png"))), (1024, 768))
        display.close_window(window)
        harness.wait_until(lambda: not app.running(), 10, what="xmessage to close")


class SecretService(harness.E2ETestCase):
    ATTRS = {"service": "velka.test.desktop", "account": "shared"}

    def test_unlocked_keyring_stores_and_reads(self):
        keyring = self.start_keyring("unlocked")
        stored = keyring.store(self.ATTRS, '{"v":1}', label="record")
        self.assertEqual(stored.returncode, 0, stored.stderr)
        self.assertEqual(keyring.lookup(self.ATTRS), '{"v":1}')
        self.assertIsNone(keyring.lookup({"service": "velka.test.desktop", "account": "other"}))
        items = keyring.search({"service": "velka.test.desktop"})
        self.assertEqual([(i["label"], i["attributes"]["account"]) for i in items], [("record", "shared")])
        keyring.restart()
        self.assertEqual(keyring.lookup(self.ATTRS), '{"v":1}', "the stored keyring did not survive a restart")

    def test_locked_keyring_refuses(self):
        keyring = self.start_keyring("unlocked")
        self.assertEqual(keyring.store(self.ATTRS, "before").returncode, 0)
        keyring.lock()
        self.assertIsNone(keyring.lookup(self.ATTRS))
        refused = keyring.store(self.ATTRS, "after")
        self.assertNotEqual(refused.returncode, 0)
        self.assertIn("locked", refused.stderr)

    def test_locked_mode_and_no_secret_service(self):
        locked = self.start_keyring("locked")
        self.assertNotEqual(locked.store(self.ATTRS, "x").returncode, 0)
        absent = self.start_keyring("none")
        refused = absent.store(self.ATTRS, "x")
        self.assertNotEqual(refused.returncode, 0)
        self.assertIsNone(absent.lookup(self.ATTRS))


class RecordersAndCleanup(harness.E2ETestCase):
    def test_recorder_is_found_by_which_and_records_argv(self):
        recorder = self.make_recorder("spd-say")
        recorder.add("xdg-open", exit_code=3, stdout="opened\n")
        shell = self.make_shell(["-c", 'which spd-say && spd-say -r -50 -l fa "two words"; xdg-open /tmp/x.deb; echo rc=$?'],
                                binary="/bin/sh", recorder=recorder, name="sh")
        self.assertEqual(shell.run(timeout=20), 0, shell.stderr())
        self.assertEqual(shell.stdout(), f"{recorder.bin}/spd-say\nopened\nrc=3\n")
        self.assertEqual([c["argv"] for c in recorder.calls("spd-say")], [["-r", "-50", "-l", "fa", "two words"]])
        self.assertEqual(recorder.calls("xdg-open")[0]["argv"], ["/tmp/x.deb"])

    def test_every_started_process_is_stopped(self):
        self.assertIsNotNone(PROBE, "e2e_probe_webkit is not built")
        standin = self.start_standin()
        # The page shows while its picture never comes, so the load stays open.
        standin.page("/pending", "<!doctype html><body style='background:#c03'><h1>pending</h1><img src='/never'>")
        standin.reply("/never", Reply(hang=True))
        display = self.start_display()
        keyring = self.start_keyring("unlocked")
        probe = self.start_shell(["https://panel.velka.test/pending", "120"], binary=PROBE, display=display,
                                 keyring=keyring, env=WEBKIT_ENV, name="probe")
        standin.wait_request("/never", timeout=20)
        window = display.wait_window(name="^e2e_probe_webkit$")
        self.assertEqual(display.window_pid(window), probe.pid)
        shot = os.path.join(self.artifact_dir(), "webkit.png")
        harness.wait_until(lambda: display.unique_colors(display.screenshot(shot, window=window)) > 2, 30,
                           what="the page to be drawn")
        helpers = descendants_of(probe.pid)
        self.assertTrue(helpers, "WebKit started no helper process?")
        started = [probe.pid, *helpers, display.xvfb.pid, display.wm.pid, keyring.bus.pid, keyring.daemon.pid]
        probe.stop()
        keyring.stop()
        display.stop()
        standin.stop()
        left = [pid for pid in started if alive(pid)]
        self.assertEqual(left, [], "still running: " + ", ".join(_cmdline(p) for p in left))
        self.assertEqual(_others_in_namespace(), [])


def _cmdline(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            command = f.read().replace(b"\0", b" ").decode(errors="replace")
        return f"{pid} {command}"
    except OSError:
        return str(pid)


def _others_in_namespace() -> list:
    """Processes in this network namespace other than this test and the sandbox above it."""
    mine = os.stat("/proc/self/ns/net")
    ancestors, pid = set(), os.getpid()
    while pid > 1:
        ancestors.add(pid)
        with open(f"/proc/{pid}/stat") as f:
            pid = int(f.read().rsplit(")", 1)[1].split()[1])
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ancestors or not alive(int(entry)):
            continue
        try:
            st = os.stat(f"/proc/{entry}/ns/net")
        except OSError:
            continue
        if (st.st_dev, st.st_ino) == (mine.st_dev, mine.st_ino):
            found.append(_cmdline(int(entry)))
    return found


if __name__ == "__main__":
    harness.main()
