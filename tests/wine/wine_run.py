"""Shared by the Wine tests: running a Windows program of the build and naming host paths the
way the program sees them.

A program's output is collected in files, never pipes: the Wine processes that the first program
starts (the server and the system services) inherit its standard handles and keep a pipe open
for seconds after the program itself has ended."""

import os
import subprocess
import tempfile


class Done:
    def __init__(self, returncode, stdout, stderr):
        self.returncode = returncode
        self.stdout = stdout
        self.stderr = stderr

    def __repr__(self):
        return f"exit {self.returncode}, stdout {self.stdout!r}, stderr {self.stderr!r}"


def _environment(env):
    full_env = dict(os.environ)
    full_env.setdefault("WINEDEBUG", "-all")
    for name, value in (env or {}).items():
        if value is None:
            full_env.pop(name, None)
        else:
            full_env[name] = value
    return full_env


class WineRun:
    def __init__(self, wine):
        self.wine = wine

    def run(self, program, *args, env=None, timeout=60):
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run([self.wine, program, *args], env=_environment(env),
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                  timeout=timeout).returncode
            out.seek(0)
            err.seek(0)
            return Done(code, out.read(), err.read())

    def start(self, program, *args, env=None, output=None):
        """Starts a program without waiting; its standard output goes to the file `output`."""
        with open(output, "wb") as out:
            return subprocess.Popen([self.wine, program, *args], env=_environment(env),
                                    stdin=subprocess.DEVNULL, stdout=out,
                                    stderr=subprocess.DEVNULL)


def windows_path(path):
    """The host path as a Windows program under Wine names it (drive Z: is the host's root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def temp_folder(prefix):
    return tempfile.TemporaryDirectory(prefix=prefix)
