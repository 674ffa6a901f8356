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

scripts/setup.sh

out=$(realpath -m -- "${1:-build/packages-foreign}")
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "package-foreign: not a git checkout: set SOURCE_DATE_EPOCH" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH
export TZ=UTC

# Debian's flags for an arm64 build, as dpkg-buildpackage -a arm64 sets them.
buildflags() { DEB_HOST_ARCH=arm64 DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
arm64=build/package-linux-arm64
cmake --preset linux-arm64 -B "$arm64" \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$(buildflags CPPFLAGS) $(buildflags CFLAGS)" \
  "-DCMAKE_CXX_FLAGS=$(buildflags CPPFLAGS) $(buildflags CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(buildflags LDFLAGS)" >/dev/null
echo "== package-foreign: Linux arm64 build"
cmake --build "$arm64"
echo "== package-foreign: Windows x86 build"
scripts/build.sh windows-x86

rm -rf "$out"
mkdir -p "$out"
echo "== package-foreign: Debian packages for arm64"
# As scripts/package.sh builds amd64's, from a copy of the files git knows.
# The build-time tests stay out: they are arm64 programs, which this machine
# runs only under an emulator (test-foreign.sh runs them so); hence also the
# profile, which drops their Build-Depends. velmora-data is the same package
# as amd64's and ships here too, so that this folder installs on its own;
# the -dbgsym package stays in the build folder, as amd64's does.
deb=build/package-deb-arm64
rm -rf "$deb"
mkdir -p "$deb/velmora"
git ls-files -z | tar --null -T - -cf - | tar -C "$deb/velmora" -xf -
(cd "$deb/velmora" && DEB_BUILD_OPTIONS=nocheck DEB_BUILD_PROFILES=nocheck \
  env -u SOURCE_DATE_EPOCH dpkg-buildpackage -a arm64 -b -us -uc \
  -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}")
mv -t "$out" "$deb"/velmora_*_arm64.deb "$deb"/velmora-data_*_all.deb
for tree in "$arm64" build/windows-x86; do
  (cd "$tree" && cpack -B "$PWD/cpack") >/dev/null
  find "$tree/cpack" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.zip' \) \
    -exec mv -t "$out" {} +
done

echo "== foreign packages in $out:"
ls -l "$out"
