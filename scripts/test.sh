#!/usr/bin/env bash
# Sets up, builds both platforms and runs every test tier, in named stages.
#
#     test.sh [--list] [STAGE ...]
#
# With no stage it runs all of them, in the order --list prints (CI does). A
# stage named alone runs after the packages' set-up and the builds it uses;
# each stage is timed, its output kept in build/test-logs/STAGE.log, and the
# end names every stage that failed with the tests that failed in it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Every stage, in the order they run: a line here and a function
# stage_<name> (dashes as underscores) below.
stages=(
  "setup           the packages: building, running and testing, and the other architectures'"
  "build-windows   build: Windows (mingw-w64)"
  "build-linux     build: Linux"
  "build-asan      build: Linux with AddressSanitizer and UBSan"
  "linux           tests: Linux build, every tier"
  "gl-zink         tests: GL tier on zink over lavapipe"
  "gl-softpipe     tests: GL tier on softpipe"
  "asan            tests: sanitizer build, unit, shell, gl and soak tiers"
  "asan-e2e        tests: sanitizer build, end to end"
  "packages        packages: build, then install and run them as a user would"
  "foreign         other architectures: arm64 and 32-bit Windows"
  "fresh-debian    plain build and source package in a fresh Debian 12"
  "debian-roots    source package in unstable, i386, as a binNMU and cross for arm64"
  "run-demo        scripts/run-demo.sh with no display, from a clean clone"
  "bench           benchmarks, briefly (they assert no timing)"
  "fuzz            fuzzing, briefly"
)
# The builds a stage reads; named alone, it runs after them.
needs() {
  case $1 in
    linux) echo build-windows build-linux ;;
    gl-zink|gl-softpipe|bench) echo build-linux ;;
    foreign) echo build-linux; [[ -d build/packages ]] || echo packages ;;
    asan|asan-e2e) echo build-asan ;;
  esac
}

jobs=$(nproc)
# The Python scripts import their harness (tests/harness/) with tests/ on
# their path.
python=(env PYTHONPATH="$PWD/tests" /usr/bin/python3)

stage_setup() { scripts/setup.sh --foreign; }
stage_build_windows() { scripts/build.sh windows-x64; }
stage_build_linux() { scripts/build.sh linux-debug; }
stage_build_asan() { scripts/build.sh linux-asan; }
stage_linux() {
  scripts/with-xvfb.sh ctest --test-dir build/linux-debug --output-on-failure -j "$jobs"
}
# The GL tier again on two other Mesa drivers, so that no test leans on what
# llvmpipe happens to round: zink over lavapipe, and softpipe.
stage_gl_zink() {
  LIBGL_ALWAYS_SOFTWARE=1 MESA_LOADER_DRIVER_OVERRIDE=zink \
    scripts/with-xvfb.sh ctest --test-dir build/linux-debug --output-on-failure -j "$jobs" -L gl
}
stage_gl_softpipe() {
  LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=softpipe \
    scripts/with-xvfb.sh ctest --test-dir build/linux-debug --output-on-failure -j "$jobs" -L gl
}
# LeakSanitizer's tracer dies at some test processes' exit ("Tracer caught
# signal 11"), as the build's memory layout falls, while it walks the dynamic
# TLS blocks it learnt of from __tls_get_addr: it is not told of them, and
# leaks are found as before.
stage_asan() {
  ASAN_OPTIONS=intercept_tls_get_addr=0 scripts/with-xvfb.sh ctest --test-dir build/linux-asan \
    --output-on-failure -j "$jobs" -LE e2e
}
# The sanitizer build's own executables, end to end. Leak checking is off
# here only: the driver is unloaded at exit, so LeakSanitizer can neither
# name nor suppress what it kept. The tiers above check leaks of the real
# scenes through the real shell with the driver kept loaded. (The scripts
# that run the Windows build alone ran above.)
stage_asan_e2e() {
  ASAN_OPTIONS=detect_leaks=0 scripts/with-xvfb.sh ctest --test-dir build/linux-asan \
    --output-on-failure -j "$jobs" -L e2e \
    -E 'e2e[.]test_(shell_wine|wine_extensions|velmora_bench[.]UnderWine)'
}
stage_packages() {
  scripts/package.sh && "${python[@]}" tests/packages/check_packages.py build/packages
}
# arm64 under qemu-user and 32-bit Windows under 32-bit Wine: their packages,
# programs and test tiers (scripts/test-foreign.sh; it reads build/packages,
# which the packages stage makes).
stage_foreign() { scripts/test-foreign.sh "$jobs"; }
# What a machine with only a compiler, CMake, SDL2, GL and GLU makes of a
# plain `cmake -S . -B build && cmake --build build`, and its phongdemo run;
# then, in that root, the source package from its Build-Depends alone.
stage_fresh_debian() {
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs "${python[@]}" tests/packages/fresh_debian.py --plain-build \
    --source-package build/debian-source
}
# The source package in cached roots of Debian unstable (the next toolchain
# and Mesa), bookworm i386, and bookworm for a binNMU and an arm64 cross
# build, each with lintian.
stage_debian_roots() {
  CMAKE_BUILD_PARALLEL_LEVEL=$jobs scripts/test-debian-roots.sh build/debian-roots
}
# The README's first command as a newcomer meets it: a clean clone of this
# commit and no display. (The second is this command, which CI runs from a
# clean clone already.)
stage_run_demo() {
  local clone status=0
  clone=$(mktemp -d) && git clone -q . "$clone" &&
    for demo in phongdemo dot3demo; do
      env -u DISPLAY -u WAYLAND_DISPLAY CMAKE_BUILD_PARALLEL_LEVEL="$jobs" "$clone/scripts/run-demo.sh" "$demo" || status=1
    done || status=1
  rm -rf "$clone"
  return $status
}
stage_bench() { bench/run.sh --brief --build-dir build/linux-debug; }
stage_fuzz() {
  [[ -x tests/fuzz/run.sh ]] || return 0
  tests/fuzz/run.sh "${VELMORA_FUZZ_SECONDS:-60}"
}

# The lines of a stage's log that name what failed: ctest's list of failed
# tests, the failing checks and steps of the other runners.
failures() {
  awk '
    /^The following tests FAILED:/ { in_list = 1; next }
    in_list && /^[ \t]+[0-9]+ - / { sub(/^[ \t]+[0-9]+ - /, ""); print; next }
    { in_list = 0 }
    /^(FAIL|ERROR): [^ ]+ \(/ { print; next }              # Python unittest
    /^fresh-debian: / && !/^fresh-debian: (\$ |ok)/ && !/ended with 0/ && !/=ON: / { print; next }
    /^run-demo: / { print; next }
    /^debian-roots:   / && / FAIL / { print; next }            # the failed rows of its table
    /^fuzz: .* found a failure/ { print; next }
    /^FAILED: / { print; next }                            # ninja
    /^CMake Error/ { print; next }
    /^E: / { print; next }                                 # apt
    /^bench\/run.sh: / { print; next }
  ' "$1" | awk '!seen[$0]++' | head -40
}

names=()
for entry in "${stages[@]}"; do names+=("${entry%% *}"); done
describe() {
  local entry
  for entry in "${stages[@]}"; do
    if [[ ${entry%% *} == "$1" ]]; then
      entry=${entry#* }
      echo "${entry#"${entry%%[! ]*}"}"
    fi
  done
}

if [[ ${1:-} == --list ]]; then
  for entry in "${stages[@]}"; do echo "$entry"; done
  exit 0
fi
if [[ ${1:-} == -h || ${1:-} == --help ]]; then
  sed -n '2,9s/^# \{0,1\}//p' "$0"
  exit 0
fi

# The stages to run, in their own order: all, or those named with the
# set-up and the builds they read.
declare -A wanted=()
if (($#)); then
  wanted[setup]=1
  for name in "$@"; do
    if [[ -z $(describe "$name") ]]; then
      echo "test.sh: no stage $name (scripts/test.sh --list names them)" >&2
      exit 2
    fi
    wanted[$name]=1
    for need in $(needs "$name"); do wanted[$need]=1; done
  done
else
  for name in "${names[@]}"; do wanted[$name]=1; done
fi

log_dir=$PWD/build/test-logs
mkdir -p "$log_dir"
summary=()
failed=()
started=$SECONDS
for name in "${names[@]}"; do
  [[ -n ${wanted[$name]:-} ]] || continue
  case $name in
    setup|build-*) ;;
    *)
      # Mesa's and SDL's own allocations outlive the process on purpose. (No
      # slow unwinding on malloc: libgcc's unwinder allocates, and can
      # deadlock in it.)
      export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
      export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
      ;;
  esac
  log=$log_dir/$name.log
  echo "== $name: $(describe "$name") ($(date -u +%T))"
  start=$SECONDS
  code=0
  ("stage_${name//-/_}") 2>&1 | tee "$log" || code=$?
  took=$((SECONDS - start))
  if ((code == 0)); then
    summary+=("$(printf '  ok    %-14s %5d s' "$name" "$took")")
  else
    failed+=("$name")
    summary+=("$(printf '  FAIL  %-14s %5d s   exit %d, log %s' "$name" "$took" "$code" "${log#"$PWD"/}")")
    lines=$(failures "$log")
    if [[ -n $lines ]]; then
      while IFS= read -r line; do summary+=("          $line"); done <<<"$lines"
    else
      summary+=("          (no failure line recognised: see the log)")
    fi
  fi
  echo "== $name: $( ((code == 0)) && echo ok || echo "FAILED (exit $code)") after $took s"
done

echo
echo "== summary ($((SECONDS - started)) s)"
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
  echo "test.sh: ${#failed[@]} stage(s) failed: ${failed[*]}"
  exit 1
fi
echo "test.sh: every stage passed"
