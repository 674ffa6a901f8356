#!/usr/bin/env bash
# The other architectures, each step bounded in time: the foreign packages
# (scripts/package-foreign.sh) checked as a user meets them, the 32-bit zip's
# programs under 32-bit Wine, the arm64 tarball's programs under qemu-user
# against the amd64 build's frame of one frozen moment, and the arm64 build's
# unit, shell and GL tiers under qemu-user. Needs the amd64 programs of
# build/linux-debug and the packages of build/packages (scripts/test.sh makes
# them first).
#
#     test-foreign.sh [JOBS]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${1:-$(nproc)}
# The Python scripts import their harness (tests/harness/) with tests/ on
# their path.
python=(env PYTHONPATH="$PWD/tests" /usr/bin/python3)
status=0

step() { echo "== foreign: $1 ($(date -u +%T))"; }

step "packages: arm64 .deb and tarball, Windows x86 zip"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs timeout 1200 scripts/package-foreign.sh build/packages-foreign || status=1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
step "packages as a user meets them; the zip under 32-bit Wine"
timeout 900 "${python[@]}" tests/foreign/check_foreign_packages.py build/packages-foreign \
  --amd64-packages build/packages --unpack-tarball-to "$tree" || status=1
step "the arm64 tarball's programs under qemu-user, against amd64 at a frozen moment"
VELMORA_RUN_DIR=$PWD/build/linux-debug/run VELMORA_ARM64_TREE=$(echo "$tree"/velmora-*-linux-aarch64) \
  timeout 900 "${python[@]}" tests/foreign/test_emulated_programs.py || status=1

step "arm64 build with its tests"
CMAKE_BUILD_PARALLEL_LEVEL=$jobs timeout 1200 scripts/build.sh linux-arm64 || status=1
# The unit, shell and GL tiers (the end-to-end scripts and the soak runs
# start the native executables), the GL tier on llvmpipe. Left out: the tests
# that run the asset tools, which are not cross-built (the host's /bin/sh
# could not start them without binfmt_misc anyway), and the one that limits
# its address space, which qemu-user keeps for itself.
step "arm64 unit, shell and GL tiers under qemu-user"
timeout 1800 scripts/with-xvfb.sh ctest --test-dir build/linux-arm64 --output-on-failure \
  -j "$jobs" -L 'unit|shell|gl' \
  -E '^(MeshTools[.]|GeneratedData[.]|HostileFiles[.]AMeshThatCannotBeAllocated)' || status=1
step "done"
exit $status
