# e2e-timeout: 120
"""The record directory at its computed name in the shared temporary folder (neither
VELKA_SIGNIN_DIR nor XDG_RUNTIME_DIR set), where another local user can plant something under that
name: the sign-out switch then fails as busy and writes nothing, and links inside a directory of
ours are never written through."""

import os
import stat

from harness import sandbox, standin
from harness.standin import json_reply

import signin_common as sc
from signin_common import SWITCHES

NOBODY = 65534
BUSY = "shared sign-in: sign-out failed (busy)\n"
REMOVED = "shared sign-in: signed out (record removed)\n"


def record_dir_name(home: str) -> str:
    h = 0x84222325
    for b in home.encode():
        h = ((h ^ b) * 0x1B3) & 0xFFFFFFFF
    return "velka-signin-%08x" % h


def read(path: str):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


class RecordDirTest(sc.SignInCase):
    def setUp(self):
        super().setUp()
        self.platform.reply(standin.SIGNIN_LOGOUT, json_reply({"ok": True}))
        # A shared temporary folder of its own, sticky and open to all as /tmp is.
        self.tmp = sandbox.temp_dir("shared-tmp-")
        os.chmod(self.tmp, 0o1777)
        self.dir = os.path.join(self.tmp, record_dir_name(self.user.home))
        self.env = {"TMPDIR": self.tmp, "VELKA_SIGNIN_DIR": ""}

    def store_record(self):
        text = sc.record_json("user-42", sc.secret("rt-"))
        self.assertEqual(sc.tool(self.user, "vault-write", text), "ok")
        return text

    def signout(self):
        return sc.run(self.user, SWITCHES, ["--velka-signout"], env=self.env)

    def test_a_directory_it_makes_is_the_users_alone(self):
        self.store_record()
        old = os.umask(0)
        try:
            run = self.signout()
        finally:
            os.umask(old)
        self.assertEqual((run.code, run.out, run.err), (0, REMOVED, ""), run)
        self.assertEqual(stat.S_IMODE(os.lstat(self.dir).st_mode), 0o700)
        self.assertRegex(read(os.path.join(self.dir, "signed-out-at")), r"^\d+\n$")

    def test_a_planted_directory_or_link_is_not_used(self):
        def another_users(path):
            os.mkdir(path)
            os.chmod(path, 0o777)
            with open(os.path.join(path, "signed-out-at"), "w") as f:
                f.write("12345\n")
            os.chown(os.path.join(path, "signed-out-at"), NOBODY, NOBODY)
            os.chown(path, NOBODY, NOBODY)
            return path

        def link_to_ours(path):
            target = sandbox.temp_dir("elsewhere-")
            with open(os.path.join(target, "signed-out-at"), "w") as f:
                f.write("12345\n")
            os.symlink(target, path)
            return target

        for name, plant in (("another user's directory", another_users),
                            ("a link to a directory of ours", link_to_ours)):
            with self.subTest(name):
                self.setUp()
                text = self.store_record()
                planted = plant(self.dir)
                run = self.signout()
                self.assertEqual((run.code, run.out, run.err), (2, "", BUSY), run)
                self.assertEqual(sc.tool(self.user, "vault-equals", text), "equal")
                self.assertEqual(read(os.path.join(planted, "signed-out-at")), "12345\n")
                self.assertEqual(sorted(os.listdir(planted)), ["signed-out-at"])
                self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT), [])

    def test_a_marker_that_is_a_link_is_not_written_through(self):
        self.store_record()
        os.mkdir(self.dir, 0o700)
        precious = os.path.join(self.user.home, "precious")
        with open(precious, "w") as f:
            f.write("keep me\n")
        os.symlink(precious, os.path.join(self.dir, "signed-out-at"))
        run = self.signout()
        self.assertEqual((run.code, run.out, run.err), (0, REMOVED, ""), run)
        self.assertEqual(read(precious), "keep me\n")
        self.assertTrue(os.path.islink(os.path.join(self.dir, "signed-out-at")))


if __name__ == "__main__":
    sc.main()
