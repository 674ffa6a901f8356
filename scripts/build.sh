#!/usr/bin/env bash
# Configures and builds one preset (default: linux-release). Configuring
# every time keeps an existing tree on the preset's current settings.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-linux-release}
shift || true
cmake --preset "$preset" "$@" >/dev/null
cmake --build --preset "$preset"
