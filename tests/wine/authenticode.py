#!/usr/bin/env python3
"""The updater's Authenticode check of Windows installers, in the Windows build under Wine: a
throwaway root and code-signing certificate made with openssl, a small program signed with
osslsigncode, and the check put to the signed, tampered, unsigned and foreign-signed copies.

Wine's WinVerifyTrust checks the signature and the image digest but does not hold the chain to
the trusted roots (a self-signed certificate passes it), so the throwaway root is not installed:
what turns a foreign signer away here is the pinned publisher certificate.

Usage: authenticode.py WINE AUTHENTICODE_PROBE_EXE PROGRAM_TO_SIGN_EXE"""

import hashlib
import os
import shutil
import subprocess
import sys
import unittest

from wine_run import WineRun, temp_folder, windows_path

WINE, PROBE, PROGRAM = sys.argv[1:4]
REFUSED_INVALID = "installer signature refused: not signed by the publisher"
REFUSED_MISSING = "installer signature refused: not signed"
REFUSED_UNSET = "installer signature refused: no publisher certificate configured"


def run(*args):
    subprocess.run(args, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)


def make_root(folder, name):
    key, cert = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".pem")
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
        "-days", "30", "-subj", f"/CN={name}", "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    return key, cert


def make_code_signer(folder, name, root, subject):
    key, csr = os.path.join(folder, name + ".key"), os.path.join(folder, name + ".csr")
    cert, ext = os.path.join(folder, name + ".pem"), os.path.join(folder, name + ".ext")
    with open(ext, "w") as out:
        out.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=codeSigning\n")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
        "-subj", subject)
    run("openssl", "x509", "-req", "-in", csr, "-CA", root[1], "-CAkey", root[0],
        "-CAcreateserial", "-out", cert, "-days", "30", "-extfile", ext)
    return key, cert


def certificate_sha256(cert):
    der = subprocess.run(["openssl", "x509", "-in", cert, "-outform", "DER"], check=True,
                         capture_output=True).stdout
    return hashlib.sha256(der).hexdigest()


def sign(signer, source, target):
    run("osslsigncode", "sign", "-certs", signer[1], "-key", signer[0], "-h", "sha256",
        "-in", source, "-out", target)


class AuthenticodeUnderWine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder_handle = temp_folder("velka-wine-authenticode-")
        cls.folder = folder = cls.folder_handle.name
        subject = "/CN=Velka Test Publisher/O=Velka"
        root = make_root(folder, "root")
        publisher = make_code_signer(folder, "publisher", root, subject)
        # Another certificate with the publisher's very name, from the same root and from a root
        # of its own, and one that signs itself.
        sibling = make_code_signer(folder, "sibling", root, subject)
        stranger = make_code_signer(folder, "stranger", make_root(folder, "other-root"), subject)
        self_key = os.path.join(folder, "self.key")
        self_cert = os.path.join(folder, "self.pem")
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", self_key,
            "-out", self_cert, "-days", "30", "-subj", subject,
            "-addext", "extendedKeyUsage=codeSigning")
        cls.publisher_hash = certificate_sha256(publisher[1])

        cls.files = {}

        def place(name):
            path = os.path.join(folder, name)
            cls.files[name] = path
            return path

        shutil.copy(PROGRAM, place("unsigned.exe"))
        sign(publisher, PROGRAM, place("Setup.exe"))
        sign(sibling, PROGRAM, place("sibling.exe"))
        sign(stranger, PROGRAM, place("stranger.exe"))
        sign((self_key, self_cert), PROGRAM, place("self.exe"))
        with open(cls.files["Setup.exe"], "rb") as signed:
            data = bytearray(signed.read())
        tampered = bytearray(data)
        tampered[0x1000] ^= 0x01  # in the code, which the image digest covers
        with open(place("tampered.exe"), "wb") as out:
            out.write(tampered)

    @classmethod
    def tearDownClass(cls):
        cls.folder_handle.cleanup()

    def check(self, name, expected_hash):
        done = WineRun(WINE).run(PROBE, windows_path(self.files[name]), expected_hash)
        self.assertEqual(done.returncode, 0, done)
        return done.stdout.decode("utf-8").splitlines()

    def test_the_publishers_signature_is_accepted(self):
        lines = self.check("Setup.exe", self.publisher_hash)
        self.assertEqual(lines[0], "accepted", lines)
        self.assertEqual(lines[1], "status 0x00000000 verdict 0")
        self.assertEqual(lines[2], "signer " + self.publisher_hash)
        self.assertEqual(lines[3], "subject O=Velka, CN=Velka Test Publisher")
        # The hash as certificate tools print it.
        colons = ":".join(self.publisher_hash[i:i + 2] for i in range(0, 64, 2)).upper()
        self.assertEqual(self.check("Setup.exe", colons)[0], "accepted")

    def test_everything_else_is_refused(self):
        cases = [("tampered.exe", self.publisher_hash, REFUSED_INVALID),
                 ("unsigned.exe", self.publisher_hash, REFUSED_MISSING),
                 ("sibling.exe", self.publisher_hash, REFUSED_INVALID),
                 ("stranger.exe", self.publisher_hash, REFUSED_INVALID),
                 ("self.exe", self.publisher_hash, REFUSED_INVALID),
                 ("Setup.exe", "0" * 64, REFUSED_INVALID),
                 ("Setup.exe", "", REFUSED_UNSET),
                 ("Setup.exe", self.publisher_hash[:40], REFUSED_UNSET)]
        for name, expected_hash, refusal in cases:
            with self.subTest(name=name, expected_hash=expected_hash):
                self.assertEqual(self.check(name, expected_hash)[0], refusal)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
