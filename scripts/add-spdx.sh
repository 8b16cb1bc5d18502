#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Puts the licence's SPDX line at the top of every source file git knows that
# lacks one, in the file's own comment form: C and C++ "//", shell, CMake,
# make and other scripts "#" (after a "#!" line), the manual page '.\"'.
# Files that cannot hold a comment (JSON, data) are left alone, and so is
# a file that has the line already: a second run changes nothing. The line
# stands alone above the first line, so clang-format's form is kept.
#
#   scripts/add-spdx.sh [--check]   --check: only list the files that lack it
set -euo pipefail
cd "$(dirname "$0")/.."
identifier='SPDX-License-Identifier: MIT'
check=no
[ "${1:-}" = --check ] && check=yes

comment_for() {
    case $1 in
        *.cpp | *.h | *.c | *.h.in | *.cc) echo '//' ;;
        *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | debian/rules | .ci/*) echo '#' ;;
        debian/tests/control | debian/source/format | debian/control | debian/changelog | debian/copyright) ;;
        *.1) echo '.\"' ;;
        *) head -c 2 "$1" | grep -q '^#!' && echo '#' ;;
    esac
    return 0
}

missing=0
while IFS= read -r -d '' file; do
    [ -f "$file" ] && [ ! -L "$file" ] || continue
    prefix=$(comment_for "$file")
    [ -n "$prefix" ] || continue
    head -n 5 "$file" | grep -q "$identifier" && continue
    missing=$((missing + 1))
    if [ "$check" = yes ]; then
        echo "$file"
        continue
    fi
    fresh=$(mktemp "$file.XXXXXX")
    if head -c 2 "$file" | grep -q '^#!'; then
        { head -n 1 "$file" && echo "$prefix $identifier" && tail -n +2 "$file"; } >"$fresh"
    else
        { echo "$prefix $identifier" && cat "$file"; } >"$fresh"
    fi
    chmod --reference="$file" "$fresh"
    mv "$fresh" "$file"
done < <(git ls-files -z)

if [ "$check" = yes ]; then
    echo "$missing file(s) without the SPDX line"
    [ "$missing" = 0 ]
else
    echo "SPDX line added to $missing file(s)"
fi
