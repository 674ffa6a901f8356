#!/usr/bin/env bash
# velmora-bench's fps for each scene beside the fps of the program itself,
# both counted by the same preloaded swap clock (tests/check_faults/
# swap_clock.c), alternating program and benchmark in one run on one
# virtual X display, so load elsewhere on the machine falls on both alike.
# Mesa's settings in the environment (LP_NUM_THREADS, GALLIUM_DRIVER) reach
# both.
#
#   bench/velmora_bench/beside_programs.sh [--build-dir DIR] [--seconds S] [--rounds R]
#                                              (default: build/linux-debug, 5 s, 3 rounds)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build/linux-debug
seconds=5
rounds=3
while (($#)); do
  case "$1" in
    --build-dir) build=$(cd "$2" && pwd); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    *) echo "beside_programs.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
clock=$build/tests/check_faults/swap_clock.so
[[ -f $clock ]] || { echo "beside_programs.sh: no $clock (build the tests)" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The first half second of either is its warm-up: the swaps after it count.
skip=30

measure() {
  cd "$build/run"
  echo "machine: nproc $(nproc); load $(cut -d' ' -f1-3 /proc/loadavg); display $DISPLAY"
  for round in $(seq "$rounds"); do
    for scene in phongdemo dot3demo; do
      rm -f "$out"/program.* "$out"/bench.*
      VELMORA_SWAP_CLOCK=$out/program VELMORA_SWAP_CLOCK_SKIP=$skip LD_PRELOAD=$clock \
        timeout -s TERM "$(awk -v s="$seconds" 'BEGIN { print s + 1 }')" "./$scene" >/dev/null 2>&1 || true
      program=$(cat "$out"/program.* | sed -E 's/.*timed=([0-9]+) seconds=([0-9.]+).*/\1 \2/')
      own=$(VELMORA_SWAP_CLOCK=$out/bench VELMORA_SWAP_CLOCK_SKIP=1 LD_PRELOAD=$clock \
        ./velmora-bench "$scene" --seconds "$seconds" | sed -nE 's/.* frames .*, ([0-9.]+) fps mean/\1/p')
      shim=$(cat "$out"/bench.* | sed -E 's/.*timed=([0-9]+) seconds=([0-9.]+).*/\1 \2/')
      awk -v round="$round" -v scene="$scene" -v program="$program" -v own="$own" -v shim="$shim" 'BEGIN {
        split(program, p, " "); split(shim, b, " ")
        pf = p[1] / p[2]; bf = b[1] / b[2]
        printf "round %d %-9s program %7.1f fps | velmora-bench %7.1f fps (its swap clock %7.1f) | ratio %.3f\n",
               round, scene, pf, own, bf, own / pf
      }'
    done
  done | tee "$out/rounds.txt"
  # The median of each scene's ratios: a round whose pair met a burst of
  # load elsewhere moves it least.
  for scene in phongdemo dot3demo; do
    grep " $scene " "$out/rounds.txt" | sed -E 's/.*ratio ([0-9.]+)$/\1/' | sort -n | awk -v scene="$scene" '
      { r[NR] = $1 } END { m = NR % 2 ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2
                           printf "%s: median ratio velmora-bench / program over %d rounds: %.3f\n", scene, NR, m }'
  done
}
export -f measure
export build rounds seconds clock out skip
"$root/scripts/with-xvfb.sh" bash -c measure
