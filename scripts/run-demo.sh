#!/usr/bin/env bash
# Builds and starts a demo: run-demo.sh [phongdemo|dot3demo].
# With no display it runs on a virtual one for a few seconds, saves a
# screenshot as build/<demo>-screenshot.png and ends the demo with Escape.
set -euo pipefail
cd "$(dirname "$0")/.."
demo=${1:-phongdemo}
case $demo in phongdemo|dot3demo) ;; *) echo "usage: $0 [phongdemo|dot3demo]" >&2; exit 2;; esac

scripts/setup.sh --demo
# The programs alone: the tests, tools and benchmarks are off in this preset,
# so none of their packages is looked for.
if [[ ! -f build/linux-demo/CMakeCache.txt ]]; then
  cmake --preset linux-demo >/dev/null
fi
cmake --build --preset linux-demo --target "$demo"
run_dir=$PWD/build/linux-demo/run

if [[ -n ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
  cd "$run_dir" && exec "./$demo"
fi

# On the virtual display: every wait is bounded, and a demo that does not get
# through a step is ended and named in one line.
on_virtual_display() {
  local demo=$1 shot=$2 pid code
  # Seconds a step may take on a slow or busy machine.
  local first_frame_limit=60 end_limit=20 escape_code=27
  "./$demo" & pid=$!
  give_up() {
    echo "run-demo: $demo $1; ended it" >&2
    kill -KILL "$pid" 2>/dev/null || :
    wait "$pid" 2>/dev/null || :
    exit 1
  }
  running() {
    kill -0 "$pid" 2>/dev/null && return 0
    code=0; wait "$pid" || code=$?
    echo "run-demo: $demo ended by itself with exit code $code $1" >&2
    exit 1
  }
  # The screen is black until the first frame is shown.
  not_black() { import -window root "$shot" && [[ $(identify -format '%[fx:maxima]' "$shot") != 0 ]]; }
  local deadline=$((SECONDS + first_frame_limit))
  until not_black; do
    running "before its first frame"
    ((SECONDS < deadline)) || give_up "showed no frame within $first_frame_limit s"
    sleep 0.5
  done
  # A few seconds of animation, then the picture that is kept.
  sleep 3
  running "while it ran"
  not_black || give_up "showed a black screen after its first frame"
  # Held as a person holds a key: the main loop reads the key table once per
  # frame, after every waiting message, so a shorter tap can be lost whole.
  xdotool keydown Escape; sleep 0.3; xdotool keyup Escape
  deadline=$((SECONDS + end_limit))
  while kill -0 "$pid" 2>/dev/null; do
    ((SECONDS < deadline)) || give_up "did not end within $end_limit s of Escape"
    sleep 0.1
  done
  code=0; wait "$pid" || code=$?
  if ((code != escape_code)); then
    echo "run-demo: $demo ended with exit code $code on Escape, not $escape_code" >&2
    exit 1
  fi
}

shot=$PWD/build/$demo-screenshot.png
rm -f "$shot"
export -f on_virtual_display
scripts/with-xvfb.sh bash -c 'cd "$1" && on_virtual_display "$2" "$3"' _ "$run_dir" "$demo" "$shot"
echo "no display: ran $demo on a virtual one; screenshot saved as $shot"
