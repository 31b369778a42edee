"""Runs e2e_probe_signin_net: one endpoint call or credential-store operation per run, its
outcome one JSON line on standard output. Shared by tests/e2e/signin_net and tests/e2e/vault."""

import json
import os
import socket
import subprocess
import threading
import time

import harness

PROBE_TARGET = "e2e_probe_signin_net"


def probe_path() -> str:
    return harness.require_target(PROBE_TARGET)


class Outcome:
    """One probe run: result (the parsed JSON line), the raw streams, and the wall time."""

    def __init__(self, done: subprocess.CompletedProcess, seconds: float):
        self.returncode = done.returncode
        self.stdout = done.stdout
        self.stderr = done.stderr
        self.seconds = seconds
        lines = [line for line in done.stdout.splitlines() if line.strip()]
        self.result = json.loads(lines[-1]) if lines else None

    @property
    def ok(self) -> bool:
        return bool(self.result and self.result.get("ok"))

    @property
    def error(self):
        return self.result.get("error") if self.result else None

    @property
    def value(self):
        return self.result.get("value") if self.result else None

    def __repr__(self):
        return f"Outcome(rc={self.returncode}, {self.result}, stderr={self.stderr!r}, {self.seconds:.1f}s)"


def clean_env(extra: dict = None) -> dict:
    """A small environment: no proxy, no display (no D-Bus autolaunch), a private HOME."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": harness.temp_dir("probe-home-"),
           "TMPDIR": os.environ.get("TMPDIR", "/tmp"), "LANG": "C.UTF-8"}
    for name, value in (extra or {}).items():
        if value is None:
            env.pop(name, None)
        else:
            env[name] = value
    return env


def run_probe(*args, env: dict = None, timeout: float = 40.0) -> Outcome:
    started = time.monotonic()
    done = subprocess.run([probe_path(), *[str(a) for a in args]], env=clean_env(env),
                          capture_output=True, text=True, timeout=timeout)
    return Outcome(done, time.monotonic() - started)


def run_probes_concurrently(calls: dict, env: dict = None, timeout: float = 40.0) -> dict:
    """name -> args tuple; runs every probe at once and gives name -> Outcome."""
    results = {}

    def one(name, args):
        results[name] = run_probe(*args, env=env, timeout=timeout)

    threads = [threading.Thread(target=one, args=item, daemon=True) for item in calls.items()]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join(timeout + 5)
    return results


class SilentListener:
    """A TCP port on 127.0.0.1 that accepts connections and never sends a byte (a TLS handshake
    that never completes). Context manager; closes every connection at its end."""

    def __init__(self, port: int):
        self.port = port
        self.accepted = 0
        self._sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind(("127.0.0.1", port))
        self._sock.listen(16)
        self._sock.settimeout(0.1)
        self._conns = []
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._accept, daemon=True)

    def _accept(self):
        while not self._stop.is_set():
            try:
                conn, _ = self._sock.accept()
            except OSError:
                continue
            self._conns.append(conn)
            self.accepted += 1

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(5)
        for conn in self._conns:
            conn.close()
        self._sock.close()


class ConnectProxy:
    """A plain-HTTP forward proxy that serves only CONNECT, tunnels to 127.0.0.1 and records each
    CONNECT target. Context manager."""

    def __init__(self, port: int = 3128):
        self.port = port
        self.targets = []
        self._lock = threading.Lock()
        self._sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self._sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self._sock.bind(("127.0.0.1", port))
        self._sock.listen(16)
        self._sock.settimeout(0.1)
        self._stop = threading.Event()
        self._threads = []
        self._thread = threading.Thread(target=self._accept, daemon=True)

    @property
    def url(self) -> str:
        return f"http://127.0.0.1:{self.port}"

    def _accept(self):
        while not self._stop.is_set():
            try:
                conn, _ = self._sock.accept()
            except OSError:
                continue
            thread = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            thread.start()
            self._threads.append(thread)

    def _serve(self, client):
        upstream = None
        try:
            client.settimeout(10)
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = client.recv(4096)
                if not chunk:
                    return
                head += chunk
            request_line = head.split(b"\r\n", 1)[0].decode("latin-1")
            method, target = request_line.split(" ")[:2]
            with self._lock:
                self.targets.append(target)
            if method != "CONNECT":
                client.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
                return
            port = int(target.rsplit(":", 1)[1])
            upstream = socket.create_connection(("127.0.0.1", port), timeout=10)
            client.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
            self._pump(client, upstream)
        except (OSError, ValueError, IndexError):
            pass
        finally:
            client.close()
            if upstream:
                upstream.close()

    def _pump(self, a, b):
        import select
        a.settimeout(None)
        b.settimeout(None)
        while not self._stop.is_set():
            readable, _, _ = select.select([a, b], [], [], 0.1)
            for sock in readable:
                data = sock.recv(65536)
                if not data:
                    return
                (b if sock is a else a).sendall(data)

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join(5)
        for thread in self._threads:
            thread.join(5)
        self._sock.close()
