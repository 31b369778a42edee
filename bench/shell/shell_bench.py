"""The shipped shell (velka-inventory: its real permission table, dispatcher and setup hook,
maximized as it opens) beside a bare WebKitGTK program (velka_bare_engine: a user script at
document start and one script message handler with reply), on the same page served by the TLS
stand-in at the panel address. Runs alternate between the programs in one session; medians,
shell/bare ratios of the medians and the median of the ratios within each round ("paired": the
two runs of a round follow each other) are printed. Prints figures, asserts nothing.

Rows:
- small command round trip: mean over N sequential velka_app_ready calls, measured in the page,
  and the median of the means of its five batches;
- the same for a name the table refuses;
- cold start: process start to the page's first command answered;
- 1 MiB Base64 update chunks (velka_update_begin, then velka_update_chunk), decoded MiB/s;
- peak RSS of the UI process (VmHWM once the page is done);
- signed-in start: process start to the hand-off page's first command answered with a valid
  shared record (the stand-in answers the sign-in requests at once), minus the same with the
  shared sign-in off; and when the device lock file appears after process start.

Run inside the end-to-end sandbox (bench/shell/run.sh does this)."""

import argparse
import base64
import json
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from harness import (PANEL_PATH, PANEL_URL, Display, Keyring, Shell, StandIn, sandbox,  # noqa: E402
                     standin, wait_until)
from harness.procs import Proc  # noqa: E402

REFUSED = "velka_bench_refused"
CHUNK_RAW = 786432  # 1 MiB of Base64 text
INSTALLER_PATH = "/bench/installer.b64"
HAND_OFF_LOG = "[velka-signin] start: shared session \u2192 ticket hand-off"
REFRESH_TOKEN = "rt-bench-0123456789abcdefghijkl"
RECORD = ('{"v":1,"user_id":"bench-user","refresh_token":"%s","updated_at":1700000000000}'
          % REFRESH_TOKEN)

# One page for both programs: the shell's page object when it is there, else the bare program's
# call function. The first call is made while the document is still being parsed.
PAGE = """<!doctype html><meta charset="utf-8"><title>bench</title><script>
(async () => {
  const plan = %s;
  const V = window.__VELKA__;
  const call = V ? (name, args) => V.core.invoke(name, args) : window.__BARE_INVOKE__;
  const out = {kind: V ? "shell" : "bare"};
  // The mean over all calls, and the median of the means of five batches: a batch that another
  // program's burst on the machine slowed down moves the median little. The page's clock ticks
  // in whole milliseconds, so a batch has to last tens of them.
  const timed = async (one) => {
    const size = Math.max(1, Math.floor(plan.calls / 5));
    const batches = [];
    const begin = performance.now();
    let mark = begin;
    for (let i = 1; i <= plan.calls; i++) {
      await one();
      if (i %% size === 0 || i === plan.calls) {
        const now = performance.now();
        batches.push((now - mark) * 1000 / (i %% size || size));
        mark = now;
      }
    }
    batches.sort((a, b) => a - b);
    return [(performance.now() - begin) * 1000 / plan.calls, batches[batches.length >> 1]];
  };
  try {
    out.first = await call("velka_app_ready", {});
    out.first_ms = performance.timeOrigin + performance.now();
    if (plan.full) {
      for (let i = 0; i < plan.warm; i++) await call("velka_app_ready", {});
      [out.small_us, out.small_batch_us] = await timed(() => call("velka_app_ready", {}));
      for (let i = 0; i < plan.warm; i++) await call(plan.refused, {}).catch(() => {});
      let refusal = null;
      [out.refused_us, out.refused_batch_us] = await timed(async () => {
        try { await call(plan.refused, {}); } catch (e) { refusal = e; }
      });
      out.refusal = typeof refusal === "string" ? refusal : String(refusal && refusal.message);
      const chunks = (await (await fetch(plan.installer)).text()).split("\\n");
      await call("velka_update_begin", {filename: "bench-installer.deb", total: plan.size});
      let last = 0;
      const start = performance.now();
      for (const data of chunks) last = await call("velka_update_chunk", {data});
      out.chunk_ms = performance.now() - start;
      out.last = last;
    }
  } catch (e) {
    out.error = typeof e === "string" ? e : String(e && e.message);
  }
  await fetch("/__report?key=bench", {method: "POST", headers: {"content-type": "application/json"},
                                      body: JSON.stringify(out)});
})();
</script>"""


def peak_rss_mib(pid: int) -> float:
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


class LockWatch:
    """Polls for the device lock file from the program's start; when it first appeared."""

    def __init__(self, path: str):
        self.path = path
        self.seen = None
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def start(self):
        self._thread.start()
        return self

    def _run(self):
        while not self._stop.is_set():
            if os.path.exists(self.path):
                self.seen = time.time()
                return
            time.sleep(0.0002)

    def stop(self):
        self._stop.set()
        self._thread.join()


class Bench:
    def __init__(self, options, platform, display, keyring, shell_bin, bare_bin, tool_bin):
        self.options = options
        self.platform = platform
        self.display = display
        self.keyring = keyring
        self.bins = {"bare": bare_bin, "shell": shell_bin, "signed-in": shell_bin}
        self.tool_bin = tool_bin
        self.size = options.chunks * CHUNK_RAW

    def serve_page(self, full: bool):
        plan = {"full": full, "calls": self.options.calls, "warm": self.options.warm,
                "refused": REFUSED, "installer": INSTALLER_PATH, "size": self.size}
        self.platform.page(PANEL_PATH, PAGE % json.dumps(plan), content_type="text/html")

    def store_record(self, signin_dir: str):
        env = {"PATH": "/usr/bin:/bin", "LANG": "C.UTF-8", "HOME": sandbox.temp_dir("tool-home-"),
               "VELKA_SIGNIN_DIR": signin_dir, "TMPDIR": os.environ.get("TMPDIR", "/tmp"),
               **self.keyring.env()}
        tool = Proc([self.tool_bin, "vault-write", RECORD], name="tool", env=env,
                    log_dir=sandbox.temp_dir("tool-"))
        try:
            tool.wait(30)
        finally:
            tool.stop()
        if tool.stdout().strip() != "ok":
            raise RuntimeError(f"storing the shared record failed: {tool.stdout()} {tool.stderr()}")

    def run(self, kind: str):
        """One run of `kind` ("bare", "shell" or "signed-in"); its figures, or None."""
        env = {"VELKA_SHARED_SIGNIN": "1" if kind == "signed-in" else "0",
               "WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}
        args = (PANEL_URL,) if kind == "bare" else ()
        program = Shell(args, binary=self.bins[kind], display=self.display, keyring=self.keyring,
                        env=env, name=kind)
        if kind == "signed-in":
            self.store_record(program.signin_dir)
        before = len(self.platform.reports("bench"))
        watch = LockWatch(os.path.join(program.signin_dir, "device.lock")) if kind == "signed-in" else None
        started = time.time()
        if watch:
            watch.start()
        program.start()
        try:
            report = wait_until(lambda: self.platform.reports("bench")[before:], 180, interval=0.01,
                                what=f"the {kind} page's figures")[0]
            report["rss_mib"] = peak_rss_mib(program.pid)
        finally:
            if watch:
                watch.stop()
            program.stop()
        report["start_ms"] = report.get("first_ms", 0) - started * 1000
        if watch:
            report["lock_ms"] = (watch.seen - started) * 1000 if watch.seen else None
            if HAND_OFF_LOG not in program.stderr():
                print(f"  {kind}: no ticket hand-off: {program.stderr().strip()}", file=sys.stderr)
                return None
        if report.get("error"):
            print(f"  {kind}: the page failed: {report['error']}", file=sys.stderr)
            return None
        if "chunk_ms" in report:
            if report.get("refusal") != f"Command {REFUSED} not allowed by ACL" or \
                    report.get("last") != self.size:
                print(f"  {kind}: unexpected answers: refusal {report.get('refusal')!r}, "
                      f"last {report.get('last')}", file=sys.stderr)
            report["mib_s"] = self.size / (1 << 20) / (report["chunk_ms"] / 1000)
        return report


def median_of(runs, field):
    values = [r[field] for r in runs if r.get(field) is not None]
    return statistics.median(values) if values else float("nan")


def paired_ratio(rounds, field, kind, base="bare"):
    """The median over rounds of kind/base within each round: the two runs of a round follow each
    other, so a load that comes and goes on the machine weighs on both sides of one ratio."""
    ratios = [r[kind][field] / r[base][field] for r in rounds
              if kind in r and base in r and r[kind].get(field) and r[base].get(field)]
    return statistics.median(ratios) if ratios else float("nan")


def main():
    sandbox.require_sandbox()
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=7, help="runs of each program with the full page")
    parser.add_argument("--start-rounds", type=int, default=9, help="runs of each start kind")
    parser.add_argument("--calls", type=int, default=2000)
    parser.add_argument("--warm", type=int, default=200)
    parser.add_argument("--chunks", type=int, default=32)
    parser.add_argument("--smoke", action="store_true", help="tiny counts, to see that it runs")
    options = parser.parse_args()
    if options.smoke:
        options.rounds, options.start_rounds, options.calls, options.warm, options.chunks = 1, 1, 5, 2, 1
    build = os.environ.get("VELKA_BUILD_DIR", "build")
    shell_bin = sandbox.require_target("velka-inventory")
    tool_bin = sandbox.require_target("e2e_probe_signin_tool")
    bare_bin = os.path.join(build, "bench", "shell", "velka_bare_engine")
    if not os.access(bare_bin, os.X_OK):
        sys.stderr.write(f"skipped: {bare_bin} is not built\n")
        sys.exit(sandbox.SKIP_EXIT_CODE)

    text = b"\n".join(base64.b64encode(os.urandom(CHUNK_RAW)) for _ in range(options.chunks))
    with StandIn() as platform, Display(1600, 1000) as display, Keyring("unlocked") as keyring:
        platform.page(INSTALLER_PATH, text, content_type="text/plain")
        # The refresh hands the same token back, so the stored record stays valid run after run.
        platform.reply(standin.SIGNIN_REFRESH, standin.json_reply(
            {"token": "at-bench-0123456789abcdef", "refreshToken": REFRESH_TOKEN}))
        bench = Bench(options, platform, display, keyring, shell_bin, bare_bin, tool_bin)
        runs = {"bare": [], "shell": [], "signed-in": []}
        starts = {"bare": [], "shell": [], "signed-in": []}
        paired, paired_starts = [], []

        print(f"full page: {options.calls} calls of each kind, {options.chunks} chunks of 1 MiB Base64")
        print(f"{'program':10} {'round':>5} {'start ms':>9} {'small us':>9} {'refused us':>11} "
              f"{'MiB/s':>8} {'RSS MiB':>8}")
        bench.serve_page(full=True)
        for round_ in range(options.rounds):
            paired.append({})
            for kind in (("bare", "shell") if round_ % 2 == 0 else ("shell", "bare")):
                r = bench.run(kind)
                if r is None:
                    continue
                runs[kind].append(r)
                paired[-1][kind] = r
                print(f"{kind:10} {round_:5d} {r['start_ms']:9.1f} {r['small_us']:9.1f} "
                      f"{r['refused_us']:11.1f} {r['mib_s']:8.1f} {r['rss_mib']:8.1f}", flush=True)

        print(f"\nstart page: first command answered; signed-in runs with a stored shared record")
        print(f"{'program':10} {'round':>5} {'start ms':>9} {'lock ms':>8}")
        bench.serve_page(full=False)
        kinds = ("bare", "shell", "signed-in")
        for round_ in range(options.start_rounds):
            paired_starts.append({})
            for k in range(len(kinds)):
                kind = kinds[(round_ + k) % len(kinds)]
                r = bench.run(kind)
                if r is None:
                    continue
                starts[kind].append(r)
                paired_starts[-1][kind] = r
                lock = r.get("lock_ms")
                print(f"{kind:10} {round_:5d} {r['start_ms']:9.1f} "
                      f"{'' if lock is None else f'{lock:8.1f}'}", flush=True)

    print(f"\nmedians of {len(runs['bare'])} bare and {len(runs['shell'])} shell runs")
    print(f"{'figure':44} {'bare':>9} {'shell':>9} {'ratio':>7} {'paired':>7} {'goal':>8}")
    rows = [("small command round trip (us)", "small_us", "<= 1.10"),
            ("  median of five batches (us)", "small_batch_us", "<= 1.10"),
            ("refused command round trip (us)", "refused_us", "<= 1.10"),
            ("  median of five batches (us)", "refused_batch_us", "<= 1.10"),
            ("cold start to first answer (ms)", "start_ms", "<= 1.05"),
            ("1 MiB Base64 update chunks (decoded MiB/s)", "mib_s", ">= 0.95"),
            ("UI process peak RSS (MiB)", "rss_mib", "<= 1.05")]
    for label, field, goal in rows:
        bare = median_of(runs["bare"], field)
        shell = median_of(runs["shell"], field)
        print(f"{label:44} {bare:9.2f} {shell:9.2f} {shell / bare if bare else 0:7.3f} "
              f"{paired_ratio(paired, field, 'shell'):7.3f} {goal:>8}")
    bare = median_of(starts["bare"], "start_ms")
    off = median_of(starts["shell"], "start_ms")
    on = median_of(starts["signed-in"], "start_ms")
    lock = median_of(starts["signed-in"], "lock_ms")
    print(f"\nstart to first answer, medians of {len(starts['bare'])}/{len(starts['shell'])}/"
          f"{len(starts['signed-in'])} runs: bare {bare:.1f} ms, shell signed off {off:.1f} ms "
          f"(ratio {off / bare if bare else 0:.3f}, paired "
          f"{paired_ratio(paired_starts, 'start_ms', 'shell'):.3f}), signed in {on:.1f} ms")
    print(f"signed in minus signed off: {on - off:.1f} ms (goal <= 40)")
    print(f"lock file appears after process start: {lock:.1f} ms")


if __name__ == "__main__":
    main()
