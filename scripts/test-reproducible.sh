#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The package builds reproducibly: reprotest builds it twice from a copy of
# the tree, the second time in another folder, with another umask, locale,
# time zone, environment and home, and a clock a year and more ahead
# (libfaketime), without the tests (the package stage runs them, and under
# a shifted clock they only take long), and the two .debs must be
# identical; diffoscope shows what differs where they are not.
#
#   scripts/test-reproducible.sh
#   KW_JOBS=N             build and test jobs (default: nproc)
#   KW_PACKAGE_KEEP=1     keep the scratch folder (the .debs, a difference)
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${KW_JOBS:-$(nproc)}
version=$(dpkg-parsechangelog -S Version) || exit 1
for tool in reprotest diffoscope faketime dpkg-buildpackage; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$tool not found (scripts/deps.sh test installs it)" >&2
        exit 1
    }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kw-repro.XXXXXXXX") || exit 1
if [ "${KW_PACKAGE_KEEP:-0}" = 1 ]; then
    echo "scratch folder kept: $scratch"
else
    trap 'rm -rf -- "$scratch"' EXIT
fi
# The files git knows, as they are in the working tree, without build trees.
tree=$scratch/kestrelwave-$version
mkdir "$tree" &&
    git ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
    xargs -0 -I{} find {} -maxdepth 0 -print0 2>/dev/null | tar -cf - --null -T - | tar -xf - -C "$tree" ||
    { echo "cannot copy the tree to $tree" >&2; exit 1; }

start=$SECONDS
status=0
# Only what the build can be expected to keep apart from: the user, the host
# name and the kernel need a chroot or a machine of their own.
reprotest --verbosity 1 \
    --vary=-all,+build_path,+umask,+locales,+timezone,+time,+environment,+home \
    --store-dir "$scratch/results" \
    -c "DEB_BUILD_OPTIONS=\"nocheck parallel=$jobs\" dpkg-buildpackage -b --no-sign" \
    "$tree" '../*.deb' >"$scratch/reprotest.log" 2>&1 || status=1
tail -n 20 "$scratch/reprotest.log"
if [ "$status" = 0 ] && grep -q 'Reproduction successful' "$scratch/reprotest.log"; then
    echo "reprotest: the two .debs are identical ($((SECONDS - start)) s)"
else
    grep -E 'tests failed|\*\*\*Failed' "$scratch/reprotest.log" | head -n 20 >&2
    echo "reprotest: the builds differ or failed ($((SECONDS - start)) s); log in $scratch/reprotest.log" >&2
    [ "${KW_PACKAGE_KEEP:-0}" = 1 ] || cp "$scratch/reprotest.log" "${TMPDIR:-/tmp}/kw-reprotest.log" 2>/dev/null
    exit 1
fi
