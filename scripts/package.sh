#!/usr/bin/env bash
# Builds the packages into build/packages/ (or the folder given): the Debian
# packages velmora and velmora-data with dpkg-buildpackage from debian/, the
# tarball of the installed tree from a release build with Debian's hardening
# flags, and the Windows zip from the mingw-w64 build. All are named by the
# version in CMakeLists.txt; one commit packs to the same bytes every time,
# under any umask. Of what OUTPUT_DIR already holds only the packages these
# scripts make are replaced.
#
#     package.sh [--foreign] [OUTPUT_DIR]
#
# --foreign also makes the arm64 .deb and tarball and the 32-bit Windows zip
# (scripts/package-foreign.sh) into OUTPUT_DIR-foreign/ (build/packages-foreign/):
# they need the cross toolchains and the arm64 libraries, and OUTPUT_DIR keeps
# the four amd64 packages that a second run must reproduce byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

foreign=false
if [[ ${1:-} == --foreign ]]; then
  foreign=true
  shift
fi

scripts/setup.sh
. scripts/package-steps.sh

out=$(realpath -m -- "${1:-build/packages}")
package_time package

linux=build/package-linux
configure_release linux-release "$linux"
echo "== package: Linux build"
cmake --build "$linux"
echo "== package: Windows build"
scripts/build.sh windows-x64

output_folder "$out"
echo "== package: Debian packages"
# Its build-time tests are left to the test command unless DEB_BUILD_OPTIONS
# says otherwise.
deb=build/package-deb
DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck} debian_packages "$deb" -j"$(nproc)"
mv -t "$out" "$deb"/velmora_*.deb "$deb"/velmora-data_*.deb
archives "$out" "$linux" build/windows-x64

echo "== packages in $out:"
ls -l "$out"
if $foreign; then
  scripts/package-foreign.sh "$out-foreign"
fi
