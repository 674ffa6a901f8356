#!/usr/bin/env bash
# Runs a command on a fresh virtual X display:
#   with-xvfb.sh [-s WxH] [-d DEPTH] cmd...
set -euo pipefail
size=640x480
depth=24
if [[ ${1:-} == -s ]]; then size=$2; shift 2; fi
if [[ ${1:-} == -d ]]; then depth=$2; shift 2; fi

# Xvfb chooses a free display number itself and writes it to the file once it
# accepts connections, so runs started side by side never share a server. It
# does not reset when its last client leaves: a client connecting then can be
# turned away.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 "${size}x${depth}" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill $xvfb_pid 2>/dev/null; wait $xvfb_pid 2>/dev/null || true; rm -f "$number_file"' EXIT
display=""
for _ in $(seq 100); do
  if [[ -s $number_file && $(tail -c1 "$number_file" | wc -l) -eq 1 ]]; then
    display=$(tr -dc 0-9 <"$number_file")
    break
  fi
  kill -0 $xvfb_pid 2>/dev/null || break
  sleep 0.1
done
[[ -n $display ]] || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
