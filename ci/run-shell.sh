#!/usr/bin/env bash
# The README's run command: installs what is needed, builds the shell and starts it.
#
#   bash ci/run-shell.sh [--no-build] [--build-dir DIR] [--screenshot FILE] [-- SHELL ARGS...]
#
# A build that keeps the default platform host (in the reserved velka.test domain, which no
# resolver answers) would only ever show the offline page, so the shell then runs inside the
# end-to-end harness's stand-in platform (tests/e2e/sandbox.sh: private namespace, throwaway CA,
# stand-in on port 443; needs root) serving the demo panel page of tests/demo/. A build with a
# real platform host starts the shell plainly.
#
# With a local X display ($DISPLAY such as :0, reached through /tmp/.X11-unix) the window opens
# there and stays until it is closed; Ctrl+C stops everything this started. Without a display,
# or with one the private namespace cannot reach (a TCP display such as ssh's localhost:10), the
# shell runs on a virtual display, the window is pictured once the page has loaded, the picture's
# path is printed, and the command ends.
#
#   --no-build        skip the package install and the build (the tree is built already)
#   --build-dir DIR   the build folder (default: build)
#   --screenshot FILE where the headless picture goes (default: DIR/run-shell/shell.png); giving
#                     it also runs headless when a display is set
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

build=yes
build_dir=build
screenshot=""
force_headless=no
shell_args=()
while [ $# -gt 0 ]; do
  case $1 in
    --no-build) build=no ;;
    --build-dir) build_dir=${2:?--build-dir needs a folder}; shift ;;
    --screenshot) screenshot=${2:?--screenshot needs a file}; force_headless=yes; shift ;;
    --) shift; shell_args=("$@"); break ;;
    -h|--help) sed -n '2,/^set -euo/{/^set -euo/d;s/^# \{0,1\}//;p}' "$0"; exit 0 ;;
    *) echo "run-shell: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
case $build_dir in /*) ;; *) build_dir=$root/$build_dir ;; esac
binary=$build_dir/src/main/velka-inventory

if [ "$build" = yes ]; then
  echo "run-shell: installing the Debian packages it needs (ci/install-deps.sh)"
  bash ci/install-deps.sh
  mkdir -p "$build_dir"
  echo "run-shell: configuring the build in $build_dir"
  if ! cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    >"$build_dir.configure.log" 2>&1; then
    cat "$build_dir.configure.log" >&2
    echo "run-shell: configuring failed (log: $build_dir.configure.log)" >&2
    exit 1
  fi
  echo "run-shell: building the shell (velka-inventory); the first build takes a few minutes"
  ninja -C "$build_dir" velka-inventory
fi
if [ ! -x "$binary" ]; then
  echo "run-shell: no shell binary at $binary (build it, or drop --no-build)" >&2
  exit 1
fi

host=$(sed -n 's/^VELKA_PLATFORM_HOST:[A-Z]*=//p' "$build_dir/CMakeCache.txt" 2>/dev/null || true)
if [ -z "$host" ]; then
  echo "run-shell: $build_dir/CMakeCache.txt names no VELKA_PLATFORM_HOST" >&2
  exit 1
fi

headless=$force_headless
if [ "$headless" = no ] && [ -z "${DISPLAY:-}" ]; then
  echo "run-shell: no display set: running headless"
  headless=yes
fi

case $host in
  velka.test | *.velka.test) mode=standin ;;
  *) mode=plain ;;
esac

if [ "$mode" = plain ] && [ "$headless" = no ]; then
  echo "run-shell: platform host $host is configured: starting the shell plainly"
  exec "$binary" "${shell_args[@]}"
fi

if [ "$mode" = standin ]; then
  if ! grep -qx "$host" <(sed 's/#.*//; s/[[:space:]]//g' tests/e2e/test-hosts.txt); then
    echo "run-shell: platform host $host is not among the stand-in's hosts (tests/e2e/test-hosts.txt)" >&2
    exit 1
  fi
  # Inside the private network namespace a local display's socket file in /tmp/.X11-unix still
  # works (the mount namespace keeps /tmp), but its abstract socket and any TCP display belong to
  # the caller's network namespace.
  if [ "$headless" = no ]; then
    if [[ $DISPLAY =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]] && [ -S "/tmp/.X11-unix/X${BASH_REMATCH[2]}" ]; then
      # The shell gets a home of its own, where the default ~/.Xauthority would not be found.
      if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
        export XAUTHORITY=$HOME/.Xauthority
      fi
    else
      echo "run-shell: display $DISPLAY is not a local X socket in /tmp/.X11-unix, which is all the" \
        "private namespace can reach: running headless"
      headless=yes
    fi
  fi
fi

[ -n "$screenshot" ] || screenshot=$build_dir/run-shell/shell.png
case $screenshot in /*) ;; *) screenshot=$root/$screenshot ;; esac
demo=(/usr/bin/python3 "$root/tests/demo/run_demo.py" --mode "$mode" --shell "$binary")
[ "$headless" = yes ] && demo+=(--screenshot "$screenshot")
demo+=(-- "${shell_args[@]}")

if [ "$mode" = plain ]; then
  echo "run-shell: platform host $host is configured: starting the shell plainly on a virtual display"
  exec env PYTHONPATH="$root/tests/e2e${PYTHONPATH:+:$PYTHONPATH}" PYTHONDONTWRITEBYTECODE=1 "${demo[@]}"
fi

echo "run-shell: platform host $host is the default, which no resolver answers: starting the shell" \
  "against the local stand-in platform (tests/e2e/sandbox.sh, tests/demo/panel.html)"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "run-shell: the stand-in needs root (namespaces, port 443): run this as root" >&2
    exit 1
  fi
  echo "run-shell: the stand-in needs root (namespaces, port 443): asking sudo"
  sudo_cmd=(sudo "--preserve-env=DISPLAY,XAUTHORITY,LANG")
fi
# Ctrl+C reaches the sandbox and the demo, which stop what they started; this script then only
# reports the end.
interrupted=no
trap 'interrupted=yes' INT
set +e
"${sudo_cmd[@]}" env VELKA_PLATFORM_HOST="$host" VELKA_BUILD_DIR="$build_dir" \
  /bin/bash tests/e2e/sandbox.sh "${demo[@]}"
rc=$?
set -e
if [ "$interrupted" = yes ]; then
  echo "run-shell: interrupted; everything it started is stopped"
  exit 130
fi
exit $rc
