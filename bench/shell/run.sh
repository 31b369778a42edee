#!/bin/sh
# The shipped shell beside a bare WebKitGTK program, in the end-to-end sandbox (needs root).
# Usage: bench/shell/run.sh [build dir] [--rounds N] [--calls N] [--chunks N] [--start-rounds N]
#        bench/shell/run.sh [build dir] --smoke    (tiny counts; what the CTest smoke test runs)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-"$here/../../build"}" && pwd)
shift $(($# < 1 ? $# : 1))
case " $* " in
  *" --smoke "*) ;;  # under CTest the tree is built already, and other tests run beside it
  *) ninja -C "$build" velka-inventory velka_bare_engine e2e_probe_signin_tool >/dev/null ;;
esac
exec env VELKA_BUILD_DIR="$build" /bin/bash "$here/../../tests/e2e/sandbox.sh" /usr/bin/python3 \
  "$here/shell_bench.py" "$@"
