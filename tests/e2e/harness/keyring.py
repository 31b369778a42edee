"""A private D-Bus session bus with a real Secret Service (gnome-keyring-daemon) on it.

mode "unlocked": the default collection is open; "locked": it exists but is locked; "none": a bus
with no Secret Service at all. The bus activates nothing (it has no service folders), so no prompt
can appear and a missing service stays missing."""

import os
import select
import subprocess
import time

from . import sandbox
from .procs import Proc, run, wait_until

SECRETS_NAME = "org.freedesktop.secrets"
SECRETS_PATH = "/org/freedesktop/secrets"
SERVICE_IFACE = "org.freedesktop.Secret.Service"

_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Keyring:
    def __init__(self, mode: str = "unlocked", password: str = "e2e-keyring-password"):
        if mode not in ("unlocked", "locked", "none"):
            raise ValueError(f"unknown keyring mode {mode!r}")
        self.mode = mode
        self.password = password
        self.dir = sandbox.temp_dir("keyring-")
        self.home = os.path.join(self.dir, "home")
        self.runtime_dir = os.path.join(self.dir, "run")
        for path in (self.home, self.runtime_dir):
            os.makedirs(path, mode=0o700, exist_ok=True)
        self.address = None
        self.bus = None
        self.daemon = None

    # Lifecycle ---------------------------------------------------------------------------------

    def start(self, timeout: float = 15.0):
        config = os.path.join(self.dir, "bus.conf")
        with open(config, "w", encoding="utf-8") as f:
            f.write(_BUS_CONFIG.format(dir=self.runtime_dir))
        read_fd, write_fd = os.pipe()
        try:
            self.bus = Proc(["dbus-daemon", "--config-file", config, "--nofork", "--nopidfile",
                             f"--print-address={write_fd}"], name="dbus-daemon", pass_fds=(write_fd,),
                            log_dir=self.dir)
            os.close(write_fd)
            write_fd = None
            self.address = _read_line(read_fd, timeout, lambda: self.bus.stderr())
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)
        if self.mode != "none":
            self._start_daemon(timeout)
            if self.mode == "locked":
                self.lock()
        return self

    def _start_daemon(self, timeout: float):
        self.daemon = Proc(["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
                           name="gnome-keyring", stdin=subprocess.PIPE, log_dir=self.dir,
                           env={**self._env(), "PATH": os.environ.get("PATH", "/usr/bin:/bin")})
        self.daemon.popen.stdin.write(self.password.encode())
        self.daemon.popen.stdin.close()

        def ready():
            if not self.daemon.running():
                raise RuntimeError(f"gnome-keyring-daemon ended: {self.daemon.stderr()}")
            return self.default_collection()

        wait_until(ready, timeout, what="the Secret Service's default collection")

    def restart(self):
        """Stops and starts again on the same stored keyrings (they come back unlocked unless the
        mode is "locked")."""
        self.stop()
        return self.start()

    def stop(self):
        for proc in (self.daemon, self.bus):
            if proc:
                proc.stop()
        self.daemon = self.bus = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def _env(self) -> dict:
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "HOME": self.home,
                "XDG_RUNTIME_DIR": self.runtime_dir,
                "XDG_DATA_HOME": os.path.join(self.home, ".local", "share")}

    def env(self) -> dict:
        """What a client needs to reach this Secret Service."""
        return {"DBUS_SESSION_BUS_ADDRESS": self.address}

    # Operations --------------------------------------------------------------------------------

    def _dbus(self, method: str, *args: str) -> subprocess.CompletedProcess:
        return run(["dbus-send", "--session", "--print-reply", f"--dest={SECRETS_NAME}", SECRETS_PATH,
                    f"{SERVICE_IFACE}.{method}", *args], env={**os.environ, **self._env()}, timeout=10)

    def default_collection(self):
        """Object path of the collection behind the "default" alias, or None."""
        done = self._dbus("ReadAlias", "string:default")
        for line in done.stdout.splitlines():
            if "object path" in line:
                path = line.split('"')[1]
                return None if path == "/" else path
        return None

    def lock(self):
        # Under load the daemon can answer before its default alias is set; wait for it.
        collection = None
        deadline = time.monotonic() + 10
        while collection is None and time.monotonic() < deadline:
            collection = self.default_collection()
            if collection is None:
                time.sleep(0.1)
        if collection is None:
            raise RuntimeError("cannot lock the keyring: it has no default collection")
        done = self._dbus("Lock", f"array:objpath:{collection}")
        if done.returncode != 0:
            raise RuntimeError(f"cannot lock the keyring: {done.stderr.strip()}")

    def _secret_tool(self, argv, input=None) -> subprocess.CompletedProcess:
        return run(["secret-tool", *argv], env={**os.environ, **self._env()}, input=input, timeout=15)

    @staticmethod
    def _attrs(attributes: dict) -> list:
        return [str(x) for kv in attributes.items() for x in kv]

    def store(self, attributes: dict, secret: str, label: str = "e2e") -> subprocess.CompletedProcess:
        """Stores secret under the attributes with secret-tool; the CompletedProcess (returncode 0
        on success, the refusal on stderr)."""
        return self._secret_tool(["store", f"--label={label}", *self._attrs(attributes)], input=secret)

    def lookup(self, attributes: dict):
        """The secret stored under the attributes, or None (none stored, or the store refused)."""
        done = self._secret_tool(["lookup", *self._attrs(attributes)])
        return done.stdout if done.returncode == 0 else None

    def clear(self, attributes: dict) -> subprocess.CompletedProcess:
        return self._secret_tool(["clear", *self._attrs(attributes)])

    def search(self, attributes: dict) -> list:
        """Every unlocked item whose attributes include these: dicts with label, secret and
        attributes."""
        done = self._secret_tool(["search", "--all", *self._attrs(attributes)])
        items, item = [], None
        for line in (done.stdout + done.stderr).splitlines():
            if line.startswith("["):
                item = {"attributes": {}}
                items.append(item)
            elif item is not None and " = " in line:
                key, value = line.split(" = ", 1)
                if key.startswith("attribute."):
                    item["attributes"][key[len("attribute."):]] = value
                else:
                    item[key] = value
        return items


def _read_line(fd: int, timeout: float, why) -> str:
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise TimeoutError(f"no bus address: {why()}")
        chunk = os.read(fd, 4096)
        if not chunk:
            raise RuntimeError(f"dbus-daemon ended: {why()}")
        data += chunk
    return data.decode().strip()
