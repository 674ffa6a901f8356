#!/usr/bin/env bash
# Runs a command on a fresh virtual X display: with-xvfb.sh [-s WxH] cmd...
set -euo pipefail
size=640x480
if [[ ${1:-} == -s ]]; then size=$2; shift 2; fi

display=""
for n in $(seq 90 189); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=$n; break; fi
done
[[ -n $display ]] || { echo "with-xvfb: no free display" >&2; exit 1; }

Xvfb ":$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  if xdpyinfo -display ":$display" >/dev/null 2>&1; then break; fi
  sleep 0.1
done
DISPLAY=":$display" "$@"
