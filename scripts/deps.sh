#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages the build and the tests need. As root it runs
# apt-get; otherwise it prints the exact command and stops.
set -euo pipefail

build_packages=(build-essential cmake pkg-config libncurses-dev libcups2-dev)
test_packages=(googletest libgtest-dev libbenchmark-dev libvterm-dev libgmp-dev libmpfr-dev cups dpkg-dev tmux
  groff-base valgrind gnuplot-nox help2man clang-format-14)
# make: CMake's default generator, which --no-install-recommends leaves out.
fuzz_packages=(clang libclang-rt-14-dev cmake make pkg-config libgmp-dev)

# localedef, to build the 8-bit locale of an end-to-end key test.
test_packages+=(locales)
# less and nano: what the start-up benchmark is measured against.
test_packages+=(less nano)
# The cross stages' sysroots: mmdebstrap under fakechroot; their tests under
# qemu-user. (Each stage installs its own cross compiler: scripts/test-cross.sh.)
test_packages+=(mmdebstrap fakechroot fakeroot qemu-user-static)
# The reproducibility stage: reprotest, diffoscope for a difference, faketime
# for the clock.
test_packages+=(reprotest diffoscope-minimal faketime)
# Boost: the package build-depends on it on every architecture, though only a
# target without a 128-bit integer (the 32-bit ones) builds with it.
test_packages+=(libboost-dev)
# The autopkgtest runner, for the package test on the installed package.
test_packages+=(autopkgtest)
# strace: the bound on the system calls of a start.
test_packages+=(strace)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  # clang: the second compiler; debhelper, lintian and devscripts (hardening-check): the package stage.
  test) wanted=("${build_packages[@]}" "${test_packages[@]}" clang debhelper lintian devscripts) ;;
  fuzz) wanted=("${fuzz_packages[@]}") ;;
  *) echo "usage: $0 [build|test|fuzz]" >&2; exit 2 ;;
esac
# The hardcopy tests print through the spooler's real filters (and the font
# they set text in) and read the pages back as text.
if [ "${1:-build}" = test ]; then
  wanted+=(cups-filters fonts-dejavu-core ghostscript poppler-utils)
fi

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # Another apt run (a second script, a developer) holds the lock: wait for it.
  apt-get -o DPkg::Lock::Timeout=900 update -q
  apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
