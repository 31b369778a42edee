#!/usr/bin/env python3
"""Runs a Windows test program under Wine against stand-in HTTPS servers on loopback.

Usage: https_standin.py WINE PROGRAM [ARGS...]

Made per run, in a private folder: a throwaway certificate authority that the program is told to
trust (VELKA_STANDIN_CA, a DER file), a second one that it is not told about, and certificates
for localhost and 127.0.0.1. Four servers listen on 127.0.0.1: the main one and a second port
(both trusted), one whose certificate comes from the untrusted authority, and a plain-HTTP one.
Their ports reach the program in VELKA_STANDIN as JSON. The program's exit code is ours; every
server is stopped before this script ends."""

import gzip
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_authority(folder, name):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            f"/CN={name}", "-keyout", f"{name}.key", "-out", f"{name}.pem",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def make_server_cert(folder, authority, name):
    with open(os.path.join(folder, f"{name}.ext"), "w") as ext:
        # DNS:127.0.0.1 too: Wine checks an address host against the DNS names only.
        ext.write("subjectAltName=DNS:localhost,DNS:127.0.0.1,IP:127.0.0.1\n"
                  "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
            "-keyout", f"{name}.key", "-out", f"{name}.csr", cwd=folder)
    openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{authority}.pem", "-CAkey",
            f"{authority}.key", "-CAcreateserial", "-days", "2", "-extfile", f"{name}.ext",
            "-out", f"{name}.pem", cwd=folder)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def json(self, value, headers=()):
        self.reply(200, json.dumps(value).encode(), [("Content-Type", "application/json"), *headers])

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length).decode("utf-8", "replace") if length else ""
        path, _, query = self.path.partition("?")
        self.server.hits.append(path)
        ports = self.server.ports
        if path == "/echo":
            self.json({"method": self.command, "body": body, "port": self.server.server_port,
                       "headers": {k.lower(): v for k, v in self.headers.items()}})
        elif path == "/hits":
            self.json({"hits": self.server.hits[:-1]})
        elif path.startswith("/status/"):
            self.reply(int(path[8:]), b"{}", [("Content-Type", "application/json")])
        elif path.startswith("/redirect/"):
            # /redirect/<status>?<location>
            location = query
            for name in ("port", "other_port", "plain_port"):
                location = location.replace("{" + name + "}", str(ports[name]))
            self.reply(int(path[10:]), b"", [("Location", location)])
        elif path.startswith("/hop/"):
            hop, last = (int(x) for x in path[5:].split("/"))
            if hop < last:
                self.reply(308, b"", [("Location", f"/hop/{hop + 1}/{last}")])
            else:
                self.json({"hops": hop})
        elif path == "/cookie":
            self.reply(307, b"", [("Set-Cookie", "session=kept; Path=/"), ("Location", "/echo")])
        elif path == "/gzip-labelled":
            # Plain JSON labelled as gzip: a client that decoded it would fail.
            self.reply(200, b'{"raw":true}', [("Content-Type", "application/json"),
                                              ("Content-Encoding", "gzip")])
        elif path == "/gzip":
            self.reply(200, gzip.compress(b'{"raw":true}'),
                       [("Content-Type", "application/json"), ("Content-Encoding", "gzip")])
        elif path == "/slow-head":
            time.sleep(float(query or "3"))
            self.json({"late": True})
        elif path == "/slow-body":
            payload = b'{"slow":"' + b"x" * 64 + b'"}'
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.flush()
            for i in range(len(payload)):
                time.sleep(float(query or "3") / len(payload))
                self.wfile.write(payload[i:i + 1])
                self.wfile.flush()
        else:
            self.reply(404, b"{}")

    do_POST = handle_any
    do_GET = handle_any


def serve(cert_folder, cert_name, ports, tls=True):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.hits = []
    server.ports = ports
    if tls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(cert_folder, f"{cert_name}.pem"),
                                os.path.join(cert_folder, f"{cert_name}.key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    return server


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 64
    folder = tempfile.mkdtemp(prefix="velka-https-standin-")
    servers = []
    try:
        make_authority(folder, "trusted-ca")
        make_authority(folder, "untrusted-ca")
        make_server_cert(folder, "trusted-ca", "server")
        make_server_cert(folder, "untrusted-ca", "stranger")
        openssl("x509", "-in", "trusted-ca.pem", "-outform", "DER", "-out", "trusted-ca.der",
                cwd=folder)
        ports = {}
        main_server = serve(folder, "server", ports)
        other = serve(folder, "server", ports)
        stranger = serve(folder, "stranger", ports)
        plain = serve(folder, "server", ports, tls=False)
        servers = [main_server, other, stranger, plain]
        ports.update(port=main_server.server_port, other_port=other.server_port,
                     untrusted_port=stranger.server_port, plain_port=plain.server_port)
        env = dict(os.environ)
        env["VELKA_STANDIN"] = json.dumps(ports)
        env["VELKA_STANDIN_CA"] = "Z:" + os.path.join(folder, "trusted-ca.der").replace("/", "\\")
        # No proxy of the host's may stand between the program and loopback.
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"):
            env.pop(name, None)
        return subprocess.run(sys.argv[1:], env=env, timeout=240).returncode
    finally:
        for server in servers:
            server.shutdown()
            server.server_close()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
