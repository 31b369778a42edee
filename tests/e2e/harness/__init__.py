"""The end-to-end harness (stdlib only). Test files run inside tests/e2e/sandbox.sh; see
tests/e2e/README.md."""

from . import sandbox
from .display import Display
from .keyring import Keyring
from .procs import Proc, descendants_of, run, stop_all, wait_until
from .recorder import Recorder
from .sandbox import (PANEL_PATH, PANEL_URL, PLATFORM_HOST, PLATFORM_ORIGIN, SECOND_HOST, SKIP_EXIT_CODE,
                      require_target, shell_bin, target, temp_dir)
from .shell import Shell
from .standin import (DEFAULT_ACCESS_TOKEN, DEFAULT_REFRESH_TOKEN, DEFAULT_TICKET, DEFAULT_USER_ID,
                      REPORT_PATH, SESSION_COOKIE, SIGNIN_CLIENT_SESSION, SIGNIN_LOGOUT, SIGNIN_REFRESH,
                      SIGNIN_SESSION, SIGNIN_TICKET, Reply, Request, StandIn, json_reply, redirect_reply)
from .testcase import E2ETestCase, main
