#!/usr/bin/env bash
# Configures and builds one preset (default: linux-release).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-linux-release}
shift || true
if [[ ! -f build/$preset/CMakeCache.txt ]]; then
  cmake --preset "$preset" "$@" >/dev/null
fi
cmake --build --preset "$preset"
