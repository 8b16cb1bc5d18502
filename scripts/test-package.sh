#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package as Debian builds it: dpkg-buildpackage on a copy of the
# tree in a scratch folder (it writes its results beside the tree), lintian on
# what it made (any error or warning fails), then the package test on the .deb.
#
#   scripts/test-package.sh   source and binary, the tests on (dh_auto_test);
#                             lintian on the .dsc, the .changes and the .deb
#
# The machine's own architecture only: the other architectures build the
# program and its tests from sysroots (scripts/test-cross.sh), and a cross
# .deb would need a build chroot with a dpkg database of its own.
#
# KW_JOBS=N: build jobs (default: nproc). KW_PACKAGE_KEEP=1: keep the folder.
set -uo pipefail
cd "$(dirname "$0")/.."
source=$PWD
jobs=${KW_JOBS:-$(nproc)}
version=$(dpkg-parsechangelog -S Version) || exit 1

for tool in dpkg-buildpackage lintian dh; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$tool not found (scripts/deps.sh test installs it)" >&2
        exit 1
    }
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kw-deb.XXXXXXXX") || exit 1
if [ "${KW_PACKAGE_KEEP:-0}" = 1 ]; then
    echo "scratch folder kept: $scratch"
else
    trap 'rm -rf -- "$scratch"' EXIT
fi

# The files git knows, as they are in the working tree (changes not yet
# committed included), without the build trees.
tree=$scratch/kestrelwave-$version
mkdir "$tree" &&
    git --no-pager ls-files -z --cached --others --exclude-standard | grep -zv '^build/' |
    xargs -0 -I{} find {} -maxdepth 0 -print0 2>/dev/null | tar -cf - --null -T - | tar -xf - -C "$tree" ||
    { echo "cannot copy the tree to $tree" >&2; exit 1; }

options=(-j"$jobs")
arch=$(dpkg --print-architecture)

echo "== dpkg-buildpackage ${options[*]}"
start=$SECONDS
build() {
    cd "$tree" && dpkg-buildpackage -us -uc "${options[@]}"
}
if ! (build) >"$scratch/build.log" 2>&1; then
    tail -n 200 "$scratch/build.log" >&2
    echo "dpkg-buildpackage failed (log: the last 200 lines above)" >&2
    exit 1
fi
# What the tests did under dh_auto_test: their summary and any skips.
grep -E '^[0-9]+% tests passed|tests failed|\*\*\*Skipped|Total Test time' "$scratch/build.log" | sort | uniq -c | sort -rn | head -n 40
echo "dpkg-buildpackage: $((SECONDS - start)) s"

changes=$scratch/kestrelwave_${version}_$arch.changes
deb=$scratch/kestrelwave_${version}_$arch.deb
artefacts=("$scratch/kestrelwave_$version.dsc" "$changes" "$deb")
status=0
for file in "${artefacts[@]}"; do
    [ -f "$file" ] || { echo "dpkg-buildpackage made no $(basename "$file")" >&2; ls "$scratch" >&2; exit 1; }
done
echo "== lintian ${artefacts[*]##*/}"
# Errors and warnings fail; information, pedantic and experimental tags are
# listed only.
lintian --fail-on error,warning --display-info --display-experimental --pedantic "${artefacts[@]}" || status=1
[ "$status" = 0 ] && echo "lintian: no error, no warning"

echo "== package test"
tests/package/package-test.sh "$deb" "$source" || status=1
exit "$status"
