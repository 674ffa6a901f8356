#!/usr/bin/env bash
# Builds the packages into build/packages/: the Debian package and the tarball
# of the installed tree from a release build, and the Windows zip from the
# mingw-w64 build. All three are named by the version in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh

out=$PWD/build/packages
# The release preset, without the tests and benchmarks that a package leaves out.
linux=build/package-linux
if [[ ! -f $linux/CMakeCache.txt ]]; then
  cmake --preset linux-release -B "$linux" \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
fi
echo "== package: Linux build"
cmake --build "$linux"
echo "== package: Windows build"
scripts/build.sh windows-x64

rm -rf "$out"
mkdir -p "$out"
for tree in "$linux" build/windows-x64; do
  # CPack's own staging stays in the build tree; only the packages land in out.
  (cd "$tree" && cpack -B "$PWD/cpack") >/dev/null
  find "$tree/cpack" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.tar.gz' -o -name '*.zip' \) \
    -exec mv -t "$out" {} +
done

echo "== packages in $out:"
ls -l "$out"
