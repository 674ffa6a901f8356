#!/usr/bin/env bash
# Installs what building, running and testing need on Debian (as root, or
# through sudo). Quiet when everything is there already.
#
#     setup.sh [--demo | --foreign]
#
# --demo installs only what building and running the Linux programs needs
# (scripts/run-demo.sh asks for that); with no display, also the virtual
# display, the key press and the screenshot it takes there. With no option,
# everything the tests need on top. --foreign also adds the arm64 and i386
# architectures and what the other architectures' packages and tests need
# (scripts/test.sh and scripts/package-foreign.sh ask for it).
set -euo pipefail
demo=false foreign=false
case ${1:-} in
  --demo) demo=true ;;
  --foreign) foreign=true ;;
  "") ;;
  *) echo "usage: $0 [--demo | --foreign]" >&2; exit 2 ;;
esac

# A plain build of the programs, and Mesa's driver to run them.
demo_packages=(
  build-essential cmake ninja-build
  libsdl2-dev libx11-dev libgl-dev libglu1-mesa-dev libgl1-mesa-dri
)
# run-demo.sh with no display: Xvfb, Escape pressed with xdotool, the
# screenshot taken and looked at with ImageMagick.
virtual_display_packages=(xvfb xfonts-base xdotool imagemagick)
# What the tests, tools, benchmarks, packages and the Windows build need
# on top.
test_packages=(
  pkg-config git
  libgl1-mesa-dev mesa-utils mesa-vulkan-drivers
  libgtest-dev googletest libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick xfonts-base libxfixes3
  g++-mingw-w64-x86-64-posix mingw-w64-tools binutils-mingw-w64-x86-64
  wine wine64
  python3 python3-pil
  libfreetype-dev fonts-dejavu-core libmeshoptimizer-dev libstb-dev
  clang libclang-rt-14-dev
  glmark2-x11 linux-perf
  dpkg-dev debhelper file desktop-file-utils unzip mmdebstrap arch-test lintian autopkgtest icoutils man-db
  weston libdecor-0-plugin-1-cairo
)
# The other architectures: arm64 cross-built against multiarch libraries and
# run under qemu-user, 32-bit Windows built with mingw-w64's i686 compiler
# and run under wine32.
foreign_packages=(
  crossbuild-essential-arm64 qemu-user-static
  libsdl2-dev:arm64 libgl-dev:arm64 libglu1-mesa-dev:arm64 libgl1-mesa-dri:arm64 libglx-mesa0:arm64
  libgtest-dev:arm64
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine32:i386
  libgl1:i386 libgl1-mesa-dri:i386 libglx-mesa0:i386
)

as_root=()
if [[ $(id -u) -ne 0 ]]; then as_root=(sudo); fi
packages=("${demo_packages[@]}")
if $demo; then
  if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-} ]]; then
    packages+=("${virtual_display_packages[@]}")
  fi
else
  packages+=("${test_packages[@]}")
fi
if $foreign; then
  packages+=("${foreign_packages[@]}")
  # The arm64 and i386 packages come through multiarch.
  for arch in arm64 i386; do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "setup: adding the $arch architecture"
      "${as_root[@]}" dpkg --add-architecture "$arch"
    fi
  done
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Another apt or dpkg, on a desktop often the automatic updates just after
# boot, may hold the package locks for minutes: wait for them, saying so once.
# apt waits for dpkg's locks itself, but not for the lists' lock of an update.
lock_wait=900
locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock)
wait_for_package_locks() {
  local said="" deadline=$((SECONDS + lock_wait))
  while "${as_root[@]}" lslocks -n -o PATH | grep -xF "${locks[@]/#/-e}" >/dev/null; do
    if [[ -z $said ]]; then
      echo "setup: another apt or dpkg holds the package locks; waiting for it (at most $((lock_wait / 60)) minutes)"
      said=1
    fi
    ((SECONDS < deadline)) || break  # apt then says who holds them
    sleep 1
  done
}

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q
           -o DPkg::Lock::Timeout="$lock_wait" -o quiet::NoProgress=true)
  wait_for_package_locks
  "${apt_get[@]}" update
  "${apt_get[@]}" install -y --no-install-recommends "${missing[@]}"
fi
