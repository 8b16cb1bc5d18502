#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the libraries and headers of Debian architecture ARCH into a folder
# of their own, a sysroot for the cross compiler and for qemu-user's -L, so
# that the machine's own dpkg never learns of ARCH: the packages are
# downloaded by mmdebstrap from bookworm's main suite (the security archive
# lacks some architectures) and only unpacked (--variant=extract), without
# their scripts. Then:
#   - every absolute symbolic link is made relative (libtinfo.so ->
#     /lib/...; mips64el's /lib64/ld.so.1): an absolute one points into this
#     machine, so the linker would silently take the static library instead
#     and the loader under qemu would not find itself;
#   - no dev/ is left: qemu's -L would send /dev/ptmx and /dev/null there;
#   - the locales are the target's own (libc-bin's C.utf8, in the target's
#     byte order).
# The folder is kept, and reused as long as its package list is the same.
#
#   scripts/sysroot.sh ARCH [DIR]   DIR: default build/sysroots/ARCH; prints DIR
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:?usage: $0 ARCH [DIR]}
root=${2:-$PWD/build/sysroots/$arch}

packages=(libc6-dev libc-bin libstdc++-12-dev libncurses-dev libcups2-dev libgtest-dev libgmock-dev libvterm-dev
  libgmp-dev libmpfr-dev)
# 32-bit targets have no 128-bit integer: Boost's stands in.
[ "$(dpkg-architecture -a"$arch" -qDEB_HOST_ARCH_BITS 2>/dev/null)" = 32 ] && packages+=(libboost-dev)
wanted="$arch without recommends: ${packages[*]}"

if [ -f "$root/.kw-packages" ] && [ "$(cat "$root/.kw-packages")" = "$wanted" ]; then
    echo "$root"
    exit 0
fi

for tool in mmdebstrap fakechroot fakeroot; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$tool not found (scripts/deps.sh cross installs it)" >&2
        exit 1
    }
done

# The machine's own Debian mirror, from its apt sources (deb822 or one-line,
# options in brackets skipped).
sources=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
mirror=$(cat "${sources[@]}" 2>/dev/null | awk '
    /^URIs:/ { uri = $2 }
    /^Suites:/ && / bookworm( |$)/ && uri != "" { print uri; exit }
    $1 == "deb" { sub(/ \[[^]]*\]/, ""); if ($3 == "bookworm") { print $2; exit } }' || true)
[ -n "$mirror" ] || { echo "no bookworm mirror in this machine's apt sources" >&2; exit 1; }

mkdir -p "$(dirname "$root")"
fresh=$(mktemp -d "$root.new.XXXXXX")
trap 'rm -rf -- "$fresh"' EXIT
# Under fakechroot and fakeroot: no device node is made for real.
list=$(
    IFS=,
    echo "${packages[*]}"
)
if ! mmdebstrap --quiet --mode=fakechroot --variant=extract --arch="$arch" --include="$list" \
    --aptopt='APT::Install-Recommends "false"' --skip=check/empty bookworm "$fresh" "deb $mirror bookworm main" </dev/null >"$fresh.log" 2>&1; then
    cat "$fresh.log" >&2
    rm -f -- "$fresh.log"
    echo "mmdebstrap failed for $arch" >&2
    exit 1
fi
rm -f -- "$fresh.log"

if [ -n "$(find "$fresh" \( -type b -o -type c \) -print -quit)" ]; then
    echo "the $arch tree holds device nodes; it is left as it is in $fresh" >&2
    trap - EXIT
    exit 1
fi
rm -rf -- "${fresh:?}/dev"

# Each absolute link to the same place inside the tree.
find "$fresh" -type l -print0 | while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case $target in
        /*) ln -sfn "$(realpath -s -m --relative-to="$(dirname "$link")" "$fresh$target")" "$link" ;;
    esac
done
if [ -n "$(find "$fresh" -type l -lname '/*' -print -quit)" ]; then
    echo "absolute links are left in the $arch tree" >&2
    exit 1
fi
[ -d "$fresh/usr/lib/locale/C.utf8" ] || { echo "the $arch tree has no C.utf8 locale" >&2; exit 1; }

echo "$wanted" >"$fresh/.kw-packages"
rm -rf -- "$root"
mv "$fresh" "$root"
trap - EXIT
echo "$root"
