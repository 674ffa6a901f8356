#!/usr/bin/env bash
# Rebuilds the asset tools and remakes every generated data file.
#
#   scripts/make-data.sh                  build the tools in build/tools, write into the checkout
#   scripts/make-data.sh --out DIR        write under DIR instead, laid out as in the checkout
#   scripts/make-data.sh --build-dir DIR  use (and configure, if need be) this build folder
#   scripts/make-data.sh --no-build       use the tools already built in the build folder
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build/tools"
out="$root"
rebuild=1
fonts=${VELMORA_FONT_DIR:-/usr/share/fonts/truetype/dejavu}

while (($#)); do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --no-build) rebuild=0; shift ;;
    *) echo "make-data: unknown argument $1" >&2; exit 2 ;;
  esac
done

# The CMake targets of the generators; add yours here and its command below.
tools=(make_maps make_keys make_icon make_mesh)

if ((rebuild)); then
  if [[ ! -f "$build/CMakeCache.txt" ]]; then
    generator=()
    if command -v ninja >/dev/null; then generator=(-G Ninja); fi
    cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$build" --target "${tools[@]}"
fi

bin="$build/tools/bin"
for tool in "${tools[@]}"; do
  if [[ ! -x "$bin/$tool" ]]; then
    echo "make-data: $bin/$tool is missing; build the tools first" >&2
    exit 1
  fi
done

mkdir -p "$out/data" "$out/framework/shell"

# One line per generator, each writing under $out as in the checkout.
"$bin/make_maps" "$out/data"
"$bin/make_keys" "$fonts" "$out/data"
"$bin/make_icon" "$out/framework/shell/velmora.ico"
"$bin/make_mesh" "$out/data/tric"

echo "make-data: data written under $out"
