#!/usr/bin/env bash
# Installs what building, running and testing need on Debian (as root, or
# through sudo). Quiet when everything is there already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libx11-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri mesa-utils
  mesa-vulkan-drivers
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick xfonts-base libxfixes3
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64
  python3 python3-pil
  libfreetype-dev fonts-dejavu-core libmeshoptimizer-dev libstb-dev
  clang libclang-rt-14-dev
  glmark2-x11 linux-perf
  dpkg-dev file desktop-file-utils unzip mmdebstrap lintian icoutils man-db
  weston libdecor-0-plugin-1-cairo
  # The other architectures (scripts/package-foreign.sh, scripts/test-foreign.sh):
  # arm64 cross-built against multiarch libraries and run under qemu-user,
  # 32-bit Windows built with mingw-w64's i686 compiler and run under wine32.
  crossbuild-essential-arm64 qemu-user-static
  libsdl2-dev:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64 libgl1-mesa-dri:arm64 libglx-mesa0:arm64
  libgtest-dev:arm64
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine32:i386
  libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
)

as_root=()
if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
# The arm64 and i386 packages come through multiarch.
for arch in arm64 i386; do
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    echo "setup: adding the $arch architecture"
    "${as_root[@]}" dpkg --add-architecture "$arch"
  fi
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
