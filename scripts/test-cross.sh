#!/usr/bin/env bash
# A cross stage: builds for Debian architecture ARCH with Debian's cross
# toolchain (the -dev packages of ARCH installed beside the native ones
# through multi-arch) and the package's build and hardening flags (the ARCH
# preset), runs the unit, behaviour, platform and end-to-end tests and the
# sampled exhaustive and proof checks under qemu-user (i386 natively), then
# builds ARCH's .deb the way the native one is built (scripts/test-package.sh
# ARCH) and runs its program. Installs what it needs as root, like
# scripts/deps.sh; otherwise prints the command.
#
#   scripts/test-cross.sh ARCH      ARCH: arm64, armhf, i386, ppc64el, s390x
#   KW_JOBS=N                       build and test jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: $0 ARCH (arm64, armhf, i386, ppc64el, s390x)}
grep -q "\"name\": \"$arch\"" CMakePresets.json || { echo "no preset for $arch" >&2; exit 2; }

host_packages=(crossbuild-essential-"$arch" qemu-user-static cmake pkg-config dpkg-dev debhelper lintian devscripts
  tmux groff-base)
# pkg-config of ARCH: the <triplet>-pkg-config that dh_auto_configure uses.
target_packages=(pkg-config libc6-dev libncurses-dev libcups2-dev libgtest-dev libvterm-dev libgmp-dev libmpfr-dev)
# 32-bit targets have no 128-bit integer: Boost's stands in.
[ "$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_BITS 2>/dev/null)" = 32 ] && target_packages+=(libboost-dev)
target_packages=("${target_packages[@]/%/:$arch}")

missing=()
for package in "${host_packages[@]}" "${target_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo dpkg --add-architecture $arch && sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
    dpkg --add-architecture "$arch"
  fi
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=${KW_JOBS:-$(nproc)}
echo "== $arch build"
cmake --preset "$arch" -DKW_BUILD_TESTS=ON >/dev/null
cmake --build --preset "$arch" -j"$jobs"
echo "== $arch tests"
ctest --preset "$arch" -j"$jobs" --no-tests=error
echo "== $arch package"
KW_JOBS=$jobs scripts/test-package.sh "$arch"
