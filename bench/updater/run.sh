#!/bin/sh
# The update road end to end beside the bare WebKitGTK floor, in the end-to-end sandbox (needs
# root). Usage: bench/updater/run.sh [build dir] [rounds] [breakdown]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-"$here/../../build"}" && pwd)
rounds=${2:-7}
shift $(($# < 2 ? $# : 2))
ninja -C "$build" velka-inventory velka_raw_channel >/dev/null
exec env VELKA_BUILD_DIR="$build" /bin/bash "$here/../../tests/e2e/sandbox.sh" /usr/bin/python3 \
  "$here/end_to_end.py" "$rounds" "$@"
