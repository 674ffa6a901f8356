#!/usr/bin/env bash
# Builds the packages for the other architectures into build/packages-foreign/
# (or the folder given): the arm64 Debian packages, cross-built from debian/
# with dpkg-buildpackage -a arm64, and the arm64 tarball from the cross build
# of cmake/aarch64-linux-gnu.cmake, both with Debian's aarch64-linux-gnu
# toolchain against the arm64 libraries installed through multiarch; and the
# 32-bit Windows zip from mingw-w64's i686 compiler. Named and timed as
# scripts/package.sh names and times the amd64 ones; one commit packs to the
# same bytes every time.
#
#     package-foreign.sh [OUTPUT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh --foreign
. scripts/package-steps.sh

out=$(realpath -m -- "${1:-build/packages-foreign}")
package_time package-foreign

# Debian's flags for an arm64 build, as dpkg-buildpackage -a arm64 sets them.
arm64=build/package-linux-arm64
configure_release linux-arm64 "$arm64" arm64
echo "== package-foreign: Linux arm64 build"
cmake --build "$arm64"
echo "== package-foreign: Windows x86 build"
scripts/build.sh windows-x86

output_folder "$out"
echo "== package-foreign: Debian packages for arm64"
# As scripts/package.sh builds amd64's. The build-time tests stay out: they
# are arm64 programs, which this machine runs only under an emulator
# (test-foreign.sh runs them so); hence also the profile, which drops their
# Build-Depends. velmora-data is the same package as amd64's and ships here
# too, so that this folder installs on its own; the -dbgsym package stays in
# the build folder, as amd64's does.
deb=build/package-deb-arm64
DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck debian_packages "$deb" -a arm64 \
  -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
mv -t "$out" "$deb"/velmora_*_arm64.deb "$deb"/velmora-data_*_all.deb
archives "$out" "$arm64" build/windows-x86

echo "== foreign packages in $out:"
ls -l "$out"
