"""Prints how long the harness parts take to come up and go down (a figure, not a test).

  tests/e2e/sandbox.sh /usr/bin/python3 tests/e2e/harness/setup_timing.py [ROUNDS]

The sandbox's own setup (namespace, hosts, CA and certificates, bundle) is the time of
`sandbox.sh true`, printed by running it from outside: `time tests/e2e/sandbox.sh true`."""

import statistics
import sys
import time

import harness


def timed(action) -> float:
    start = time.monotonic()
    action()
    return time.monotonic() - start


def main():
    harness.sandbox.require_sandbox()
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 5
    figures = {"standin start": [], "display start (Xvfb+openbox)": [], "keyring start (bus+unlocked)": [],
               "all three start": [], "all three stop": []}
    for _ in range(rounds):
        standin, display, keyring = harness.StandIn(), harness.Display(), harness.Keyring("unlocked")
        t_standin = timed(standin.start)
        t_display = timed(display.start)
        t_keyring = timed(keyring.start)
        t_stop = timed(lambda: (keyring.stop(), display.stop(), standin.stop()))
        figures["standin start"].append(t_standin)
        figures["display start (Xvfb+openbox)"].append(t_display)
        figures["keyring start (bus+unlocked)"].append(t_keyring)
        figures["all three start"].append(t_standin + t_display + t_keyring)
        figures["all three stop"].append(t_stop)
    for name, values in figures.items():
        print(f"{name:32s} median {statistics.median(values) * 1000:7.1f} ms   "
              f"min {min(values) * 1000:7.1f}   max {max(values) * 1000:7.1f}   ({rounds} rounds)")


if __name__ == "__main__":
    main()
