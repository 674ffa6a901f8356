#!/usr/bin/env bash
# Builds the source package the way Debian's own machines build it, in clean
# roots besides the Debian 12 one of tests/packages/fresh_debian.py:
#   unstable amd64   the next compiler, CMake and debhelper, and the GL tier
#                    on the next Mesa's llvmpipe; lintian of unstable
#   bookworm i386    a 32-bit release architecture, natively (-B, as its
#                    buildd builds it)
#   bookworm amd64   a binNMU (a +b1 binary-only entry as sbuild writes it,
#                    dpkg-buildpackage -B, nocheck), and a cross build for arm64
#                    without nocheck, its Build-Depends from
#                    `apt-get build-dep -a arm64 ./` (its tests are skipped
#                    as dh_auto_test skips them)
# The others run with their tests on; lintian --pedantic -I checks each result
# (bookworm's on this machine, unstable's in its root): errors and warnings
# fail. Needs root and Debian's mirrors (for a root that is not cached).
#
#   test-debian-roots.sh [OUT_DIR]
#
# The roots, with the Build-Depends installed, are kept as tarballs in
# $VELMORA_ROOT_CACHE (/var/cache/velmora/roots), outside any checkout, and
# made again when older than $VELMORA_ROOT_DAYS days (7) or when
# debian/control's Build-Depends or a root's recipe change. Each build
# unpacks a fresh copy and runs with no network, as on a buildd.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
out=$(realpath -m "${1:-build/debian-roots}")
cache=${VELMORA_ROOT_CACHE:-/var/cache/velmora/roots}
days=${VELMORA_ROOT_DAYS:-7}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
sources=/etc/apt/sources.list.d/debian.sources
mirror=$(sed -n 's/^URIs: *//p' "$sources" | grep -v -- -security | head -n1)
work=$(mktemp -d "${TMPDIR:-/tmp}/debian-roots.XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$out" && mkdir -p "$out"

say() { echo "debian-roots: $*"; }
status=0
results=()

# The Build-Depends field as written, which decides whether a root is stale.
build_depends=$(sed -n '/^Build-Depends:/,/^[^ ]/{/^Build-Depends:\|^ /p}' debian/control)

# The files git knows, as they are in the working tree.
git ls-files -z | tar --null -T - -cf "$work/source.tar"

# root NAME SUITE MIRROR OPTIONS...: the cached root NAME, made with
# mmdebstrap's buildd variant and OPTIONS if missing or stale; the
# Build-Depends are installed by hooks among OPTIONS, from this tree's debian/.
root() {
  local name=$1 suite=$2 mirror=$3; shift 3
  local tarball=$cache/$name.tar.zst new=$cache/$name.new.tar.zst key
  key=$(printf '%s\n' "$suite $mirror $*" "$build_depends" | sha256sum | cut -d' ' -f1)
  if [[ -f $tarball && $(cat "$cache/$name.key" 2>/dev/null) == "$key" ]] &&
     [[ -z $(find "$tarball" -mtime +"$days") ]]; then
    say "$name: cached root of $(date -r "$tarball" -u +%F)"
    return 0
  fi
  mkdir -p "$cache"
  say "$name: making the root (mmdebstrap $*)"
  local start=$SECONDS
  if ! mmdebstrap --variant=buildd --mode=root --skip=output/dev \
      --customize-hook='mkdir -p "$1/tmp/velmora"' --customize-hook='copy-in debian /tmp/velmora' \
      --customize-hook='cp /etc/resolv.conf "$1/etc/resolv.conf"' "$@" \
      --customize-hook='rm -rf "$1/tmp/velmora"' \
      "$suite" "$new" "$mirror" >"$work/$name-mmdebstrap.log" 2>&1; then
    tail -n 30 "$work/$name-mmdebstrap.log"
    say "$name: FAIL, mmdebstrap"
    rm -f "$new"
    return 1
  fi
  mv "$new" "$tarball"
  echo "$key" >"$cache/$name.key"
  say "$name: root made in $((SECONDS - start)) s"
}

build_deps_hook() {
  # apt-get build-dep of this tree's debian/control, for ARCH if given.
  local arch=${1:+-a $1}
  echo "--customize-hook=chroot \"\$1\" sh -c 'cd /tmp/velmora/.. && DEBIAN_FRONTEND=noninteractive apt-get build-dep $arch -y -q --no-install-recommends ./velmora'"
}

# in_root NAME COMMANDS: runs the shell COMMANDS in a fresh copy of the root
# NAME, in /build/velmora (this tree), with no network; the files made in
# /build land in OUT_DIR/NAME-<step>. Prints the build's log to a file.
in_root() {
  local name=$1 step=$2 commands=$3 dir=$work/$name-$2
  mkdir -p "$dir/root" "$out/$name-$step"
  tar --zstd -C "$dir/root" -xf "$cache/$name.tar.zst"
  mkdir -p "$dir/root/build/velmora" "$dir/root/dev"
  tar -C "$dir/root/build/velmora" -xf "$work/source.tar"
  # A private mount namespace for /proc, /dev and /sys, and a network
  # namespace of its own: the build may not download, and its Xvfb's
  # abstract sockets do not meet this machine's.
  unshare --mount --net --propagation private sh -c '
    r=$1; shift
    mount -t proc proc "$r/proc" && mount --rbind /dev "$r/dev" &&
      mount -t sysfs sys "$r/sys" && mount -t tmpfs tmpfs "$r/dev/shm" &&
      exec chroot "$r" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LC_ALL=C.UTF-8 sh -c "$1"' sh "$dir/root" "set -e; cd /build/velmora; $commands" \
    >"$out/$name-$step/log" 2>&1
  local code=$?
  find "$dir/root/build" -maxdepth 1 -type f -exec cp -t "$out/$name-$step" {} +
  rm -rf "$dir"
  return $code
}

# The tests of a build's log: how many ran, failed and were skipped, and the
# failures' names.
tests_of() {
  local log=$1 summary skipped failed
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n1 || true)
  if [[ -z $summary ]]; then
    grep -q 'runs no tests' "$log" && echo "tests skipped (cross build)" || echo "no tests ran"
    return
  fi
  skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$log" || true)
  failed=$(grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*(Failed|Timeout|Exception)' "$log" |
    sed -E 's/^.*Test +#[0-9]+: ([^ ]+).*/\1/' | sort | uniq -c | awk '{printf " %s%s", $2, ($1 > 1 ? " x" $1 : "")}' || true)
  echo "$summary" | sed -E "s/^[0-9]+% tests passed, ([0-9]+) tests failed out of ([0-9]+)/\2 tests, \1 failed, $skipped skipped${failed:+:$failed}/"
}

# lintian_of LINTIAN CHANGES: its tags, one a line, errors and warnings fail.
lintian_tags() {
  { grep -E '^[EWIPXO]: ' "$1" || true; } | sed -E 's/^([A-Z]): [^ ]+( [a-z]+)?: ([^ ]+).*/\1 \3/' | sort | uniq -c |
    awk '{printf "%s%s:%s", sep, $2, $3; sep=", "} END {if (!NR) printf "none"}'
}

# record NAME STEP OK?: a line of the table, kept for the end.
record() {
  local name=$1 step=$2 built=$3 lint=${4:-}
  local log=$out/$name-$step/log
  results+=("$(printf '%-15s %-18s %-5s %s | lintian: %s' "$name" "$step" "$built" "$(tests_of "$log")" "${lint:-not run}")")
}

# Runs lintian CMD... on a .changes; its output is kept in FILE.
lint() {
  local file=$1; shift
  if "$@" >"$file" 2>&1 && ! grep -qE '^[EW]: ' "$file"; then
    return 0
  fi
  return 1
}

step() {
  # step NAME STEP LINTIAN(host|root|none) COMMANDS
  local name=$1 step=$2 lintian=$3 commands=$4 start=$SECONDS built=ok lint_result=""
  say "$name: $step"
  if ! in_root "$name" "$step" "$commands"; then
    built=FAIL
    status=1
    tail -n 40 "$out/$name-$step/log" | sed "s/^/debian-roots:   /"
  fi
  local dir=$out/$name-$step changes
  changes=$(find "$dir" -maxdepth 1 -name 'velmora_*.changes' | sort | head -n1)
  if [[ $lintian == root || ( $lintian == host && -n $changes ) ]]; then
    local lintlog=$dir/lintian
    local ok=0
    if [[ $lintian == host ]]; then
      lint "$lintlog" lintian --pedantic -I "$changes" || ok=1
    else
      # unstable's lintian ran in the root, on what it made.
      cat "$dir"/lintian.* >"$lintlog" 2>/dev/null || true
      ! grep -qE '^[EW]: ' "$lintlog" || ok=1
    fi
    lint_result=$(lintian_tags "$lintlog")
    [[ $ok == 0 ]] || { status=1; lint_result="$lint_result (FAIL)"; }
  fi
  record "$name" "$step" "$built" "$lint_result"
  say "$name: $step: $built after $((SECONDS - start)) s"
}

start_all=$SECONDS
unstable=(--aptopt='Acquire::Check-Valid-Until "false"' --include=lintian,fakeroot
          "$(build_deps_hook)")
i386=(--architectures=i386 "$(build_deps_hook)")
bookworm=(--architectures=amd64,arm64 --include=crossbuild-essential-arm64,fakeroot
          "$(build_deps_hook)" "$(build_deps_hook arm64)")
# The roots side by side: making one mostly waits for the mirror.
root unstable-amd64 unstable "deb $mirror unstable main" "${unstable[@]}" >"$work/root-1" 2>&1 &
pids=($!)
root bookworm-i386 bookworm "$sources" "${i386[@]}" >"$work/root-2" 2>&1 &
pids+=($!)
root bookworm-amd64 bookworm "$sources" "${bookworm[@]}" >"$work/root-3" 2>&1 &
pids+=($!)
for pid in "${pids[@]}"; do
  wait "$pid" || status=1
done
cat "$work"/root-[123]
if ((status)); then
  say "FAIL: a root could not be made"
  exit 1
fi
say "roots ready after $((SECONDS - start_all)) s"

# The source sits in /build/velmora, so what dpkg-buildpackage writes beside
# it lands in /build, and from there in OUT_DIR.
build="DEB_BUILD_OPTIONS=parallel=$jobs dpkg-buildpackage -us -uc"
# The source package alone first (its lintian needs no binaries), then the
# binaries with their tests: a failing test leaves the source checked.
lint_in_root='{ lintian --pedantic -I ../velmora_*_$1.changes >/build/lintian.$1 2>&1 || true; }'
step unstable-amd64 source-and-binary root "
  $build -S && set -- source && $lint_in_root &&
  $build -b && set -- amd64 && $lint_in_root"
step bookworm-i386 binary-any host "$build -B"
# A binNMU: the entry sbuild adds (version +b1, binary-only=yes), then -B.
# It changes only debian/changelog, which the configuration and dh read; its
# tests would be those the fresh Debian 12 root has just run (nocheck).
binnmu='v=$(dpkg-parsechangelog -SVersion) && d=$(dpkg-parsechangelog -SDistribution) &&
  { printf "velmora (%s+b1) %s; urgency=low, binary-only=yes\n\n  * Binary-only non-maintainer upload for amd64; no source changes.\n  * Rebuild against the archive as it is.\n\n -- buildd <buildd@example.invalid>  %s\n\n" "$v" "$d" "$(date -R)"; cat debian/changelog; } >debian/changelog.new &&
  mv debian/changelog.new debian/changelog'
step bookworm-amd64 binnmu host "$binnmu && DEB_BUILD_OPTIONS=\"nocheck parallel=$jobs\" dpkg-buildpackage -us -uc -B"
step bookworm-amd64 cross-arm64 host "$build -a arm64 -B"

say "the table (root, build, result, tests, lintian):"
printf 'debian-roots:   %s\n' "${results[@]}"
say "$( ((status == 0)) && echo ok || echo FAIL) after $((SECONDS - start_all)) s"
exit $status
