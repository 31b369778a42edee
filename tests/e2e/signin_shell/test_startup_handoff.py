# e2e-timeout: 120
"""The start-up sign-in in the real shell: a stored record is refreshed, written back with the
rotated refresh token and turned into a ticket, and the main window opens at the platform's
session address with it, landing signed in on the start address's path while the page still
learns the start address itself."""

import urllib.parse

import harness
from harness import PANEL_URL, PLATFORM_HOST, standin
from harness.standin import json_reply

import signin_shell as ss


class StartupHandOffTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.display = self.start_display()
        self.account = self.account(self.start_keyring())
        self.ticket = self.secret("tk-")
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({"ticket": self.ticket}))
        self.refresh = ss.RotatingRefresh(self)
        self.platform.reply(standin.SIGNIN_REFRESH, self.refresh)

    def hand_off(self, args, landing_path: str, next_path: str, next_encoded: str):
        stored = self.secret("rt-stored-")
        self.account.store_record("user-7", stored)
        self.platform.page(landing_path.split("?")[0], ss.page("landing"), host=PLATFORM_HOST)
        shell = self.account.shell(args, display=self.display)
        ss.wait_log(shell, ss.START_HAND_OFF)

        session = self.platform.wait_request(standin.SIGNIN_SESSION, timeout=20)
        self.assertEqual(session.method, "GET")
        self.assertEqual(session.host, PLATFORM_HOST)
        self.assertEqual(session.query, {"ticket": [self.ticket], "next": [next_path]})
        self.assertEqual(session.target, f"{standin.SIGNIN_SESSION}?ticket={self.ticket}&next={next_encoded}")

        report = self.platform.wait_report("landing", timeout=20)
        start_address = args[0] if args else PANEL_URL
        self.assertEqual(report["href"], f"https://{PLATFORM_HOST}{landing_path}")
        self.assertEqual(report["panel_url"], start_address, "the page learns the start address")
        landing = self.platform.requests(landing_path.split("?")[0])[-1]
        self.assertIn(f"{ss.SESSION_COOKIE}=", landing.header("Cookie") or "", "the page opens signed in")

        # One refresh with the stored token, one ticket for the refreshed access token.
        self.assertEqual([c["received"] for c in self.refresh.calls], [stored])
        ticket_request = self.platform.wait_request(standin.SIGNIN_TICKET)
        self.assertTrue(ticket_request.header("Authorization").startswith("Bearer at-rot-"))
        refresh_request = self.platform.wait_request(standin.SIGNIN_REFRESH)
        # The window's first load (the session address) comes only after both requests.
        self.assertEqual([r.path for r in self.platform.requests()][:3],
                         [standin.SIGNIN_REFRESH, standin.SIGNIN_TICKET, standin.SIGNIN_SESSION])
        self.assertEqual(ticket_request.peer, refresh_request.peer,
                         "both requests of the start go over one connection")
        # The entry keeps the user and holds the rotated token.
        record = self.account.record(self.refresh.calls[0]["issued"])
        self.assertEqual((record[0], record[1], record[3]), ("record", "user-7", "token=same"))
        self.assertEqual(ss.log_lines(shell), [ss.START_HAND_OFF])
        shell.stop()

    def test_panel_address_hands_off_to_its_path(self):
        self.hand_off([], ss.PANEL_NEXT, ss.PANEL_NEXT, ss.PANEL_NEXT_ENCODED)

    def test_a_start_address_of_its_own_keeps_its_path(self):
        path = "/deep/page?x=1&y=%C3%A9"
        self.hand_off([f"https://{PLATFORM_HOST}{path}"], path, path, urllib.parse.quote(path, safe=""))

    def test_ticket_refused_after_the_refresh_deletes_the_rotated_entry(self):
        self.account.store_record("user-7", self.secret("rt-stored-"))
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({}, status=403))
        self.platform.page("/app/inventory", ss.page("panel"), host=PLATFORM_HOST)
        shell = self.account.shell(display=self.display)
        ss.wait_log(shell, ss.own_sign_in("refused"))
        self.assertEqual(len(self.refresh.calls), 1)
        harness.wait_until(lambda: self.platform.reports("panel"), 20, what="the panel page")
        self.assertEqual(self.platform.requests(standin.SIGNIN_SESSION), [])
        self.assertEqual(self.platform.reports("panel")[-1]["href"], PANEL_URL)
        self.assertEqual(self.account.record(), ["no-record"])


if __name__ == "__main__":
    harness.main()
