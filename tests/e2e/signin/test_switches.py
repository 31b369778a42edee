# e2e-timeout: 120
"""The two sign-in switches as processes, against a real Secret Service and the stand-in
platform: what they print, their exit codes, and what they leave in the store and the record
directory."""

import json
import os
import time

from harness import standin
from harness.keyring import Keyring
from harness.standin import json_reply

import signin_common as sc
from signin_common import SWITCHES, User

SIGNED_IN = "shared sign-in: signed in\n"
SIGNED_OUT = "shared sign-in: signed out\n"
REMOVED = "shared sign-in: signed out (record removed)\n"
NO_RECORD = "shared sign-in: signed out (no record)\n"


class SwitchTest(sc.SignInCase):
    def setUp(self):
        super().setUp()
        self.platform.reply(standin.SIGNIN_LOGOUT, json_reply({"ok": True}))

    def store_record(self):
        token = sc.secret("rt-")
        text = sc.record_json("user-42", token)
        self.assertEqual(sc.tool(self.user, "vault-write", text), "ok")
        return token, text

    def assert_line(self, run, out="", err="", code=0):
        self.assertEqual((run.code, run.out, run.err), (code, out, err), run)

    # State query -------------------------------------------------------------------------------

    def test_state_without_record(self):
        run = sc.run(self.user, SWITCHES, ["--velka-signin-state"])
        self.assert_line(run, out=SIGNED_OUT)
        self.assertFalse(os.path.exists(self.user.signin_dir), "the state query takes no lock")
        self.assertEqual(self.platform.requests(), [], "the state query never contacts the platform")

    def test_state_with_record_leaves_it(self):
        _, text = self.store_record()
        run = sc.run(self.user, SWITCHES, ["--velka-signin-state"])
        self.assert_line(run, out=SIGNED_IN)
        self.assertEqual(sc.tool(self.user, "vault-equals", text), "equal")
        self.assertEqual(self.platform.requests(), [])

    def test_state_with_invalid_records(self):
        token = sc.secret("rt-")
        for text in ('{"v":2,"user_id":"u","refresh_token":"%s"}' % token,
                     '{"v":1,"user_id":"u.x","refresh_token":"%s"}' % token,
                     '{"v":1,"user_id":"u","refresh_token":"short"}',
                     '{"v":1,"v":1,"user_id":"u","refresh_token":"%s"}' % token,
                     "not json"):
            with self.subTest(text=text):
                self.assertEqual(sc.tool(self.user, "vault-write", text), "ok")
                self.assert_line(sc.run(self.user, SWITCHES, ["--velka-signin-state"]),
                                 out=SIGNED_OUT)
                self.assertEqual(sc.tool(self.user, "vault-equals", text), "equal",
                                 "an invalid record is left as it is")

    def test_state_accepts_other_shells_forms(self):
        token = sc.secret("rt-")
        for text in ('[1,"user-7","%s"]' % token,
                     ' {"refresh_token":"%s","extra":{"a":[1]},"v":1,"user_id":"user-7"} ' % token):
            with self.subTest(text=text):
                self.assertEqual(sc.tool(self.user, "vault-write", text), "ok")
                self.assert_line(sc.run(self.user, SWITCHES, ["--velka-signin-state"]),
                                 out=SIGNED_IN)

    def test_state_wins_over_signout_anywhere(self):
        _, text = self.store_record()
        for args in (["--velka-signout", "--velka-signin-state"],
                     ["--velka-signin-state", "--velka-signout"],
                     ["https://panel.velka.test/", "--velka-signout", "x", "--velka-signin-state"]):
            with self.subTest(args=args):
                self.assert_line(sc.run(self.user, SWITCHES, args), out=SIGNED_IN)
        self.assertEqual(sc.tool(self.user, "vault-equals", text), "equal")
        self.assertIsNone(self.user.marker(), "nothing was signed out")
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT), [])

    def test_switch_as_program_name(self):
        self.store_record()
        run = sc.run_argv0(self.user, SWITCHES, "--velka-signin-state")
        self.assert_line(run, out=SIGNED_IN)
        run = sc.run_argv0(self.user, SWITCHES, "--velka-signout")
        self.assert_line(run, out=REMOVED)

    def test_near_misses_are_no_switch(self):
        self.store_record()
        for arg in ("--velka-signout=1", "--VELKA-SIGNOUT", " --velka-signout", "--velka-signout ",
                    "--velka-signin-state=yes", "-velka-signout", "--velka-sign"):
            with self.subTest(arg=arg):
                self.assert_line(sc.run(self.user, SWITCHES, [arg]), out="probe: no switch\n")
        self.assertEqual(sc.tool(self.user, "vault-load"), "record user-42 1700000000000")

    def test_store_failure_reads_as_signed_out(self):
        for mode in ("locked", "none"):
            with self.subTest(mode=mode), Keyring(mode) as keyring:
                user = User(keyring)
                self.assert_line(sc.run(user, SWITCHES, ["--velka-signin-state"]), out=SIGNED_OUT)

    # Sign-out ----------------------------------------------------------------------------------

    def test_signout_with_record(self):
        token, _ = self.store_record()
        self.user.write_marker("  99999999999999 \n")  # ahead of the clock
        run = sc.run(self.user, SWITCHES, ["--velka-signout"])
        self.assert_line(run, out=REMOVED)
        self.assertEqual(sc.tool(self.user, "vault-equals", "x"), "none")
        self.assertEqual(self.user.marker(), "100000000000000\n")
        self.assertFalse(os.path.exists(self.user.lock_path), "the lock is released")
        logout = self.platform.wait_request(standin.SIGNIN_LOGOUT)
        self.assertEqual(logout.method, "POST")
        self.assertEqual(logout.body, json.dumps({"everywhere": True, "refreshToken": token},
                                                 separators=(",", ":")).encode())
        self.assertEqual(self.platform.requests(standin.SIGNIN_REFRESH), [])

    def test_signout_without_record_still_writes_marker(self):
        before = int(time.time() * 1000)
        run = sc.run(self.user, SWITCHES, ["--velka-signout"])
        self.assert_line(run, out=NO_RECORD)
        marker = self.user.marker()
        self.assertRegex(marker, r"^\d+\n$")
        self.assertGreaterEqual(int(marker), before)
        self.assertLessEqual(int(marker), int(time.time() * 1000))
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT), [], "no token, no logout")

    def test_signout_with_invalid_record_removes_it(self):
        self.assertEqual(sc.tool(self.user, "vault-write", '{"v":2}'), "ok")
        self.assert_line(sc.run(self.user, SWITCHES, ["--velka-signout"]), out=NO_RECORD)
        self.assertEqual(sc.tool(self.user, "vault-equals", "x"), "none")

    def test_signout_whatever_the_platform_answers(self):
        for reply in (json_reply({"error": "boom"}, status=500), standin.Reply(drop=True), None):
            with self.subTest(reply=reply):
                self.store_record()
                if reply is None:
                    self.platform.stop()
                else:
                    self.platform.reply(standin.SIGNIN_LOGOUT, reply)
                try:
                    self.assert_line(sc.run(self.user, SWITCHES, ["--velka-signout"]), out=REMOVED)
                finally:
                    self.platform.start()
                self.assertEqual(sc.tool(self.user, "vault-equals", "x"), "none")

    def test_signout_busy_while_another_process_holds_the_lock(self):
        _, text = self.store_record()
        self.user.write_marker("12345\n")
        holder = sc.hold_lock(self.user, 8)
        try:
            run = sc.run(self.user, SWITCHES, ["--velka-signout"])
        finally:
            holder.stop()
        self.assert_line(run, err="shared sign-in: sign-out failed (busy)\n", code=2)
        self.assertGreaterEqual(run.seconds, 3.0, "the sign-out waits 3 s for the lock")
        self.assertLess(run.seconds, 7.0)
        self.assertEqual(sc.tool(self.user, "vault-equals", text), "equal")
        self.assertEqual(self.user.marker(), "12345\n")
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT), [])

    def test_signout_takes_a_stale_lock(self):
        self.store_record()
        os.makedirs(self.user.signin_dir, exist_ok=True)
        with open(self.user.lock_path, "w") as f:
            f.write("999999\n")
        old = time.time() - 21
        os.utime(self.user.lock_path, (old, old))
        run = sc.run(self.user, SWITCHES, ["--velka-signout"])
        self.assert_line(run, out=REMOVED)
        self.assertLess(run.seconds, 2.5)
        self.assertFalse(os.path.exists(self.user.lock_path))

    def test_signout_store_failure_is_no_vault(self):
        for mode in ("locked", "none"):
            with self.subTest(mode=mode), Keyring(mode) as keyring:
                user = User(keyring)
                user.write_marker("7\n")
                run = sc.run(user, SWITCHES, ["--velka-signout"])
                self.assert_line(run, err="shared sign-in: sign-out failed (no-vault)\n", code=2)
                self.assertEqual(user.marker(), "7\n", "no marker without a removal")
                self.assertFalse(os.path.exists(user.lock_path))

    def test_lines_dropped_when_streams_are_closed(self):
        self.store_record()
        import subprocess
        done = subprocess.run([sc.probe(SWITCHES), "--velka-signout"], env=self.user.env(),
                              cwd=self.user.dir, stdin=subprocess.DEVNULL, timeout=30,
                              preexec_fn=lambda: (os.close(1), os.close(2)))
        self.assertEqual(done.returncode, 0)
        self.assertEqual(sc.tool(self.user, "vault-equals", "x"), "none")


if __name__ == "__main__":
    sc.main()
