#!/usr/bin/env bash
# Installs what is needed, then builds and runs every test: the normal build with all tests, the
# ASan+UBSan build with the unit tests, the clang libFuzzer build with its bounded fuzz runs, and
# the Windows cross build whose tests run under Wine.
# Each run ends in CTest's summary; the script fails when any of them failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

bash ci/install-deps.sh || exit 1

status=0
echo "== include rules"
python3 ci/check_includes.py || status=1

run_suite() {  # name, build dir, ninja target, ctest label (empty for all), cmake args...
  local name=$1 dir=$2 target=$3 label=$4
  shift 4
  echo "== $name: configure and build in $dir"
  if ! cmake -S . -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1; then
    cat "$dir.configure.log"; status=1; return
  fi
  if ! ninja -C "$dir" -j "$jobs" $target; then status=1; return; fi
  echo "== $name: tests"
  local select=()
  [ -n "$label" ] && select=(-L "$label")
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" "${select[@]}" 2>&1 | tee "$dir.ctest.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  # "100% tests passed, 0 tests failed out of 12"
  local line
  line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$dir.ctest.log" | tail -1)
  if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
    failed_total=$((failed_total + BASH_REMATCH[1]))
    passed_total=$((passed_total + BASH_REMATCH[2] - BASH_REMATCH[1]))
  fi
}
passed_total=0
failed_total=0

run_suite "normal build" build-ci all "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
run_suite "sanitizer build" build-ci-asan all unit -DCMAKE_BUILD_TYPE=Debug -DVELKA_SANITIZE=ON \
  -DVELKA_E2E=OFF
CC=clang CXX=clang++ run_suite "fuzz build" build-ci-fuzz fuzz_all fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELKA_FUZZ=ON -DVELKA_E2E=OFF
WINEPREFIX="$PWD/build-ci-win/wineprefix" WINEDEBUG=-all \
  run_suite "Windows cross build under Wine" build-ci-win all "" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release
echo
echo "all suites: $passed_total passed, $failed_total failed"
exit $status
