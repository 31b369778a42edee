"""The stand-in platform: HTTPS servers on 127.0.0.1:443 and :8443 and plain HTTP on :80.

It serves test pages by host and path, answers the platform's sign-in endpoints with scriptable
replies, records every request, and takes the results that test pages POST to /__report."""

import collections
import dataclasses
import http.server
import json
import mimetypes
import os
import select
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

from . import sandbox
from .procs import wait_until

SIGNIN_TICKET = "/api/sso/ticket"
SIGNIN_CLIENT_SESSION = "/api/sso/client-session"
SIGNIN_SESSION = "/api/sso/session"
SIGNIN_REFRESH = "/api/auth/refresh"
SIGNIN_LOGOUT = "/api/auth/logout"
REPORT_PATH = "/__report"

# What the default sign-in replies hand out.
DEFAULT_TICKET = "ticket-0123456789abcdef"
DEFAULT_USER_ID = "user-1"
DEFAULT_ACCESS_TOKEN = "access-1"
DEFAULT_REFRESH_TOKEN = "refresh-1"
SESSION_COOKIE = "velka_session"


@dataclasses.dataclass
class Reply:
    """One scripted answer.

    body: bytes, str (text/html), or any other JSON value (application/json, written compact).
    headers: extra (name, value) pairs or a dict; a Content-Type or Content-Length given here
    replaces the computed one. delay: seconds before the head. trickle: seconds over which the
    body is sent in small pieces. hang: never answer (held until the client goes or the stand-in
    stops). hang_body: send the head, then never the body. drop: close the connection without a
    reply. redirect: Location (status 302 unless a 3xx status is given). close: close the
    connection after the reply."""

    status: int = 200
    body: object = b""
    headers: object = ()
    content_type: str = None
    delay: float = 0.0
    trickle: float = 0.0
    hang: bool = False
    hang_body: bool = False
    drop: bool = False
    redirect: str = None
    close: bool = False

    def encoded_body(self):
        """(bytes, default content type) of the body."""
        if isinstance(self.body, (bytes, bytearray)):
            return bytes(self.body), "application/octet-stream" if self.body else None
        if isinstance(self.body, str):
            return self.body.encode("utf-8"), "text/html; charset=utf-8"
        if self.body is None:
            return b"", None
        return json.dumps(self.body, separators=(",", ":")).encode("utf-8"), "application/json"


def json_reply(value, status: int = 200, **kw) -> Reply:
    return Reply(status=status, body=value, **kw)


def redirect_reply(location: str, status: int = 302, **kw) -> Reply:
    return Reply(status=status, redirect=location, **kw)


@dataclasses.dataclass
class Request:
    """One request as the stand-in received it."""

    scheme: str
    port: int
    host: str  # from the Host header, lower case, without the port
    method: str
    target: str  # path and query as sent
    path: str
    query: dict  # name -> list of decoded values
    headers: list  # (name, value) pairs in the order received
    body: bytes
    time: float  # time.monotonic() when the head had been read
    sni: str = None
    alpn: str = None  # the protocol negotiated by ALPN, None when the client offered none
    peer: tuple = None  # the client's (address, port): the same for requests on one connection

    def header(self, name: str):
        """The first value of the header (case-insensitive), or None."""
        name = name.lower()
        return next((v for k, v in self.headers if k.lower() == name), None)

    def header_names(self) -> list:
        return [k.lower() for k, _ in self.headers]

    def text(self) -> str:
        return self.body.decode("utf-8", errors="replace")

    def json(self):
        return json.loads(self.body)


def _safe_next(path: str) -> str:
    return path if path.startswith("/") and not path.startswith("//") else "/"


def _session_handoff(request: Request) -> Reply:
    ticket = (request.query.get("ticket") or [""])[0]
    target = _safe_next((request.query.get("next") or ["/"])[0])
    return redirect_reply(target, headers=[
        ("Set-Cookie", f"{SESSION_COOKIE}={urllib.parse.quote(ticket)}; Path=/; Secure; HttpOnly")])


def default_signin_replies() -> dict:
    """Path -> reply of a platform where every sign-in step succeeds."""
    return {
        SIGNIN_TICKET: json_reply({"ticket": DEFAULT_TICKET}),
        SIGNIN_CLIENT_SESSION: json_reply({"user": {"id": DEFAULT_USER_ID}, "token": DEFAULT_ACCESS_TOKEN,
                                           "refreshToken": DEFAULT_REFRESH_TOKEN}),
        SIGNIN_REFRESH: json_reply({"token": DEFAULT_ACCESS_TOKEN, "refreshToken": DEFAULT_REFRESH_TOKEN}),
        SIGNIN_LOGOUT: json_reply({"ok": True}),
        SIGNIN_SESSION: _session_handoff,
    }


class _Route:
    def __init__(self):
        self.standing = None
        self.queue = collections.deque()


class StandIn:
    """Start with start() (or use as a context manager); stop() frees the ports, start() again
    listens on the same ones (a platform that goes away and comes back)."""

    def __init__(self, https_ports=(443, 8443), http_ports=(80,), signin_defaults=True):
        self.https_ports = tuple(https_ports)
        self.http_ports = tuple(http_ports)
        self.untrusted_hosts = set()  # SNI names (or "*") answered with the untrusted certificate
        self.log_dir = sandbox.temp_dir("standin-")
        self._log_file = open(os.path.join(self.log_dir, "standin.log"), "a", encoding="utf-8")
        self._lock = threading.Lock()
        self._routes = {}
        self._requests = []
        self._reports = collections.defaultdict(list)
        self.tls_errors = []  # dicts: port, sni, error
        self._servers = []
        self._threads = []
        self._connections = set()
        self._stopping = threading.Event()
        self._trusted_ctx = self._context(sandbox.cert_file(), sandbox.key_file())
        self._untrusted_ctx = self._context(sandbox.untrusted_cert_file(), sandbox.untrusted_key_file())
        self._trusted_ctx.sni_callback = self._on_sni
        if signin_defaults:
            for path, reply in default_signin_replies().items():
                self.reply(path, reply)

    # Lifecycle --------------------------------------------------------------------------------

    def start(self):
        if self._servers:
            return self
        self._stopping.clear()
        try:
            for port in self.https_ports:
                self._servers.append(_Server(self, port, tls=True))
            for port in self.http_ports:
                self._servers.append(_Server(self, port, tls=False))
        except OSError:
            self.stop()
            raise
        for server in self._servers:
            thread = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05},
                                      name=f"standin-{server.server_port}", daemon=True)
            thread.start()
            self._threads.append(thread)
        return self

    def stop(self):
        """Stops listening and cuts every open connection (held replies included)."""
        self._stopping.set()
        for server in self._servers:
            server.shutdown()
            server.server_close()
        with self._lock:
            connections = list(self._connections)
        for conn in connections:
            try:
                conn.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for thread in self._threads:
            thread.join(5)
        self._servers, self._threads = [], []

    def restart(self):
        self.stop()
        return self.start()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()
        self._log_file.close()

    # Scripting ---------------------------------------------------------------------------------

    def reply(self, path: str, reply, host: str = None):
        """The standing reply for path (any host, or only host): a Reply or a callable taking the
        Request and returning a Reply."""
        with self._lock:
            self._routes.setdefault((host, path), _Route()).standing = reply

    def queue(self, path: str, *replies, host: str = None):
        """One-shot replies for path, used in order before the standing reply."""
        with self._lock:
            self._routes.setdefault((host, path), _Route()).queue.extend(replies)

    def clear(self, path: str, host: str = None):
        with self._lock:
            self._routes.pop((host, path), None)

    def page(self, path: str, content, host: str = sandbox.PLATFORM_HOST, content_type: str = None,
             headers=()):
        """Serves content (str, bytes) at path on host (None: every host)."""
        self.reply(path, Reply(body=content, content_type=content_type, headers=headers), host=host)

    def file(self, path: str, file_path: str, host: str = sandbox.PLATFORM_HOST, content_type: str = None):
        """Serves a file, read at each request."""
        ctype = content_type or mimetypes.guess_type(file_path)[0] or "application/octet-stream"

        def serve(_request):
            with open(file_path, "rb") as f:
                return Reply(body=f.read(), content_type=ctype)

        self.reply(path, serve, host=host)

    def url(self, path: str = "/", host: str = sandbox.PLATFORM_HOST, port: int = 443,
            scheme: str = "https") -> str:
        default = 443 if scheme == "https" else 80
        return f"{scheme}://{host}{'' if port == default else f':{port}'}{path}"

    # Observations ------------------------------------------------------------------------------

    def requests(self, path: str = None, host: str = None, method: str = None) -> list:
        with self._lock:
            return [r for r in self._requests if (path is None or r.path == path)
                    and (host is None or r.host == host) and (method is None or r.method == method)]

    def wait_requests(self, path: str, count: int = 1, timeout: float = 10.0, host: str = None) -> list:
        """The matching requests once there are at least count of them."""
        def enough():
            found = self.requests(path, host)
            return found if len(found) >= count else None

        return wait_until(enough, timeout, what=f"{count} request(s) to {path}")

    def wait_request(self, path: str, timeout: float = 10.0, host: str = None) -> Request:
        return self.wait_requests(path, 1, timeout, host)[0]

    def clear_requests(self):
        with self._lock:
            self._requests.clear()

    def reports(self, key: str) -> list:
        """Every value posted under key, oldest first."""
        with self._lock:
            return list(self._reports.get(key, []))

    def wait_report(self, key: str, timeout: float = 10.0):
        """The latest value a page posted under key, waiting until there is one."""
        return wait_until(lambda: self.reports(key), timeout, what=f"report {key!r}")[-1]

    # Serving -----------------------------------------------------------------------------------

    @staticmethod
    def _context(cert: str, key: str) -> ssl.SSLContext:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        ctx.set_alpn_protocols(["http/1.1"])
        return ctx

    def _on_sni(self, sslsock, server_name, _ctx):
        sslsock.velka_sni = server_name
        if server_name in self.untrusted_hosts or "*" in self.untrusted_hosts:
            sslsock.context = self._untrusted_ctx
        return None

    def _log(self, line: str):
        with self._lock:
            self._log_file.write(f"{time.strftime('%H:%M:%S')} {line}\n")
            self._log_file.flush()

    def _track(self, conn, add: bool):
        with self._lock:
            (self._connections.add if add else self._connections.discard)(conn)

    def _pick(self, host: str, path: str):
        with self._lock:
            for key in ((host, path), (None, path)):
                route = self._routes.get(key)
                if route is None:
                    continue
                if route.queue:
                    return route.queue.popleft()
                if route.standing is not None:
                    return route.standing
        return Reply(status=404, body="not found\n", content_type="text/plain")

    def _serve(self, handler):
        body = _read_body(handler)
        if body is None:
            handler.close_connection = True
            return
        conn = handler.connection
        host_header = handler.headers.get("Host") or ""
        host = urllib.parse.urlsplit("//" + host_header).hostname or getattr(conn, "velka_sni", "") or ""
        split = urllib.parse.urlsplit(handler.path)
        request = Request(
            scheme="https" if handler.server.tls else "http", port=handler.server.server_port,
            host=host.lower(), method=handler.command, target=handler.path, path=split.path,
            query=urllib.parse.parse_qs(split.query, keep_blank_values=True),
            headers=list(handler.headers.items()), body=body, time=time.monotonic(),
            sni=getattr(conn, "velka_sni", None),
            alpn=conn.selected_alpn_protocol() if isinstance(conn, ssl.SSLSocket) else None,
            peer=tuple(handler.client_address))
        with self._lock:
            self._requests.append(request)
        if request.path == REPORT_PATH:
            reply = self._take_report(request)
        else:
            reply = self._pick(request.host, request.path)
            if callable(reply):
                reply = reply(request)
        self._log(f"{request.port} {request.method} {request.host}{request.target} -> "
                  f"{'hang' if reply.hang else 'drop' if reply.drop else reply.status}")
        self._send(handler, request, reply)

    def _take_report(self, request: Request) -> Reply:
        cors = [("Access-Control-Allow-Origin", "*"), ("Access-Control-Allow-Methods", "POST, GET"),
                ("Access-Control-Allow-Headers", "content-type")]
        if request.method == "OPTIONS":
            return Reply(status=204, headers=cors)
        if request.method != "POST":
            with self._lock:
                return json_reply(dict(self._reports), headers=cors)
        try:
            value = request.json()
        except ValueError:
            value = request.text()
        key = (request.query.get("key") or [None])[0]
        if key is None and isinstance(value, dict) and "key" in value:
            key, value = value["key"], value.get("value")
        with self._lock:
            self._reports[str(key)].append(value)
        return json_reply({"ok": True}, headers=cors)

    def _hold(self, conn, seconds: float = 600.0):
        """Waits until the stand-in stops, the client goes away, or seconds pass."""
        deadline = time.monotonic() + seconds
        while not self._stopping.is_set() and time.monotonic() < deadline:
            try:
                readable, _, _ = select.select([conn], [], [], 0.1)
                if readable and not conn.recv(4096):
                    return
            except (OSError, ValueError):
                return

    def _send(self, handler, request: Request, reply: Reply):
        if reply.delay and self._stopping.wait(reply.delay):
            handler.close_connection = True
            return
        if reply.drop or reply.hang:
            if reply.hang:
                self._hold(handler.connection)
            handler.close_connection = True
            return
        status = reply.status
        if reply.redirect and not 300 <= status < 400:
            status = 302
        body, default_type = reply.encoded_body()
        headers = list(reply.headers.items() if isinstance(reply.headers, dict) else reply.headers)
        names = {k.lower() for k, _ in headers}
        content_type = reply.content_type or default_type
        if content_type and "content-type" not in names:
            headers.insert(0, ("Content-Type", content_type))
        if "content-length" not in names:
            headers.append(("Content-Length", str(len(body))))
        if reply.redirect:
            headers.append(("Location", reply.redirect))
        if reply.close:
            headers.append(("Connection", "close"))
            handler.close_connection = True
        handler.send_response(status)
        for name, value in headers:
            handler.send_header(name, value)
        handler.end_headers()
        if request.method == "HEAD" or status in (204, 304):
            return
        if reply.hang_body:
            self._hold(handler.connection)
            handler.close_connection = True
            return
        if reply.trickle and body:
            pieces = max(1, min(len(body), int(reply.trickle * 10)))
            step = -(-len(body) // pieces)
            pause = reply.trickle / pieces
            for i in range(0, len(body), step):
                handler.wfile.write(body[i:i + step])
                if self._stopping.wait(pause):
                    handler.close_connection = True
                    return
        else:
            handler.wfile.write(body)


def _read_body(handler):
    """The request body (Content-Length or chunked); None when the connection broke."""
    try:
        if "chunked" in (handler.headers.get("Transfer-Encoding") or "").lower():
            chunks = []
            while True:
                size = int(handler.rfile.readline().split(b";")[0].strip() or b"0", 16)
                if size == 0:
                    while handler.rfile.readline() not in (b"\r\n", b"\n", b""):
                        pass
                    return b"".join(chunks)
                chunks.append(handler.rfile.read(size))
                handler.rfile.readline()
        length = int(handler.headers.get("Content-Length") or 0)
        return handler.rfile.read(length) if length else b""
    except (OSError, ValueError):
        return None


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "VelkaStandIn/1"
    sys_version = ""
    timeout = 60

    def _any(self):
        self.server.standin._serve(self)

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_OPTIONS = do_HEAD = _any

    def log_message(self, fmt, *args):
        pass


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    block_on_close = False
    allow_reuse_address = True

    def __init__(self, standin: StandIn, port: int, tls: bool):
        self.standin = standin
        self.tls = tls
        super().__init__(("127.0.0.1", port), _Handler)

    def finish_request(self, request, client_address):
        conn = request
        # A reply goes out as two writes, head then body; with Nagle's algorithm the body would
        # wait for the client's delayed acknowledgement of the head (about 40 ms on Linux).
        request.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.standin._track(conn, True)
        try:
            if self.tls:
                # The handshake runs here, on the connection's own thread, so that a client that
                # stalls it holds up nobody else.
                conn = self.standin._trusted_ctx.wrap_socket(request, server_side=True,
                                                             do_handshake_on_connect=False)
                self.standin._track(request, False)
                self.standin._track(conn, True)
                conn.settimeout(10)
                try:
                    conn.do_handshake()
                except (ssl.SSLError, OSError) as e:
                    with self.standin._lock:
                        self.standin.tls_errors.append({"port": self.server_port, "error": str(e),
                                                        "sni": getattr(conn, "velka_sni", None)})
                    return
                conn.settimeout(None)
            _Handler(conn, client_address, self)
        finally:
            self.standin._track(conn, False)
            try:
                conn.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        if isinstance(sys.exc_info()[1], (OSError, ssl.SSLError)):
            return  # a client that went away
        super().handle_error(request, client_address)
