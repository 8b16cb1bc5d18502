#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A cross stage: builds everything for Debian architecture ARCH with Debian's
# cross compiler against a sysroot of ARCH's own packages (scripts/sysroot.sh;
# the machine's dpkg is left alone) and the package's build and hardening
# flags (the ARCH preset), then runs under qemu-user
#   - on s390x (big-endian) and armel (32-bit): every test, as ctest runs
#     them natively;
#   - elsewhere: the unit and behaviour tests;
# and everywhere the package test's digits (tests/package/digits.sh), which
# must be x86-64's. The .deb is built natively only (scripts/test-package.sh):
# a cross one would need a build chroot of ARCH's packages with a dpkg
# database for every stage, for a package whose program and tests are built
# here with the same flags already.
#
# Installs what it needs on this machine as root (the cross compiler,
# qemu-user-static, mmdebstrap); otherwise prints the command.
#
#   scripts/test-cross.sh ARCH   ARCH: arm64 armel armhf i386 mips64el mipsel ppc64el s390x
#   KW_JOBS=N                    build and test jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
arches="arm64 armel armhf i386 mips64el mipsel ppc64el s390x"
full_suite="s390x armel"
arch=${1:?usage: $0 ARCH ($arches)}
case " $arches " in
    *" $arch "*) ;;
    *) echo "no cross preset for $arch (known: $arches)" >&2; exit 2 ;;
esac

triplet=$(dpkg-architecture -a"$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
host_packages=(g++-"$triplet" qemu-user-static mmdebstrap fakechroot fakeroot cmake pkg-config dpkg-dev)
missing=()
for package in "${host_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -q
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
fi

jobs=${KW_JOBS:-$(nproc)}
echo "== $arch sysroot"
scripts/sysroot.sh "$arch"
sysroot=$PWD/build/sysroots/$arch
echo "== $arch build"
cmake --preset "$arch" -DKW_BUILD_TESTS=ON -DKW_CROSS_SYSROOT="$sysroot" >/dev/null
cmake --build --preset "$arch" -j"$jobs"
tree=build/$arch
qemu=$(sed -n 's/^KW_QEMU:FILEPATH=//p' "$tree/CMakeCache.txt")
runner=("$qemu" -L "$sysroot")

echo "== $arch tests"
case " $full_suite " in
    *" $arch "*)
        ctest --preset "$arch" -j"$jobs" --no-tests=error
        ;;
    *)
        for suite in kw_unit_tests kw_behaviour_tests; do
            "${runner[@]}" "$tree/tests/$suite" --gtest_brief=1
        done
        ;;
esac

echo "== $arch digits"
tests/package/digits.sh "${runner[@]}" "$tree/kestrelwave"
