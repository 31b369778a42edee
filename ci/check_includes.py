#!/usr/bin/env python3
"""Checks the include rules of the README's table: which top folders each folder may include (and
that only test files include testing/), and that system and library headers stay behind platform/. Prints every breach; exits 1 on any."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent

# Folder (longest prefix wins) -> the folders its files may include with "...".
RULES = {
    "platform/": ["platform/"],
    "shared-signin/": ["shared-signin/", "platform/os/", "platform/http/", "platform/vault/",
                       "platform/url/"],
    "config/": ["config/", "platform/"],
    "scripts/": ["scripts/"],
    "src/main/": ["src/", "shared-signin/", "config/", "scripts/", "platform/"],
    "src/main/base/": ["src/main/base/", "config/", "platform/"],
    "src/main/offline/": ["src/main/offline/", "src/main/base/", "scripts/", "platform/"],
    "src/main/speech/": ["src/main/speech/", "src/main/base/", "platform/"],
    "src/main/updater/": ["src/main/updater/", "src/main/base/", "config/", "platform/"],
    "src/main/window_commands/": ["src/main/window_commands/", "src/main/base/", "config/",
                                  "scripts/", "platform/"],
    "src/signin/": ["src/signin/", "src/main/base/", "shared-signin/", "config/", "platform/"],
    "testing/": None,  # the tests' support libraries and probes
    "tests/": None,  # tests and benchmarks may include anything of ours
    "bench/": None,
}

# Headers of the system and of the libraries that platform/ wraps. Tests may look at the file
# system's answers themselves (modes, owners), so POSIX headers are allowed in test files.
LIBRARY_HEADERS = re.compile(
    r"^(gtk/|gdk/|glib|gio/|webkit2/|jsc/|libsoup|curl/|libsecret/|unicode/|windows\.h|win[a-z]*\.h|"
    r"bcrypt\.h|softpub\.h|shellapi\.h|wincrypt\.h)")
POSIX_HEADERS = re.compile(
    r"^(unistd\.h|fcntl\.h|sys/|spawn\.h|signal\.h|poll\.h|pthread\.h|dirent\.h|netinet/|arpa/|"
    r"process\.h)")
PLATFORM_BRANCH = re.compile(r"^\s*#\s*(if|ifdef|ifndef|elif)\b.*\b_WIN32\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SOURCES = ("*.cc", "*.h", "*.c", "*.cc.in")


def rule_for(path):
    best = None
    for prefix in RULES:
        if path.startswith(prefix) and (best is None or len(prefix) > len(best)):
            best = prefix
    return best


def is_test_file(path):
    name = path.rsplit("/", 1)[-1]
    return re.search(r"_(test|fuzz|stress_test)\.(cc|h)$", name) is not None


def breaches(path, text):
    prefix = rule_for(path)
    if prefix is None:
        return []
    allowed = RULES[prefix]
    found = []
    for number, line in enumerate(text.splitlines(), 1):
        match = INCLUDE.match(line)
        if not match:
            if prefix != "platform/" and allowed is not None and not is_test_file(path) and \
                    PLATFORM_BRANCH.match(line):
                found.append(f"{path}:{number}: {line.strip()}: platform branches belong behind "
                             "platform/")
            continue
        kind, header = match.groups()
        where = f"{path}:{number}: {kind}{header}{'>' if kind == '<' else kind}"
        if kind == '"':
            if header.startswith("testing/") and is_test_file(path):
                continue  # a product folder's tests may use its area's testing library
            if allowed is not None and "/" in header and \
                    not any(header.startswith(folder) for folder in allowed):
                found.append(f"{where}: {prefix} may include only {', '.join(allowed)}")
        elif allowed is not None and not prefix.startswith("platform/"):
            if LIBRARY_HEADERS.match(header):
                found.append(f"{where}: system and library headers belong behind platform/")
            elif POSIX_HEADERS.match(header) and not is_test_file(path):
                found.append(f"{where}: operating-system calls belong behind platform/")
    return found


def main():
    found = []
    for pattern in SOURCES:
        for file in ROOT.rglob(pattern):
            relative = file.relative_to(ROOT).as_posix()
            if relative.startswith(("build", ".git/")):
                continue
            found += breaches(relative, file.read_text(encoding="utf-8", errors="replace"))
    for line in sorted(found):
        print(line)
    print(f"include rules: {len(found)} breach{'es' if len(found) != 1 else ''}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
