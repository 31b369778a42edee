"""What sandbox.sh prepared for this run, and where the build put the programs under test."""

import json
import os
import sys
import tempfile

# The exit code CTest reads as "skipped" (SKIP_RETURN_CODE of every e2e test).
SKIP_EXIT_CODE = 77

PLATFORM_HOST = os.environ.get("VELKA_PLATFORM_HOST", "panel.velka.test")
SECOND_HOST = os.environ.get("VELKA_SECOND_HOST", "play.velka.test")
PLATFORM_ORIGIN = "https://" + PLATFORM_HOST
PANEL_PATH = "/app/inventory"
PANEL_URL = PLATFORM_ORIGIN + PANEL_PATH + "?standalone=1&sv=1.0.0.14"


def inside() -> bool:
    return os.environ.get("VELKA_E2E_SANDBOX") == "1"


def require_sandbox() -> None:
    """Ends the test run with a clear message when it was not started through sandbox.sh."""
    if not inside():
        sys.stderr.write("e2e tests run inside the sandbox: tests/e2e/sandbox.sh /usr/bin/python3 FILE\n")
        sys.exit(2)


def _env_path(name: str) -> str:
    require_sandbox()
    return os.environ[name]


def hosts() -> list:
    """The test host names; each resolves to 127.0.0.1 and is named in the server certificate."""
    return _env_path("VELKA_E2E_HOSTS").split()


def run_dir() -> str:
    return _env_path("VELKA_E2E_DIR")


def ca_file() -> str:
    return _env_path("VELKA_E2E_CA")


def cert_file() -> str:
    return _env_path("VELKA_E2E_CERT")


def key_file() -> str:
    return _env_path("VELKA_E2E_KEY")


def untrusted_ca_file() -> str:
    return _env_path("VELKA_E2E_UNTRUSTED_CA")


def untrusted_cert_file() -> str:
    return _env_path("VELKA_E2E_UNTRUSTED_CERT")


def untrusted_key_file() -> str:
    return _env_path("VELKA_E2E_UNTRUSTED_KEY")


def temp_dir(prefix: str = "e2e-") -> str:
    """A fresh folder inside the run's folder (removed with it when the sandbox ends)."""
    return tempfile.mkdtemp(prefix=prefix, dir=os.path.join(run_dir(), "tmp"))


def targets() -> dict:
    """Target name -> path of every built program listed in e2e-targets.json."""
    path = os.environ.get("VELKA_E2E_TARGETS")
    if not path and os.environ.get("VELKA_BUILD_DIR"):
        path = os.path.join(os.environ["VELKA_BUILD_DIR"], "e2e-targets.json")
    if not path or not os.path.exists(path):
        return {}
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def target(name: str):
    """Path of a built target, or None when the build has no such target (or it is not built)."""
    path = targets().get(name)
    return path if path and os.access(path, os.X_OK) else None


def shell_bin():
    """The shell binary: VELKA_SHELL_BIN, else the velka-inventory target, else None."""
    return os.environ.get("VELKA_SHELL_BIN") or target("velka-inventory")


def require_target(name: str) -> str:
    """The path of a built target; ends the whole test file as skipped when there is none."""
    path = shell_bin() if name == "velka-inventory" else target(name)
    if not path:
        sys.stderr.write(f"skipped: target {name} is not built\n")
        sys.exit(SKIP_EXIT_CODE)
    return path
