#!/usr/bin/env bash
# Builds the packages into build/packages/ (or the folder given): the Debian
# packages velmora and velmora-data with dpkg-buildpackage from debian/, the
# tarball of the installed tree from a release build with Debian's hardening
# flags, and the Windows zip from the mingw-w64 build. All are named by the
# version in CMakeLists.txt; one commit packs to the same bytes every time,
# under any umask.
#
#     package.sh [--foreign] [OUTPUT_DIR]
#
# --foreign also makes the arm64 .deb and tarball and the 32-bit Windows zip
# (scripts/package-foreign.sh) into OUTPUT_DIR-foreign/ (build/packages-foreign/):
# they need the cross toolchains and the arm64 libraries, and OUTPUT_DIR keeps
# the three amd64 packages that a second run must reproduce byte for byte.
set -euo pipefail
cd "$(dirname "$0")/.."

foreign=false
if [[ ${1:-} == --foreign ]]; then
  foreign=true
  shift
fi

scripts/setup.sh

out=$(realpath -m -- "${1:-build/packages}")
# Every member of the tarball and the zip, and the archives' own time, is
# the last commit's.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
    echo "package: not a git checkout: set SOURCE_DATE_EPOCH" >&2
    exit 1
  }
fi
export SOURCE_DATE_EPOCH
# The zip keeps local times.
export TZ=UTC

# The release preset, without the tests and benchmarks that a package leaves
# out, compiled and linked as Debian builds its packages.
buildflags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
linux=build/package-linux
cmake --preset linux-release -B "$linux" \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
  "-DCMAKE_C_FLAGS=$(buildflags CPPFLAGS) $(buildflags CFLAGS)" \
  "-DCMAKE_CXX_FLAGS=$(buildflags CPPFLAGS) $(buildflags CXXFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(buildflags LDFLAGS)" >/dev/null
echo "== package: Linux build"
cmake --build "$linux"
echo "== package: Windows build"
scripts/build.sh windows-x64

rm -rf "$out"
mkdir -p "$out"
echo "== package: Debian packages"
# From a copy of the files git knows, as dpkg-buildpackage writes beside
# the source folder. Its build-time tests are left to the test command
# unless DEB_BUILD_OPTIONS says otherwise. Its time is debian/changelog's,
# as in a distribution's build, so these are the bytes that a clean root
# makes of the same tree with the same toolchain.
deb=build/package-deb
rm -rf "$deb"
mkdir -p "$deb/velmora"
git ls-files -z | tar --null -T - -cf - | tar -C "$deb/velmora" -xf -
(cd "$deb/velmora" && DEB_BUILD_OPTIONS=${DEB_BUILD_OPTIONS-nocheck} \
  env -u SOURCE_DATE_EPOCH dpkg-buildpackage -b -us -uc -j"$(nproc)")
mv -t "$out" "$deb"/velmora_*.deb "$deb"/velmora-data_*.deb
for tree in "$linux" build/windows-x64; do
  # CPack's own staging stays in the build tree; only the packages land in out.
  (cd "$tree" && cpack -B "$PWD/cpack") >/dev/null
  find "$tree/cpack" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.zip' \) \
    -exec mv -t "$out" {} +
done

echo "== packages in $out:"
ls -l "$out"
if $foreign; then
  scripts/package-foreign.sh "$out-foreign"
fi
