#!/usr/bin/env python3
"""The sign-in switches of the Windows build, under Wine: each step is its own process, so a
record written by one run is read by the next, as between two shells of one user.

Usage: signin_switches.py WINE SWITCHES_EXE TOOL_EXE CREDENTIAL_PROBE_EXE TARGET_NAME

The credential entry lives in the build's Wine prefix; every test starts and ends without it."""

import json
import sys
import time
import unittest

from wine_run import WineRun, temp_folder, windows_path

WINE, SWITCHES, TOOL, PROBE, TARGET = sys.argv[1:6]
RECORD = ('{"v":1,"user_id":"user-1","refresh_token":"refresh-token-0123456789",'
          '"updated_at":1700000000000}')


class SigninSwitchesUnderWine(unittest.TestCase):
    def setUp(self):
        self.wine = WineRun(WINE)
        self.folder = temp_folder("velka-wine-signin-")
        self.env = {"VELKA_SIGNIN_DIR": windows_path(self.folder.name), "VELKA_SHARED_SIGNIN": None}
        self.tool("vault-delete")

    def tearDown(self):
        self.tool("vault-delete")
        self.folder.cleanup()

    def tool(self, *args):
        done = self.wine.run(TOOL, *args, env=self.env)
        return done.stdout.decode().strip()

    def switch(self, *args):
        done = self.wine.run(SWITCHES, *args, env=self.env)
        return done.returncode, done.stdout.decode(), done.stderr.decode()

    def entry(self):
        out = self.wine.run(PROBE, TARGET).stdout.decode().strip()
        return None if out == "missing" else json.loads(out)

    def test_a_record_written_by_one_run_is_read_by_the_next(self):
        self.assertEqual(self.switch("--velka-signin-state"), (0, "shared sign-in: signed out\n", ""))
        self.assertEqual(self.tool("vault-write", RECORD), "ok")
        self.assertEqual(self.switch("--velka-signin-state"), (0, "shared sign-in: signed in\n", ""))
        # The state query wins and signs nothing out, wherever the switches stand.
        self.assertEqual(self.switch("--velka-signout", "x", "--velka-signin-state"),
                         (0, "shared sign-in: signed in\n", ""))
        self.assertEqual(self.tool("vault-load", "refresh-token-0123456789"),
                         "record user-1 1700000000000 token=same")

    def test_the_entry_has_the_shared_layout(self):
        self.assertEqual(self.tool("vault-write", RECORD), "ok")
        entry = self.entry()
        self.assertIsNotNone(entry)
        self.assertEqual(entry["type"], 1)  # CRED_TYPE_GENERIC
        self.assertEqual(entry["flags"], 0)
        self.assertEqual(entry["target_name"], TARGET)
        self.assertTrue(TARGET.startswith("shared."))
        self.assertEqual(entry["user_name"], "shared")
        self.assertEqual(entry["persist"], 3)  # CRED_PERSIST_ENTERPRISE
        self.assertEqual(entry["attribute_count"], 0)
        self.assertIn(entry["target_alias"], ("", None))
        self.assertTrue(entry["comment"])
        # UTF-16LE without byte-order mark or terminator.
        self.assertEqual(bytes.fromhex(entry["blob_hex"]), RECORD.encode("utf-16-le"))
        self.assertEqual(entry["blob_size"], 2 * len(RECORD))

    def test_signing_out_twice_succeeds_and_leaves_the_marker(self):
        self.assertEqual(self.tool("vault-write", RECORD), "ok")
        code, out, err = self.switch("--velka-signout")
        self.assertEqual((code, out, err), (0, "shared sign-in: signed out (record removed)\n", ""))
        self.assertIsNone(self.entry())
        with open(f"{self.folder.name}/signed-out-at") as marker:
            first = int(marker.read())
        code, out, err = self.switch("--velka-signout")
        self.assertEqual((code, out, err), (0, "shared sign-in: signed out (no record)\n", ""))
        with open(f"{self.folder.name}/signed-out-at") as marker:
            self.assertGreater(int(marker.read()), first)
        self.assertEqual(self.switch("--velka-signin-state"), (0, "shared sign-in: signed out\n", ""))

    def test_an_invalid_record_reads_as_signed_out_and_stays(self):
        self.assertEqual(self.tool("vault-write", RECORD.replace('"v":1', '"v":2')), "ok")
        self.assertEqual(self.switch("--velka-signin-state"), (0, "shared sign-in: signed out\n", ""))
        self.assertIsNotNone(self.entry())

    def test_a_held_device_lock_makes_the_sign_out_busy(self):
        self.assertEqual(self.tool("vault-write", RECORD), "ok")
        said = f"{self.folder.name}/holder.txt"
        holder = self.wine.start(TOOL, "lock-hold", windows_path(self.folder.name), "6",
                                 env=self.env, output=said)
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not open(said).read().startswith("held"):
                time.sleep(0.05)
            self.assertTrue(open(said).read().startswith("held"))
            started = time.monotonic()
            code, out, err = self.switch("--velka-signout")
            waited = time.monotonic() - started
            self.assertEqual((code, out, err), (2, "", "shared sign-in: sign-out failed (busy)\n"))
            self.assertGreaterEqual(waited, 2.9)
            self.assertIsNotNone(self.entry())
        finally:
            holder.wait(timeout=60)

    def test_a_near_miss_switch_is_no_switch(self):
        for arg in ("--velka-signout=1", "--VELKA-SIGNOUT", " --velka-signout"):
            self.assertEqual(self.switch(arg), (0, "probe: no switch\n", ""), arg)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
