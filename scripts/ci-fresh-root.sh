#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI on a machine where nothing was installed before: makes a fresh minimal
# Debian root (mmdebstrap, minbase, with this machine's apt sources and apt
# settings), clones the commit under test into it and there runs, as a new
# user would:
#   run       scripts/run.sh in a terminal (tmux, installed in the root): the
#             title pages show, the menu comes, option 4 ends the program
#   plain     a plain configure needs only the build packages run.sh
#             installed; asking for the tests without their packages stops
#             with one message naming them
#   fuzz      scripts/run-fuzzers.sh, each target for KW_FUZZ_SECONDS (20)
#   test      scripts/test.sh, every stage
# Needs root. Only mmdebstrap comes from this machine (installed if missing);
# everything else is installed inside the root by the project's scripts.
#
# The steps are scripts/ci-steps.sh, run inside the root.
#
#   scripts/ci-fresh-root.sh [commit]      default: HEAD
#   KW_JOBS=N            build and test jobs inside the root (default: nproc)
#   KW_CI_KEEP=1         keep the root afterwards (it is unmounted either way)
#   KW_CI_DIR=DIR        where the root's temporary folder goes (/var/tmp)
#
# The output ends with the time of each step and then test.sh's summary; the
# exit status is the steps'.
set -euo pipefail
# Read whole before it runs: a checkout that changes this file during a run
# does not change the run.
{
cd "$(dirname "$0")/.."
# Started from a terminal, CI still never stops for a key: nothing reads the
# terminal, and git, man and the rest print straight through, without a pager.
exec </dev/null
export GIT_PAGER=cat PAGER=cat MANPAGER=cat SYSTEMD_PAGER=cat APT_LISTCHANGES_FRONTEND=none

[ "$(id -u)" -eq 0 ] || { echo "ci-fresh-root: needs root (it makes a root file system)" >&2; exit 2; }
commit=$(git rev-parse --verify "${1:-HEAD}^{commit}")
suite=bookworm
jobs=${KW_JOBS:-$(nproc)}

if ! command -v mmdebstrap >/dev/null; then
    apt-get -o DPkg::Lock::Timeout=900 update -q
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends mmdebstrap
fi

work=$(mktemp -d "${KW_CI_DIR:-/var/tmp}/kw-ci.XXXXXXXX")
root=$work/root
mounts=(proc sys dev dev/pts)

# Stops whatever still runs inside the root (a scheduler a crashed test left),
# unmounts in reverse order and removes the root only when nothing is mounted
# under it any more.
cleanup() {
    local status=$? pid m i
    for pid in /proc/[0-9]*; do
        [ "$(readlink "$pid/root" 2>/dev/null)" = "$root" ] && kill -KILL "${pid#/proc/}" 2>/dev/null
    done
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        m=$root/${mounts[i]}
        if mountpoint -q "$m"; then
            umount "$m" 2>/dev/null || umount -l "$m" || true
        fi
    done
    if findmnt -rn -o TARGET | grep -q "^$root\(/\|$\)"; then
        echo "ci-fresh-root: still mounted under $root; left in place" >&2
    elif [ -n "${KW_CI_KEEP:-}" ]; then
        echo "ci-fresh-root: the root is kept in $root" >&2
    else
        rm -rf --one-file-system -- "$work"
    fi
    exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

begin() {
    echo "== ci: $1"
}

started=$SECONDS
begin "fresh $suite root (mmdebstrap --variant=minbase) in $root"
# This machine's apt sources and settings (a mirror, a proxy), nothing else.
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -s "$f" ] && sources+=("$f")
done
aptopts=()
for f in /etc/apt/apt.conf /etc/apt/apt.conf.d/*; do
    [ -f "$f" ] && aptopts+=(--aptopt="$f")
done
mmdebstrap --variant=minbase --include=git,ca-certificates "${aptopts[@]}" \
    "$suite" "$root" "${sources[@]}" 2>&1 | grep -v '^I: ' || true
[ -x "$root/usr/bin/git" ] || { echo "ci-fresh-root: mmdebstrap did not make the root" >&2; exit 1; }
# Services that packages install are not started inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
mkdir -p "$root/run" "$root/dev/pts"
for m in "${mounts[@]}"; do
    mount --bind "/$m" "$root/$m"
done
# The commit under test (HEAD or one before it), cloned by the root's own git
# from a bundle.
git bundle create "$root/tmp/kestrelwave.bundle" HEAD 2>/dev/null

# Runs a command inside the root as root, with a clean environment, CI=true,
# no pager and no standard input.
inside() {
    chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        LANG=C.UTF-8 TERM=xterm CI=true GIT_PAGER=cat PAGER=cat MANPAGER=cat SYSTEMD_PAGER=cat \
        APT_LISTCHANGES_FRONTEND=none KW_JOBS="$jobs" KW_CI_ROOT_SECONDS="$((SECONDS - started))" \
        ${KW_FUZZ_SECONDS:+KW_FUZZ_SECONDS=$KW_FUZZ_SECONDS} ${http_proxy:+http_proxy=$http_proxy} \
        ${https_proxy:+https_proxy=$https_proxy} ${no_proxy:+no_proxy=$no_proxy} \
        /bin/bash -c "$1" </dev/null
}
inside "git clone -q --no-checkout /tmp/kestrelwave.bundle /src/kestrelwave &&
    cd /src/kestrelwave && git -c advice.detachedHead=false checkout -q $commit && git --no-pager log -1 --format='== ci: commit %H %s'"
# The steps, and the summary that closes the output.
inside 'exec /src/kestrelwave/scripts/ci-steps.sh'
exit
}
