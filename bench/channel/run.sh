#!/bin/sh
# Runs the channel benchmark on a virtual display. Usage: bench/channel/run.sh [build dir] [rounds]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-"$here/../../build"}
rounds=${2:-7}
ninja -C "$build" velka_channel_bench velka_channel_json_bench >/dev/null
export WEBKIT_DISABLE_DMABUF_RENDERER=1 WEBKIT_DISABLE_COMPOSITING_MODE=1
"$build/bench/channel/velka_channel_json_bench" --benchmark_min_time=0.2
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$build/bench/channel/velka_channel_bench" "$rounds"
