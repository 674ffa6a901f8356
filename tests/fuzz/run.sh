#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time:
# run.sh [seconds per target]. Seeds stay untouched; findings land in
# build/fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-60}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz
mkdir -p build/fuzz/findings
status=0
shopt -s nullglob
for target in build/fuzz/fuzz/*_fuzz; do
  name=$(basename "$target" _fuzz)
  work=build/fuzz/corpus-$name
  mkdir -p "$work"
  seeds=tests/fuzz/corpus/$name
  echo "fuzz: $name for ${seconds}s"
  # UBSan recovers by default in this build; a finding must stop the run.
  # A hang is a finding too, well before the run's time is up.
  if ! ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$target" -max_total_time="$seconds" -timeout=20 -max_len=65536 -rss_limit_mb=2048 \
      -artifact_prefix=build/fuzz/findings/"$name"- "$work" ${seeds:+$( [[ -d $seeds ]] && echo "$seeds")} \
      > "build/fuzz/$name.log" 2>&1; then
    echo "fuzz: $name found a failure:"; tail -40 "build/fuzz/$name.log"; status=1
  else
    tail -1 "build/fuzz/$name.log"
  fi
done
exit $status
