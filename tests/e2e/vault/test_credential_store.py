# e2e-timeout: 180
"""The credential store against a real Secret Service (gnome-keyring on a private session bus):
one entry per (service, account) holding the text unchanged, the 2560-byte limit on its UTF-16
form, a missing entry told apart from a failure, and a locked keyring or no Secret Service at all
reported as a failure, never as a missing entry."""

import json
import os
import subprocess

import harness
from harness.procs import Proc
from signin_net.probe import clean_env, probe_path, run_probe

SERVICE = "velka.test.desktop"  # the build's sign-in service name (VELKA_SIGNIN_SERVICE)
ACCOUNT = "shared"
ATTRS = {"service": SERVICE, "account": ACCOUNT}
SCHEMA = "velka.platform.Credential"
RECORD = '{"v":1,"user_id":"user-1","refresh_token":"refresh-token-0001","updated_at":1700000000000}'


class StoreCase(harness.E2ETestCase):
    mode = "unlocked"

    def setUp(self):
        super().setUp()
        self.keyring = self.start_keyring(self.mode)

    def vault(self, op, *args, env=None):
        outcome = run_probe(op, *args, env=env if env is not None else self.keyring.env(), timeout=60)
        self.assertEqual(outcome.returncode, 0, outcome)
        self.assertIsNotNone(outcome.result, outcome)
        self.assertEqual(outcome.stderr, "", outcome)
        return outcome

    def read(self, *names):
        outcome = self.vault("vault-read", *names)
        self.assertTrue(outcome.ok, outcome)
        return outcome.value

    def assert_fails(self, outcome, word):
        self.assertFalse(outcome.ok, outcome)
        self.assertIn(word, outcome.error, outcome)


class UnlockedKeyring(StoreCase):
    def test_missing_written_replaced_and_deleted(self):
        self.assertIsNone(self.read())
        self.assertEqual(self.vault("vault-remove").result["removed"], False)
        self.assertTrue(self.vault("vault-delete").ok, "deleting nothing succeeds")

        self.assertTrue(self.vault("vault-write", RECORD).ok)
        self.assertEqual(self.read(), RECORD)
        [item] = self.keyring.search(ATTRS)
        self.assertEqual(item["secret"], RECORD)
        self.assertEqual(item["label"], f"{ACCOUNT}.{SERVICE}")
        self.assertEqual(item["attributes"], ATTRS)
        self.assertEqual(item["schema"], SCHEMA)

        replacement = RECORD.replace("user-1", "user-2")
        self.assertTrue(self.vault("vault-write", replacement).ok)
        self.assertEqual(self.read(), replacement)
        self.assertEqual([i["secret"] for i in self.keyring.search(ATTRS)], [replacement])

        self.assertTrue(self.vault("vault-delete").ok)
        self.assertIsNone(self.read())
        self.assertEqual(self.keyring.search(ATTRS), [])
        self.assertTrue(self.vault("vault-delete").ok)

    def test_the_text_is_stored_unchanged(self):
        for text in ['{ "v" : 1 }\n', "a/b\\c \"q\" \t\u00e9\u20ac\U0001F600", "", " "]:
            with self.subTest(text=text):
                self.assertTrue(self.vault("vault-write", text).ok)
                self.assertEqual(self.read(), text)
                self.assertEqual(self.keyring.lookup(ATTRS), text)

    def test_the_utf16_form_may_take_2560_bytes(self):
        self.assertTrue(self.vault("vault-write", RECORD).ok)
        cases = [
            ("x" * 1280, True),
            ("x" * 1281, False),
            ("\u00e9" * 1280, True),  # 2560 bytes of UTF-8, 1280 UTF-16 units
            ("\U0001F600" * 640, True),  # each one a surrogate pair: 2560 bytes of UTF-16
            ("\U0001F600" * 640 + "x", False),
        ]
        for text, fits in cases:
            with self.subTest(length=len(text), fits=fits):
                before = self.read()
                outcome = self.vault("vault-write", text)
                if fits:
                    self.assertTrue(outcome.ok, outcome)
                    self.assertEqual(self.read(), text)
                else:
                    self.assert_fails(outcome, "too long")
                    self.assertEqual(self.read(), before, "a refused text leaves the entry as it was")

    def test_entries_are_apart_by_service_and_account(self):
        names = [(SERVICE, ACCOUNT), ("other.service", ACCOUNT), (SERVICE, "other")]
        for i, (service, account) in enumerate(names):
            self.assertTrue(self.vault("vault-write", f"text-{i}", service, account).ok)
        for i, (service, account) in enumerate(names):
            self.assertEqual(self.read(service, account), f"text-{i}")
        self.assertTrue(self.vault("vault-delete", "other.service", ACCOUNT).ok)
        self.assertIsNone(self.read("other.service", ACCOUNT))
        self.assertEqual(self.read(SERVICE, ACCOUNT), "text-0")
        self.assertEqual(self.read(SERVICE, "other"), "text-2")

    def test_a_stored_secret_that_is_not_text_is_a_failure_not_a_missing_entry(self):
        attrs = [x for kv in {**ATTRS, "xdg:schema": SCHEMA}.items() for x in kv]
        done = subprocess.run(["secret-tool", "store", "--label=broken", *attrs], input=b"\xff\xfe{}",
                              env={**os.environ, **self.keyring.env()}, capture_output=True, timeout=15)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assert_fails(self.vault("vault-read"), "UTF-8")

    def test_names_the_store_cannot_hold_fail_before_the_store_is_asked(self):
        self.assert_fails(self.vault("vault-read", "", ACCOUNT), "empty")
        self.assert_fails(self.vault("vault-write", "x", SERVICE, ""), "empty")


class LockedKeyring(StoreCase):
    def test_a_keyring_locked_after_writing_fails_every_operation_and_changes_nothing(self):
        self.assertTrue(self.vault("vault-write", RECORD).ok)
        self.keyring.lock()
        for op, args in (("vault-read", ()), ("vault-write", ("changed",)), ("vault-delete", ()),
                         ("vault-remove", ())):
            with self.subTest(op=op):
                self.assert_fails(self.vault(op, *args), "locked")
        self.keyring.restart()
        self.assertEqual(self.read(), RECORD)

    def test_a_connection_kept_between_operations_still_finds_the_keyring_locked(self):
        # One operation's later steps reuse the connection of its first one; the lock that came
        # in between is still seen, and nothing is written behind it.
        gate = os.path.join(harness.temp_dir("gate-"), "go")
        probe = Proc([probe_path(), "vault-kept", RECORD, gate], name="kept",
                     env=clean_env(self.keyring.env()), log_dir=harness.temp_dir("kept-"))
        try:
            harness.wait_until(lambda: os.path.exists(gate + ".ready") or not probe.running(), 60,
                               what="the first write")
            self.keyring.lock()
            open(gate, "w").close()
            self.assertEqual(probe.wait(60), 0, probe.stderr())
        finally:
            probe.stop()
        result = json.loads(probe.stdout().splitlines()[-1])
        self.assertEqual(result["first"], {"ok": True, "value": RECORD})
        self.assertFalse(result["second"]["ok"], result)
        self.assertIn("locked", result["second"]["error"])
        self.keyring.restart()
        self.assertEqual(self.read(), RECORD)


class KeyringLockedFromTheStart(StoreCase):
    mode = "locked"

    def test_no_entry_behind_a_locked_keyring_is_still_a_failure(self):
        for op, args in (("vault-read", ()), ("vault-write", (RECORD,)), ("vault-delete", ()),
                         ("vault-remove", ())):
            with self.subTest(op=op):
                self.assert_fails(self.vault(op, *args), "locked")


class NoSecretService(StoreCase):
    mode = "none"

    def test_a_bus_without_a_secret_service_fails_every_operation(self):
        for op, args in (("vault-read", ()), ("vault-write", (RECORD,)), ("vault-delete", ()),
                         ("vault-remove", ())):
            with self.subTest(op=op):
                outcome = self.vault(op, *args)
                self.assert_fails(outcome, "Secret Service")
                self.assertLess(outcome.seconds, 10, outcome)

    def test_no_session_bus_at_all_fails_every_operation(self):
        for env in ({"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/bus"},
                    {"DBUS_SESSION_BUS_ADDRESS": None, "DISPLAY": None}):
            for op, args in (("vault-read", ()), ("vault-write", (RECORD,)), ("vault-delete", ())):
                with self.subTest(env=env, op=op):
                    self.assert_fails(self.vault(op, *args, env=env), "Secret Service")


if __name__ == "__main__":
    harness.main()
