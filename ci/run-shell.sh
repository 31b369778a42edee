#!/usr/bin/env bash
# Installs what is needed, builds the shell and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash ci/install-deps.sh
echo "run-shell: building in build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
ninja -C build
if [ ! -x build/src/main/velka-inventory ]; then
  echo "run-shell: the shell binary is not part of this build yet" >&2
  exit 1
fi
exec build/src/main/velka-inventory "$@"
