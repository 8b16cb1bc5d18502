#!/bin/sh
# SPDX-License-Identifier: MIT
# Fails when a C or C++ file of the tree differs from what clang-format 14
# (Debian bookworm's) makes of it with the tree's .clang-format, and names
# each such file. Where clang-format 14 is missing it says so and exits 77,
# which CTest counts as skipped.
#
#   scripts/check-format.sh [DIR...]     default: src tests bench of the tree
set -u
cd "$(dirname "$0")/.." || exit 1
format=$(command -v clang-format-14 || true)
if [ -z "$format" ]; then
    echo "check-format: clang-format-14 is not installed (apt-get install clang-format-14); not checked"
    exit 77
fi
[ $# -gt 0 ] || set -- src tests bench
files=$(find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) | sort)
count=$(echo "$files" | grep -c .)
# One run for every file; clang-format names each place that differs.
# shellcheck disable=SC2086
report=$("$format" --dry-run --Werror $files 2>&1)
result=$?
differs=$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
if [ "$result" != 0 ] && [ -z "$differs" ]; then
    printf 'check-format: clang-format failed:\n%s\n' "$report"
    exit 1
fi
if [ -n "$differs" ]; then
    for file in $differs; do
        echo "check-format: $file differs from clang-format's form (clang-format-14 -i $file)"
    done
    exit 1
fi
echo "check-format: $count files as clang-format makes them"
