#!/usr/bin/env bash
# Sets up the machine, builds the program and runs it.
# Usage: scripts/run.sh [program arguments...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"

"$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target quillmere
exec "$build/app/quillmere" "$@"
