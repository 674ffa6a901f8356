#!/usr/bin/env bash
# Sets up, builds both platforms and runs every test tier.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --foreign

jobs=$(nproc)
echo "== build: Windows (mingw-w64)"
scripts/build.sh windows-x64
echo "== build: Linux"
scripts/build.sh linux-debug
echo "== build: Linux with AddressSanitizer and UBSan"
scripts/build.sh linux-asan

# Mesa's and SDL's own allocations outlive the process on purpose. (No slow
# unwinding on malloc: libgcc's unwinder allocates, and can deadlock in it.)
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

status=0
echo "== tests: Linux build, every tier"
scripts/with-xvfb.sh ctest --test-dir build/linux-debug --output-on-failure -j "$jobs" || status=1
# The GL tier again on two other Mesa drivers, so that no test leans on what
# llvmpipe happens to round: zink over lavapipe, and softpipe.
echo "== tests: GL tier on zink over lavapipe"
LIBGL_ALWAYS_SOFTWARE=1 MESA_LOADER_DRIVER_OVERRIDE=zink \
  scripts/with-xvfb.sh ctest --test-dir build/linux-debug --output-on-failure -j "$jobs" -L gl || status=1
echo "== tests: GL tier on softpipe"
LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=softpipe \
  scripts/with-xvfb.sh ctest --test-dir build/linux-debug --output-on-failure -j "$jobs" -L gl || status=1
echo "== tests: sanitizer build, unit, shell, gl and soak tiers"
scripts/with-xvfb.sh ctest --test-dir build/linux-asan --output-on-failure -j "$jobs" -LE e2e || status=1
# The sanitizer build's own executables, end to end. Leak checking is off
# here only: the driver is unloaded at exit, so LeakSanitizer can neither
# name nor suppress what it kept. The tiers above check leaks of the real
# scenes through the real shell with the driver kept loaded. (The scripts
# that run the Windows build alone ran above.)
echo "== tests: sanitizer build, end to end"
ASAN_OPTIONS=detect_leaks=0 scripts/with-xvfb.sh ctest --test-dir build/linux-asan \
  --output-on-failure -j "$jobs" -L e2e -E 'e2e[.]test_(shell_wine|wine_extensions)' || status=1
echo "== packages: build, then install and run them as a user would"
if scripts/package.sh; then
  /usr/bin/python3 tests/packages/check_packages.py build/packages || status=1
else
  status=1
fi
# arm64 under qemu-user and 32-bit Windows under 32-bit Wine: their packages,
# programs and test tiers (scripts/test-foreign.sh).
echo "== other architectures: arm64 and 32-bit Windows"
scripts/test-foreign.sh "$jobs" || status=1
# What a machine with only a compiler, CMake, SDL2, GL and GLU makes of a
# plain `cmake -S . -B build && cmake --build build`, and its phongdemo run;
# then, in that root, the source package from its Build-Depends alone.
echo "== plain build and source package in a fresh Debian 12"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs /usr/bin/python3 tests/packages/fresh_debian.py --plain-build \
  --source-package build/debian-source || status=1
# The source package in cached roots of Debian unstable (the next toolchain
# and Mesa), bookworm i386, and bookworm for a binNMU and an arm64 cross
# build, each with lintian.
echo "== source package in unstable, i386, as a binNMU and cross for arm64"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs scripts/test-debian-roots.sh build/debian-roots || status=1
# The README's first command as a newcomer meets it: a clean clone of this
# commit and no display. (The second is this command, which CI runs from a
# clean clone already.)
echo "== scripts/run-demo.sh with no display, from a clean clone"
clone=$(mktemp -d) && git clone -q . "$clone" &&
  for demo in phongdemo dot3demo; do
    env -u DISPLAY -u WAYLAND_DISPLAY CMAKE_BUILD_PARALLEL_LEVEL="$jobs" "$clone/scripts/run-demo.sh" "$demo" || status=1
  done || status=1
rm -rf "$clone"
echo "== benchmarks, briefly (they assert no timing)"; bench/run.sh --brief --build-dir build/linux-debug || status=1

if [[ -x tests/fuzz/run.sh ]]; then
  echo "== fuzzing, briefly"
  tests/fuzz/run.sh "${VELMORA_FUZZ_SECONDS:-60}" || status=1
fi
exit $status
