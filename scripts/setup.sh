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
  dpkg-dev debhelper file desktop-file-utils unzip mmdebstrap lintian autopkgtest icoutils man-db
  weston libdecor-0-plugin-1-cairo
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  as_root=()
  if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
