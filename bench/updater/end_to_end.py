"""The update road end to end, beside its floor: a 64 MiB installer as 64 Base64 chunks of 1 MiB
each, passed by a page (a) to the real shell's velka_update_begin / velka_update_chunk with a
listener on velka://update-progress, and (b) to the bare WebKitGTK program of the channel
benchmark (velka_raw_channel) through its bare script message. Both pages fetch and split the
same text before the clock starts, so page-side generation is not measured; each times the first
chunk to the last answer. Runs alternate between the two programs; the summary is the median.
Prints figures, asserts nothing.

Run inside the end-to-end sandbox (bench/updater/run.sh does this):
  VELKA_BUILD_DIR=build tests/e2e/sandbox.sh /usr/bin/python3 bench/updater/end_to_end.py \
      [rounds] [breakdown]
"breakdown" adds runs of the shell with a page that does not listen to the progress event."""

import base64
import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "e2e"))

from harness import (PANEL_PATH, Display, Shell, StandIn, require_target, sandbox,  # noqa: E402
                     target, wait_until)

CHUNKS = 64
CHUNK_BYTES = 1 << 20
SIZE = CHUNKS * CHUNK_BYTES
RAW_PATH = "/raw.html"

# One page for both programs: the shell's page object when it is there, else the bare handler.
PAGE = """<!doctype html><meta charset="utf-8"><script>
(async () => {
  const V = window.__VELKA__;
  const chunks = (await (await fetch('/installer.b64')).text()).split('\\n');
  let events = 0;
  let send;
  if (V) {
    if (%(listen)s) await V.event.listen('velka://update-progress', () => { events++; });
    await V.core.invoke('velka_update_begin', {filename: 'rate.deb', total: %(size)d});
    send = (data) => V.core.invoke('velka_update_chunk', {data});
  } else {
    send = (data) => window.webkit.messageHandlers.raw.postMessage(data);
  }
  let last = 0, text = 0;
  const start = performance.now();
  for (const chunk of chunks) {
    last = await send(chunk);
    text += chunk.length;
  }
  const ms = performance.now() - start;
  await fetch('/__report?key=' + (V ? 'shell' : 'raw'), {method: 'POST',
      headers: {'content-type': 'application/json'},
      body: JSON.stringify({ms, last, text, chunks: chunks.length, events})});
})();
</script>"""


def run_program(platform, display, kind, binary, last_chunk_length):
    page = PAGE % {"size": SIZE, "listen": "false" if kind == "quiet" else "true"}
    platform.page(PANEL_PATH if kind != "raw" else RAW_PATH, page, content_type="text/html")
    key = "raw" if kind == "raw" else "shell"
    env = {"VELKA_SHARED_SIGNIN": "0", "WEBKIT_DISABLE_DMABUF_RENDERER": "1",
           "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}
    args = (platform.url(RAW_PATH),) if kind == "raw" else ()
    program = Shell(args, binary=binary, display=display, env=env, name=kind)
    platform.clear_requests()
    before = len(platform.reports(key))
    try:
        program.start()
        result = wait_until(lambda: platform.reports(key)[before:], 240,
                            what=f"the {kind} page's figures")[0]
    finally:
        program.stop()
    # The shell answers the bytes received so far, the bare program the length of the string.
    expected = last_chunk_length if kind == "raw" else SIZE
    if result["last"] != expected or result["chunks"] != CHUNKS or \
            (kind == "shell" and result["events"] != CHUNKS):
        print(f"  {kind}: unexpected answers {result}", file=sys.stderr)
    return result


def main():
    sandbox.require_sandbox()
    rounds = int(sys.argv[1]) if len(sys.argv) > 1 else 7
    # "breakdown" adds runs of the shell whose page does not listen: no progress script is
    # evaluated, which shows what the event costs.
    breakdown = len(sys.argv) > 2 and sys.argv[2] == "breakdown"
    shell_bin = require_target("velka-inventory")
    raw_bin = target("velka_raw_channel") or os.path.join(
        os.environ.get("VELKA_BUILD_DIR", "build"), "bench", "channel", "velka_raw_channel")
    pieces = [base64.b64encode(os.urandom(CHUNK_BYTES)) for _ in range(CHUNKS)]
    text = b"\n".join(pieces)
    programs = [("raw", raw_bin), ("shell", shell_bin)]
    if breakdown:
        programs.append(("quiet", shell_bin))
    rates = {kind: [] for kind, _ in programs}
    print(f"{CHUNKS} chunks of {len(pieces[0])} Base64 characters ({SIZE >> 20} MiB of installer)")
    print(f"{'program':8} {'round':>5} {'seconds':>8} {'MB/s inst':>10} {'MB/s text':>10} {'events':>7}")
    with StandIn() as platform, Display() as display:
        platform.page("/installer.b64", text, content_type="text/plain")
        for round_ in range(rounds):
            # Alternate the order so that neither always runs first.
            for k in range(len(programs)):
                kind, binary = programs[(round_ + k) % len(programs)]
                result = run_program(platform, display, kind, binary, len(pieces[-1]))
                seconds = result["ms"] / 1000
                rate = SIZE / seconds / 1e6
                rates[kind].append(rate)
                print(f"{kind:8} {round_:5d} {seconds:8.3f} {rate:10.1f} "
                      f"{result['text'] / seconds / 1e6:10.1f} {result['events']:7d}", flush=True)
    raw = statistics.median(rates["raw"])
    shell = statistics.median(rates["shell"])
    print(f"\nmedians of {rounds} runs each, MB/s of installer")
    print(f"raw WebKitGTK floor (bare script message): {raw:8.1f}")
    print(f"shell (velka_update_chunk + progress):     {shell:8.1f}")
    if breakdown:
        quiet = statistics.median(rates["quiet"])
        print(f"shell, page not listening (no events):     {quiet:8.1f}")
    print(f"floor / shell: {raw / shell:.3f} (goal <= 1.25)")
    per_chunk = lambda rate: SIZE / rate / 1e6 / CHUNKS * 1e3  # noqa: E731
    print(f"per chunk: floor {per_chunk(raw):.2f} ms, shell {per_chunk(shell):.2f} ms"
          + (f", shell without events {per_chunk(quiet):.2f} ms" if breakdown else ""))


if __name__ == "__main__":
    main()
