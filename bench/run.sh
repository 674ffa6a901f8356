#!/usr/bin/env bash
# Runs every benchmark: the frame benchmark of both programs with start-up,
# glmark2's bump scenes beside them, the main thread's profile of the shipped
# programs, mesh preparation and BMP decoding. Asserts no timing: --brief only
# proves that each one still runs (CI), the full run prints the tables of
# docs/performance.md. --only runs one section (frame, glmark2, profile,
# mesh, bmp); glmark2's ratios need the frame section in the same run.
#
#   bench/run.sh [--brief] [--build-dir DIR] [--only SECTION]
#                                                (default DIR: build/linux-release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

brief=0
build=build/linux-release
only=
while (($#)); do
  case "$1" in
    --brief) brief=1; shift ;;
    --build-dir) build=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "bench/run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done

if [[ ! -f $build/CMakeCache.txt ]]; then
  if [[ $build == build/linux-release ]]; then
    cmake --preset linux-release >/dev/null
  else
    # The release preset's settings in another folder.
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON >/dev/null
  fi
fi
build_targets() {
  local tree=$1
  shift
  if ! log=$(cmake --build "$tree" --target "$@" 2>&1); then
    echo "$log" | tail -20 >&2
    echo "bench/run.sh: the build in $tree failed" >&2
    exit 1
  fi
}
build_targets "$build" frame_bench_phongdemo frame_bench_dot3demo mesh_bench bmp_bench \
  phongdemo dot3demo
bench=$build/bench
frame_bench=$build/bench
xvfb=(scripts/with-xvfb.sh -s 1024x768)
runs() { [[ -z $only || $only == "$1" ]]; }

if ((brief)); then
  frame_args=(--brief --experiments)
  glmark_duration=0.3
  gbench_args=(--benchmark_min_time=0.01)
else
  # Short rounds, many of them: every row runs once in each round, so load
  # elsewhere on the machine falls on all rows alike.
  frame_args=(--frames 20 --rounds 21 --startup 11 --experiments)
  glmark_duration=10
  gbench_args=()
fi

machine() {
  echo "nproc $(nproc); $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //'); load $(cut -d' ' -f1-3 /proc/loadavg)"
}
echo "== machine"
machine

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
: >"$out/phongdemo.txt"
: >"$out/dot3demo.txt"

if runs frame; then
echo "== frame benchmark"
for program in phongdemo dot3demo; do
  "${xvfb[@]}" "$frame_bench/frame_bench_$program" "${frame_args[@]}" | tee "$out/$program.txt"
done
echo "== frame benchmark, both programs (markdown)"
# ms/frame and fps are medians of the rounds; "× plain texturing" is the
# median of each round's ratio to that round's plain-texturing row, the
# baseline.
awk '
  /^ROW / {
    key = $3; split($0, named, " [|] "); name[key] = named[2]
    if (!(key in seen)) { seen[key] = 1; order[++n] = key }
    for (i = 4; i <= NF && $i != "|"; ++i) { split($i, kv, "="); v[$2, key, kv[1]] = kv[2] }
  }
  function cell(program, key) {
    if (!((program, key, "ms") in v)) return " | | "
    return sprintf(" %.2f | %.1f | %.3f", v[program, key, "ms"], 1000 / v[program, key, "ms"],
                   v[program, key, "perplain"])
  }
  END {
    print "| case | phongdemo ms/frame | fps | × plain texturing | dot3demo ms/frame | fps | × plain texturing |"
    print "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"
    for (i = 1; i <= n; ++i)
      printf "| %s |%s |%s |\n", name[order[i]], cell("phongdemo", order[i]), cell("dot3demo", order[i])
  }' "$out/phongdemo.txt" "$out/dot3demo.txt"
echo "load after the frame benchmark: $(cut -d' ' -f1-3 /proc/loadavg)"
fi
if runs frame && ((!brief)); then
  echo "== start-up with Mesa's shader cache off"
  for program in phongdemo dot3demo; do
    MESA_SHADER_CACHE_DISABLE=true "${xvfb[@]}" "$frame_bench/frame_bench_$program" --startup 11 \
      --frames 1 --rounds 1 | grep -A12 '^start-up'
  done
fi

if runs glmark2; then
echo "== glmark2 bump scenes, 640 x 480"
if command -v glmark2 >/dev/null; then
  scenes=()
  for render in normals normals-tangent height high-poly; do
    scenes+=(-b "bump:bump-render=$render:duration=$glmark_duration")
  done
  "${xvfb[@]}" glmark2 -s 640x480 "${scenes[@]}" 2>&1 | grep '^\[bump\]' | tee "$out/glmark2.txt"
  # Our frames per second beside each scene's.
  awk '
    FILENAME ~ /glmark2/ { split($2, a, ":"); sub("bump-render=", "", a[1]); name[++n] = a[1];
                           for (i = 1; i <= NF; ++i) if ($i == "FPS:") fps[n] = $(i + 1) }
    /^FRAME / { split($3, p, "="); ours[$2] = 1000 / p[2] }
    END {
      for (program in ours)
        for (i = 1; i <= n; ++i)
          printf "ratio %s fps / glmark2 bump %s fps: %.2f (%.1f / %s)\n",
                 program, name[i], ours[program] / fps[i], ours[program], fps[i]
    }' "$out/phongdemo.txt" "$out/dot3demo.txt" "$out/glmark2.txt"
else
  echo "glmark2 is not installed (scripts/setup.sh installs glmark2-x11); skipped"
fi
fi

if runs profile; then
echo "== main thread of the shipped programs, by library (perf)"
machine
if command -v perf >/dev/null && perf stat -e task-clock true >/dev/null 2>&1; then
  seconds=$((brief ? 3 : 12))
  for program in phongdemo dot3demo; do
    # Recording starts after start-up; the program is ended by timeout.
    (cd "$build/run" && "$root/scripts/with-xvfb.sh" -s 1024x768 perf record -q -D 2500 -F 1999 \
      -o "$out/$program.perf" -- timeout "$seconds" "./$program" >/dev/null 2>&1) || true
    perf script -i "$out/$program.perf" -F comm,pid,tid,ip,dso 2>/dev/null | awk -v program="$program" '
      { split($2, id, "/") }
      $1 == program && id[1] == id[2] { d = $4; gsub(/[()]/, "", d); sub(/.*\//, "", d); if (d ~ /^perf-/) d = "[JIT code]";
                 n[d]++; t++ }
      END {
        if (!t) { print program ": no samples"; exit }
        printf "%s: %d samples on the main thread\n", program, t
        for (d in n) if (n[d] / t >= 0.002) printf "  %6.2f%%  %s\n", 100 * n[d] / t, d | "sort -rn"
        close("sort -rn")
        printf "  own code (%s): %.2f%% of the main thread\n", program, 100 * n[program] / t
      }'
  done
else
  echo "perf counters are not available here; skipped"
fi
fi

if runs mesh; then
  echo "== mesh preparation"
  "$bench/mesh_bench" "${gbench_args[@]}"
fi
if runs bmp; then
  echo "== BMP decoding beside stb_image"
  "$bench/bmp_bench" "${gbench_args[@]}"
fi
