#!/usr/bin/env bash
# The arm64 stage: cross-builds with Debian's cross toolchain (the arm64 -dev
# packages installed beside the native ones through multi-arch) and runs the
# test suite, the proofs' sampled runs and the package test under qemu-user.
# Installs what it needs as root, like scripts/deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

host_packages=(g++-aarch64-linux-gnu qemu-user-static cmake pkg-config dpkg-dev tmux groff-base)
arm64_packages=(libc6-dev:arm64 libncurses-dev:arm64 libcups2-dev:arm64 libgtest-dev:arm64 libvterm-dev:arm64
  libgmp-dev:arm64 libmpfr-dev:arm64)

missing=()
for package in "${host_packages[@]}" "${arm64_packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Install them with:" >&2
    echo "  sudo dpkg --add-architecture arm64 && sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    dpkg --add-architecture arm64
  fi
  apt-get -o DPkg::Lock::Timeout=900 update -q
  apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=${KW_JOBS:-$(nproc)}
echo "== arm64 build"
cmake --preset arm64 -DKW_BUILD_TESTS=ON >/dev/null
cmake --build --preset arm64 -j"$jobs"
echo "== arm64 tests (under qemu-user)"
ctest --preset arm64 -j"$jobs"
