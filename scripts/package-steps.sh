# The steps scripts/package.sh and scripts/package-foreign.sh share, for every
# architecture alike. Sourced, not run.

# Every member of the tarball and the zip, and the archives' own time, is
# the last commit's. $1 names the caller in its error.
package_time() {
  if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null) || {
      echo "$1: not a git checkout: set SOURCE_DATE_EPOCH" >&2
      exit 1
    }
  fi
  export SOURCE_DATE_EPOCH
  # The zip keeps local times.
  export TZ=UTC
}

# output_folder OUTPUT_DIR: makes OUTPUT_DIR if need be and takes out of it
# the packages these scripts make, of any version and architecture, so that
# each kind is there once afterwards. Nothing else in it is touched: the
# folder may be one such as ~/Desktop.
output_folder() {
  local out=$1 name
  mkdir -p -- "$out"
  for name in "$out"/velmora_*.deb "$out"/velmora-data_*.deb "$out"/velmora-*-linux-*.tar.gz \
    "$out"/velmora-*-windows-*.zip; do
    # A folder of that name is not a package; a link is removed, not what
    # it points to.
    if [[ -L $name || -f $name ]]; then
      rm -f -- "$name"
    fi
  done
}

# configure_release PRESET FOLDER [DEB_HOST_ARCH]: the preset without the
# tests and benchmarks that a package leaves out, compiled and linked as
# Debian builds its packages for that architecture (the machine's by default).
configure_release() {
  local preset=$1 folder=$2 arch=${3:-}
  buildflags() {
    env ${arch:+DEB_HOST_ARCH=$arch} DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"
  }
  cmake --preset "$preset" -B "$folder" \
    -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF \
    "-DCMAKE_C_FLAGS=$(buildflags CPPFLAGS) $(buildflags CFLAGS)" \
    "-DCMAKE_CXX_FLAGS=$(buildflags CPPFLAGS) $(buildflags CXXFLAGS)" \
    "-DCMAKE_EXE_LINKER_FLAGS=$(buildflags LDFLAGS)" >/dev/null
}

# debian_packages FOLDER [dpkg-buildpackage options]: the binary packages of
# debian/, built in FOLDER/velmora from a copy of the files git knows, as
# dpkg-buildpackage writes beside the source folder. Their time is
# debian/changelog's, as in a distribution's build, so these are the bytes
# that a clean root makes of the same tree with the same toolchain.
# DEB_BUILD_OPTIONS and DEB_BUILD_PROFILES are the caller's.
debian_packages() {
  local folder=$1
  shift
  rm -rf "$folder"
  mkdir -p "$folder/velmora"
  git ls-files -z | tar --null -T - -cf - | tar -C "$folder/velmora" -xf -
  (cd "$folder/velmora" && env -u SOURCE_DATE_EPOCH dpkg-buildpackage -b -us -uc "$@")
}

# archives OUTPUT_DIR TREE...: CPack's tarball or zip of each build tree.
# CPack's own staging stays in the build tree; only the packages land in
# OUTPUT_DIR.
archives() {
  local out=$1 tree
  shift
  for tree in "$@"; do
    (cd "$tree" && cpack -B "$PWD/cpack") >/dev/null
    find "$tree/cpack" -maxdepth 1 -type f \( -name '*.tar.gz' -o -name '*.zip' \) \
      -exec mv -t "$out" {} +
  done
}
