# e2e-timeout: 120
"""The three sign-in jobs as the commands run them (through the tool probe), against a real
Secret Service and the stand-in platform: their results, their one log line each, the requests
they send and what they leave in the store and the record directory."""

import os
import time

from harness import standin
from harness.keyring import Keyring
from harness.standin import Reply, json_reply

import signin_common as sc
from signin_common import TOOL, User

LOG = "[velka-signin] "


class JobTest(sc.SignInCase):
    signin_defaults = False

    def setUp(self):
        super().setUp()
        self.ticket = sc.secret("tk-")
        self.access = sc.secret("at-")
        self.session_access = sc.secret("sat-")
        self.refresh = sc.secret("rt-")
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({"ticket": self.ticket}))
        self.platform.reply(standin.SIGNIN_CLIENT_SESSION, json_reply(
            {"user": {"id": "user-9"}, "token": self.session_access, "refreshToken": self.refresh}))
        self.platform.reply(standin.SIGNIN_LOGOUT, json_reply({"ok": True}))

    def job(self, *args, env=None):
        run = sc.run(self.user, TOOL, ["job", args[0], self.user.signin_dir, *args[1:]], env=env)
        self.assertEqual(run.code, 0, run)
        return run

    def assert_job(self, run, result: str, log: str):
        self.assertEqual(run.out, f"result {result}\n", run)
        self.assertEqual(run.err, f"{LOG}{log}\n", run)

    def store_record(self, token=None):
        text = sc.record_json("user-old", token or sc.secret("rt-old-"))
        self.assertEqual(sc.tool(self.user, "vault-write", text), "ok")
        return text

    # mint --------------------------------------------------------------------------------------

    def test_mint_writes_the_record(self):
        before = int(time.time() * 1000)
        run = self.job("mint", self.access)
        self.assert_job(run, "true", "mint: shared record written")
        loaded = sc.tool(self.user, "vault-load", self.refresh).split()
        self.assertEqual(loaded[:2], ["record", "user-9"])
        self.assertGreaterEqual(int(loaded[2]), before)
        self.assertEqual(loaded[3], "token=same")
        ticket_request = self.platform.wait_request(standin.SIGNIN_TICKET)
        self.assertEqual(ticket_request.header("Authorization"), f"Bearer {self.access}")
        self.assertEqual(ticket_request.json(), {"panel": "lumo-desktop"})
        session_request = self.platform.wait_request(standin.SIGNIN_CLIENT_SESSION)
        self.assertEqual(session_request.json(), {"ticket": self.ticket})
        self.assertFalse(os.path.exists(self.user.lock_path), "the lock is released")

    def test_mint_sends_the_token_untrimmed(self):
        padded = f"  {self.access}\t"
        run = self.job("mint", padded)
        self.assert_job(run, "true", "mint: shared record written")
        self.assertEqual(self.platform.wait_request(standin.SIGNIN_TICKET).header("Authorization"),
                         f"Bearer {padded}")

    def test_mint_blank_token_takes_no_lock(self):
        for token in ("", "   ", " \t \t", "\u3000\u2003"):
            with self.subTest(token=token):
                self.assert_job(self.job("mint", token), "error bad-token", "mint: bad-token")
        self.assertFalse(os.path.exists(self.user.signin_dir), "no lock file was ever made")
        self.assertEqual(self.platform.requests(), [])

    def test_mint_failures(self):
        cases = [
            (standin.SIGNIN_TICKET, json_reply({}, status=401), "refused"),
            (standin.SIGNIN_TICKET, json_reply({}, status=403), "refused"),
            (standin.SIGNIN_TICKET, json_reply({}, status=500), "unavailable"),
            (standin.SIGNIN_TICKET, json_reply({}, status=404), "unavailable"),
            (standin.SIGNIN_TICKET, Reply(drop=True), "unavailable"),
            (standin.SIGNIN_TICKET, json_reply({"ticket": "short"}), "bad-reply"),
            (standin.SIGNIN_TICKET, Reply(body=b"not json", content_type="application/json"),
             "bad-reply"),
            (standin.SIGNIN_CLIENT_SESSION, json_reply({}, status=403), "refused"),
            (standin.SIGNIN_CLIENT_SESSION, json_reply({}, status=502), "unavailable"),
            (standin.SIGNIN_CLIENT_SESSION, json_reply({"user": {"id": 42}, "token": "",
                                                        "refreshToken": ""}), "bad-reply"),
            # A session whose values break the record checks is never stored.
            (standin.SIGNIN_CLIENT_SESSION, json_reply({"user": {"id": "a.b"}, "token": "x",
                                                        "refreshToken": self.refresh}), "no-vault"),
            (standin.SIGNIN_CLIENT_SESSION, json_reply({"user": {"id": "u"}, "token": "x",
                                                        "refreshToken": "short"}), "no-vault"),
            # 64 + 1151 + 13 characters of values: one more than the store takes.
            (standin.SIGNIN_CLIENT_SESSION, json_reply({"user": {"id": "U" * 64}, "token": "x",
                                                        "refreshToken": "r" * 1151}), "no-vault"),
        ]
        text = self.store_record()
        for path, reply, word in cases:
            with self.subTest(path=path, reply=reply):
                self.platform.queue(path, reply)
                self.assert_job(self.job("mint", self.access), f"error {word}", f"mint: {word}")
                self.assertEqual(sc.tool(self.user, "vault-equals", text), "equal",
                                 "a failed mint leaves the entry as it was")
                self.assertFalse(os.path.exists(self.user.lock_path))
                self.platform.clear(path)
                self.setUp_replies()
        self.assertIsNone(self.user.marker(), "mint never writes the marker")

    def test_mint_longest_record_that_fits(self):
        self.platform.reply(standin.SIGNIN_CLIENT_SESSION, json_reply(
            {"user": {"id": "U" * 64}, "token": "x", "refreshToken": "r" * 1150}))
        self.assert_job(self.job("mint", self.access), "true", "mint: shared record written")

    def setUp_replies(self):
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({"ticket": self.ticket}))
        self.platform.reply(standin.SIGNIN_CLIENT_SESSION, json_reply(
            {"user": {"id": "user-9"}, "token": self.session_access, "refreshToken": self.refresh}))

    def test_mint_and_adopt_busy(self):
        text = self.store_record()
        holder = sc.hold_lock(self.user, 10)
        try:
            started = time.monotonic()
            self.assert_job(self.job("mint", self.access), "error busy", "mint: busy")
            self.assert_job(self.job("adopt", self.ticket), "error busy", "adopt: busy")
            self.assert_job(self.job("forget"), "error busy", "forget: busy")
            self.assertGreaterEqual(time.monotonic() - started, 9.0)
        finally:
            holder.stop()
        self.assertEqual(sc.tool(self.user, "vault-equals", text), "equal")
        self.assertIsNone(self.user.marker())
        self.assertEqual(self.platform.requests(), [])

    def test_mint_store_failure_is_no_vault(self):
        with Keyring("locked") as keyring:
            user = User(keyring)
            run = sc.run(user, TOOL, ["job", "mint", user.signin_dir, self.access])
            self.assertEqual((run.out, run.err), ("result error no-vault\n", f"{LOG}mint: no-vault\n"))

    # adopt -------------------------------------------------------------------------------------

    def test_adopt_writes_the_record_without_a_ticket_request(self):
        run = self.job("adopt", self.ticket)
        self.assert_job(run, "true", "adopt: shared record written")
        self.assertEqual(sc.tool(self.user, "vault-load", self.refresh).split()[3], "token=same")
        self.assertEqual(self.platform.requests(standin.SIGNIN_TICKET), [])
        self.assertEqual(self.platform.wait_request(standin.SIGNIN_CLIENT_SESSION).json(),
                         {"ticket": self.ticket})

    def test_adopt_blank_and_refused(self):
        self.assert_job(self.job("adopt", " \n "), "error bad-ticket", "adopt: bad-ticket")
        self.platform.queue(standin.SIGNIN_CLIENT_SESSION, json_reply({}, status=401))
        self.assert_job(self.job("adopt", self.ticket), "error refused", "adopt: refused")
        self.assertEqual(sc.tool(self.user, "vault-equals", "x"), "none")

    # forget ------------------------------------------------------------------------------------

    def test_forget_with_record(self):
        token = sc.secret("rt-f-")
        self.store_record(token)
        self.user.write_marker("1000\n")
        self.assert_job(self.job("forget"), "true", "forget: record removed")
        self.assertEqual(sc.tool(self.user, "vault-equals", "x"), "none")
        self.assertGreater(int(self.user.marker()), 1000)
        self.assertEqual(self.platform.wait_request(standin.SIGNIN_LOGOUT).json(),
                         {"everywhere": True, "refreshToken": token})

    def test_forget_without_record(self):
        self.assert_job(self.job("forget"), "false", "forget: no record")
        self.assertRegex(self.user.marker(), r"^\d+\n$")
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT), [])

    def test_forget_with_platform_unreachable(self):
        self.store_record()
        self.platform.stop()
        try:
            self.assert_job(self.job("forget"), "true", "forget: record removed")
        finally:
            self.platform.start()
        self.assertEqual(sc.tool(self.user, "vault-equals", "x"), "none")
        self.assertIsNotNone(self.user.marker())


if __name__ == "__main__":
    sc.main()
