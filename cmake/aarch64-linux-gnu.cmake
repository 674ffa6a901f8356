# Cross build for arm64 Linux with Debian's aarch64-linux-gnu toolchain
# (crossbuild-essential-arm64) against the arm64 libraries installed through
# multiarch (libsdl2-dev:arm64, libgl-dev:arm64, libglu1-mesa-dev:arm64).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(VELMORA_CROSS_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${VELMORA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${VELMORA_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${VELMORA_CROSS_TRIPLET})

# Multiarch keeps the arm64 libraries in /usr/lib/aarch64-linux-gnu of this
# very system, so the root stays /; only pkg-config must not see amd64's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${VELMORA_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The tests run under qemu-aarch64-static by name: binfmt_misc need not be
# mounted. The arm64 loader and libraries sit where qemu looks by default, in
# /. (The icon tool that the build runs is compiled for this machine.)
find_program(VELMORA_QEMU qemu-aarch64-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/emulate-arm64.sh)
