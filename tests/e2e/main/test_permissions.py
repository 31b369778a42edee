"""The permission table as a table: the main window walks through pages of many origins, each
calling the shell's commands and the window service's own; what each call answers shows whether
the table let it through."""

import harness
from harness import PLATFORM_HOST, SECOND_HOST, E2ETestCase

import main_pages
from main_pages import answer, call, listen, not_allowed, not_found

MAKER_DOMAIN = PLATFORM_HOST.split(".", 1)[1]

# (label, origin of the page, allowed by the table, own page of the shell)
ORIGINS = [
    ("platform origin", f"https://{PLATFORM_HOST}", True, True),
    ("second origin", f"https://{SECOND_HOST}", True, False),
    ("subdomain", f"https://x.{MAKER_DOMAIN}", True, False),
    ("bare maker domain", f"https://{MAKER_DOMAIN}", False, False),
    ("plain http", f"http://{PLATFORM_HOST}", False, False),
    ("another port", f"https://{PLATFORM_HOST}:8443", False, False),
    ("foreign host", "https://foreign.test", False, False),
]

CALLS = [
    call("velka_app_ready"),
    call("lumo_devtools"),
    listen("velka://update-progress"),
    call("velka_no_such_command"),
]


def expected(allowed: bool, own: bool) -> list:
    if not allowed:
        return [not_allowed("velka_app_ready"), not_allowed("lumo_devtools"),
                not_allowed("plugin:event|listen"), not_allowed("velka_no_such_command")]
    return ["null" if own else "error: ready: not the application's own page",
            not_found("lumo_devtools"), '"function"', not_allowed("velka_no_such_command")]


# (label asked of velka_open_window, the label the window gets, allowed by the table); main is the
# window the shell opens itself.
WINDOWS = [
    (None, "main", True),
    ("velka-battle-1", "velka-battle-1", True),
    ("private-x", "private-x", True),
    (None, "velka-game", False),  # opened without a label
]


class PermissionTableTest(E2ETestCase):
    def test_window_labels_and_origins(self):
        standin = self.start_standin()
        display = self.start_display()
        # Each window walks through one page per origin, each page going on to the next.
        for _, label, _ in WINDOWS:
            for i, (origin_label, origin, _, _) in enumerate(ORIGINS):
                next_url = (ORIGINS[i + 1][1] + f"/acl/{label}/{i + 1}"
                            if i + 1 < len(ORIGINS) else None)
                content = main_pages.page(f"{label} @ {origin_label}", CALLS, next_url)
                host = origin.split("://", 1)[1].split(":")[0]
                standin.page(f"/acl/{label}/{i}", content, host=host)
        # The main window opens the others, then starts its own walk.
        opens = []
        for asked, label, _ in WINDOWS[1:]:
            args = {"url": f"https://{PLATFORM_HOST}/acl/{label}/0"}
            if asked:
                args["label"] = asked
            opens.append(call("velka_open_window", args))
        standin.page("/acl/open", main_pages.page("opener", opens, f"https://{PLATFORM_HOST}/acl/main/0"),
                     host=PLATFORM_HOST)
        self.start_shell([f"https://{PLATFORM_HOST}/acl/open"], display=display,
                         env={"VELKA_SHARED_SIGNIN": "0"})

        opener = standin.wait_report("opener", timeout=20)
        self.assertEqual([answer(r) for r in opener["calls"]], ["null"] * len(opens))
        for _, label, window_allowed in WINDOWS:
            for origin_label, origin, origin_allowed, own in ORIGINS:
                with self.subTest(window=label, origin=origin_label):
                    report = standin.wait_report(f"{label} @ {origin_label}", timeout=20)
                    self.assertEqual(report["origin"], origin)
                    self.assertEqual([answer(r) for r in report["calls"]],
                                     expected(window_allowed and origin_allowed,
                                              own and label == "main"))


if __name__ == "__main__":
    harness.main()
