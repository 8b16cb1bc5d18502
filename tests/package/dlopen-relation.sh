#!/bin/sh
# SPDX-License-Identifier: MIT
# The package's relation to the spooler library, which the program opens at
# run time and so no link records, against what the program says and needs:
#   - its .note.dlopen (freedesktop.org's ELF dlopen metadata: owner FDO,
#     type 0x407c0c0a, a JSON description) names the library's soname and a
#     priority;
#   - the package that the library's symbols file (of this machine's
#     libcups2) names for that soname is in Recommends for "recommended"
#     (Depends for "required", Suggests for "suggested"), and not in Depends
#     otherwise;
#   - its version there is the oldest that has every function the program
#     looks up (the table in src/platform/CupsLibrary.cpp): the newest
#     version the symbols file gives among them.
#
#   dlopen-relation.sh BINARY SOURCE_DIR DEPENDS RECOMMENDS SUGGESTS
#
# Native only: it reads this machine's libcups2 symbols file. Exit status 0
# the relation matches, 1 it does not.
set -u
[ $# -eq 5 ] || { echo "usage: $0 BINARY SOURCE_DIR DEPENDS RECOMMENDS SUGGESTS" >&2; exit 1; }
binary=$1 sourceDir=$2 depends=$3 recommends=$4 suggests=$5
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kw-dlopen.XXXXXXXX") || exit 1
trap 'rm -rf -- "$scratch"' EXIT

# The note: a 12-byte header (name size, description size, type), the owner
# padded to 4 bytes, then the description.
if ! objcopy -O binary --only-section=.note.dlopen "$binary" "$scratch/note" 2>"$scratch/objcopy.log" ||
    [ ! -s "$scratch/note" ]; then
    echo "FAIL: $binary has no .note.dlopen section" >&2
    exit 1
fi
header=$(od -A n -t x4 -N 12 "$scratch/note" | tr -s ' ')
owner=$(dd if="$scratch/note" bs=1 skip=12 count=3 2>/dev/null)
note=$(tail -c +17 "$scratch/note" | tr -d '\000')
case $header in
    *" 407c0c0a"*) ;;
    *) fail "the note's type is not 0x407c0c0a: $header" ;;
esac
[ "$owner" = FDO ] || fail "the note's owner is '$owner', expected FDO"
echo "note: $note"
soname=$(echo "$note" | sed -n 's/.*"soname":\["\([^"]*\)".*/\1/p')
priority=$(echo "$note" | sed -n 's/.*"priority":"\([^"]*\)".*/\1/p')
[ -n "$soname" ] || { echo "FAIL: the note names no soname" >&2; exit 1; }

# The library's package and its symbols file, from this machine's dpkg.
symbols=
for candidate in $(dpkg-query -W -f='${Package}:${Architecture}\n' 'libcups2*' 2>/dev/null); do
    path=$(dpkg-query --control-path "$candidate" symbols 2>/dev/null) || continue
    [ -n "$path" ] && grep -q "^$soname " "$path" && symbols=$path && break
done
[ -n "$symbols" ] || { echo "FAIL: no installed package has a symbols file for $soname" >&2; exit 1; }
package=$(grep "^$soname " "$symbols" | head -n 1 | cut -d' ' -f2)

# The functions looked up: the names in the X(...) table.
sed -n 's/^ *X([^,]*, *\([A-Za-z0-9_]*\),.*/\1/p' "$sourceDir/src/platform/CupsLibrary.cpp" | sort -u \
    >"$scratch/functions"
count=$(wc -l <"$scratch/functions")
[ "$count" -gt 0 ] || { echo "FAIL: no functions found in src/platform/CupsLibrary.cpp" >&2; exit 1; }
needed=0
while read -r function; do
    version=$(sed -n "s/^ $function@Base \([^ ]*\).*/\1/p" "$symbols")
    if [ -z "$version" ]; then
        fail "$function is not in $package's symbols"
        continue
    fi
    if dpkg --compare-versions "$version" gt "$needed"; then
        needed=$version
        newest=$function
    fi
done <"$scratch/functions"
echo "$count functions; the newest, $newest, since $package $needed"

# One relation field, its entry for the package.
entry() {
    echo "$1" | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -E "^$package( |:|$)"
}
case $priority in
    required) field=Depends value=$depends ;;
    recommended) field=Recommends value=$recommends ;;
    suggested) field=Suggests value=$suggests ;;
    *) fail "the note's priority '$priority' is not required, recommended or suggested"; exit 1 ;;
esac
[ "$(entry "$value")" = "$package (>= $needed)" ] ||
    fail "$field has '$(entry "$value")' for $package, expected '$package (>= $needed)' (priority $priority)"
[ "$field" = Depends ] || [ -z "$(entry "$depends")" ] ||
    fail "Depends names $package, which the note calls $priority: $depends"

[ "$failures" = 0 ] || exit 1
echo "$field: $package (>= $needed), as the note ($priority) and the symbols give"
