#!/usr/bin/env bash
# Builds and starts a demo: run-demo.sh [phongdemo|dot3demo].
# With no display it runs on a virtual one for a few seconds and saves a
# screenshot as build/<demo>-screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
demo=${1:-phongdemo}
case $demo in phongdemo|dot3demo) ;; *) echo "usage: $0 [phongdemo|dot3demo]" >&2; exit 2;; esac

scripts/setup.sh
if [[ ! -f build/linux-release/CMakeCache.txt ]]; then
  cmake --preset linux-release >/dev/null
fi
# The demo and the data it reads, not the tests and benchmarks beside them.
cmake --build --preset linux-release --target "$demo"
run_dir=$PWD/build/linux-release/run

if [[ -n ${DISPLAY:-} ]]; then
  cd "$run_dir" && exec "./$demo"
fi

shot=$PWD/build/$demo-screenshot.png
scripts/with-xvfb.sh bash -c '
  cd "$1" && "./$2" & pid=$!
  sleep 5
  import -window root "$3"
  xdotool key Escape
  wait $pid || true' _ "$run_dir" "$demo" "$shot"
echo "no display: ran $demo on a virtual one; screenshot saved as $shot"
