#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian package: its control fields and files, the hardening of
# its binary, its copyright file, changelog and manual page; has the program
# print two long tables and a point, which must be x86-64's digits; and runs
# it in a pseudo-terminal (tmux) from the title pages to the main menu and out
# through option 4.
#
#   package-test.sh DEB SOURCE_DIR          a built .deb, unpacked into a
#                                           scratch root (dpkg -x)
#   package-test.sh --installed SOURCE_DIR  the package as installed
#                                           (autopkgtest: debian/tests/control)
#
# The expected version is the newest entry of SOURCE_DIR/debian/changelog.
# KW_PACKAGE_TEST_TIMEOUT: seconds for the whole test (default 600: a safety
#   net far above the usual half minute, for a loaded machine).
# KW_PACKAGE_KEEP=1: keep the scratch directory for a look afterwards.
# KW_PACKAGE_ARCHITECTURE, KW_PACKAGE_RUNNER: for a foreign .deb, its Debian
#   architecture and the emulator that runs its binary.
#
# Exit status 0 pass, 1 fail (a missing tool too).
set -u

if [ $# -ne 2 ]; then
    echo "usage: $0 DEB|--installed SOURCE_DIR" >&2
    exit 1
fi
deb=$1
sourceDir=$(cd "$2" && pwd) || exit 1

budget=${KW_PACKAGE_TEST_TIMEOUT:-600}
deadline=$(($(date +%s) + budget))

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
die() {
    echo "FAIL: $*" >&2
    exit 1
}
skip() {
    echo "SKIP: $*" >&2
    exit 77
}
pass() {
    echo "ok: $*"
}
remaining() {
    local left=$((deadline - $(date +%s)))
    [ "$left" -gt 0 ] || left=1
    echo "$left"
}

for tool in dpkg dpkg-deb dpkg-query dpkg-parsechangelog hardening-check tmux readelf gzip groff timeout sha256sum; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool not found (scripts/deps.sh test installs it)"
done
version=$(dpkg-parsechangelog -l "$sourceDir/debian/changelog" -S Version) || die "cannot read debian/changelog"
installed=no
if [ "$deb" = --installed ]; then
    installed=yes
    dpkg-query -W -f='${Status}' kestrelwave 2>/dev/null | grep -q 'install ok installed' ||
        die "kestrelwave is not installed"
else
    [ -f "$deb" ] || die "$deb: no such package file"
    deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
fi

# A private tmux server on its own socket; a surrounding tmux session (when
# the tests are run from one) is left alone.
unset TMUX

scratch=$(mktemp -d "${TMPDIR:-/tmp}/kw-package.XXXXXXXX") || die "mktemp failed"
socket=$scratch/tmux.sock
cleanUp() {
    tmux -S "$socket" kill-server >/dev/null 2>&1
    if [ "${KW_PACKAGE_KEEP:-0}" = 1 ]; then
        echo "scratch directory kept: $scratch"
    else
        rm -rf -- "$scratch"
    fi
}
trap cleanUp EXIT

arch=${KW_PACKAGE_ARCHITECTURE:-$(dpkg --print-architecture)}
runner=${KW_PACKAGE_RUNNER:-}
if [ "$installed" = no ]; then
    [ "$(basename "$deb")" = "kestrelwave_${version}_${arch}.deb" ] ||
        fail "package file is $(basename "$deb"), expected kestrelwave_${version}_${arch}.deb"
fi

# --- control fields ----------------------------------------------------------
field() {
    if [ "$installed" = yes ]; then
        dpkg-query -W -f="\${$1}" kestrelwave
    else
        dpkg-deb -f "$deb" "$1"
    fi
}
expectField() {
    local value
    value=$(field "$1")
    [ "$value" = "$2" ] || fail "control field $1 is '$value', expected '$2'"
}
expectField Package kestrelwave
expectField Version "$version"
expectField Architecture "$arch"
expectField Section science
[ -n "$(field Maintainer)" ] || fail "no Maintainer field"
[ -n "$(field Description)" ] || fail "no Description field"

depends=$(field Depends)
[ -n "$depends" ] || die "the package has no Depends field"
echo "dependencies: $depends"
# Package names in Depends, alternatives included, version constraints dropped.
dependNames=" $(echo "$depends" | tr ',|' '\n' | sed 's/(.*)//; s/:.*//; s/[[:space:]]//g' | tr '\n' ' ') "
# The shared C++ runtime, as Debian builds every package, not a copy linked in.
for required in libncursesw6 libstdc++6; do
    case $dependNames in
        *" $required "*) ;;
        *) fail "Depends lacks $required: $depends" ;;
    esac
done

# --- files in the package ----------------------------------------------------
# Mode, owner and path of every file that is not a folder. Debian compresses
# a README this long; the licence is in copyright, not a second time.
if [ "$installed" = yes ]; then
    dpkg -L kestrelwave | while read -r path; do
        [ -d "$path" ] || stat -c '%A %U/%G .%n' "$path"
    done
else
    dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }'
fi | sort >"$scratch/contents.txt" || die "cannot list the package's files"
expectedFiles=$(sort <<EOF
-rwxr-xr-x root/root ./usr/bin/kestrelwave
-rw-r--r-- root/root ./usr/share/doc/kestrelwave/README.md.gz
-rw-r--r-- root/root ./usr/share/doc/kestrelwave/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/kestrelwave/copyright
-rw-r--r-- root/root ./usr/share/man/man1/kestrelwave.1.gz
EOF
)
if [ "$(cat "$scratch/contents.txt")" = "$expectedFiles" ]; then
    pass "package holds exactly the expected files"
else
    fail "package files differ from the expected list"
    diff <(echo "$expectedFiles") "$scratch/contents.txt" | sed 's/^/    /' >&2
fi

# --- install -----------------------------------------------------------------
if [ "$installed" = yes ]; then
    root=/
else
    root=$scratch/root
    dpkg -x "$deb" "$root" || die "dpkg -x failed"
    pass "extracted into $root"
fi
prefix=${root%/}/usr
binary=$prefix/bin/kestrelwave
manPage=$prefix/share/man/man1/kestrelwave.1.gz
docDir=$prefix/share/doc/kestrelwave

# --- hardening of the packaged binary ----------------------------------------
# Debian's flags with every hardening feature on: PIE, stack protector,
# fortified libc calls, RELRO with BIND_NOW. Control-flow protection is not
# among them on this release.
if hardening-check --nocfprotection "$binary" >"$scratch/hardening.txt" 2>&1; then
    pass "hardening: PIE, stack protector, fortify, RELRO, BIND_NOW"
else
    fail "the packaged binary lacks hardening"
fi
sed 's/^/    /' "$scratch/hardening.txt"

[ -x "$binary" ] || die "$binary missing or not executable"

# The spooler library, opened at run time: its relation (Recommends) against
# the program's .note.dlopen and libcups2's symbols file, which this machine
# has for its own architecture only.
if [ -z "$runner" ] && [ "$arch" = "$(dpkg --print-architecture)" ]; then
    if "$sourceDir/tests/package/dlopen-relation.sh" "$binary" "$sourceDir" "$depends" "$(field Recommends)" \
        "$(field Suggests)" >"$scratch/dlopen.txt" 2>&1; then
        pass "$(tail -n 1 "$scratch/dlopen.txt")"
    else
        fail "the spooler library's relation does not match the program's note and the symbols"
        sed 's/^/    /' "$scratch/dlopen.txt" >&2
    fi
fi
gzip -dc "$docDir/README.md.gz" 2>/dev/null | cmp -s - "$sourceDir/README.md" ||
    fail "installed README.md.gz is not the source's README.md"

# The copyright file: machine-readable, and its licence text is LICENSE's,
# word for word (indented, "." for an empty line).
before=$failures
head -n 1 "$docDir/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright does not start with the machine-readable Format line"
grep -qx 'Files: \*' "$docDir/copyright" || fail "copyright has no 'Files: *' paragraph"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$sourceDir/LICENSE")" "$docDir/copyright" ||
    fail "copyright does not name LICENSE's holder"
sed -n '/^License: Expat$/,$p' "$docDir/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' \
    >"$scratch/licence-text.txt"
sed -n '/^Permission is hereby granted/,$p' "$sourceDir/LICENSE" >"$scratch/licence-expected.txt"
if ! cmp -s "$scratch/licence-text.txt" "$scratch/licence-expected.txt"; then
    fail "the licence text in copyright differs from LICENSE"
    diff "$scratch/licence-expected.txt" "$scratch/licence-text.txt" | sed 's/^/    /' >&2
fi
[ "$failures" = "$before" ] && pass "copyright file is machine-readable and holds the licence"

# The changelog: its newest entry is this version.
if gzip -t "$docDir/changelog.gz" 2>/dev/null; then
    gzip -dc "$docDir/changelog.gz" >"$scratch/changelog"
    changelogVersion=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1)
    if [ "$changelogVersion" = "$version" ]; then
        pass "changelog's newest entry is $version"
    else
        fail "changelog's newest entry is '$changelogVersion', expected $version (debian/changelog)"
    fi
else
    fail "$docDir/changelog.gz missing or not gzip data"
fi

# Every shared library the binary needs must come from a package it depends on.
readelf -d "$binary" >"$scratch/dynamic.txt" || die "readelf -d $binary failed"
sonames=$(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' "$scratch/dynamic.txt")
[ -n "$sonames" ] || fail "readelf shows no NEEDED libraries"
before=$failures
for soname in $sonames; do
    # A library can be held by several packages (other architectures, say);
    # any one of them named in Depends will do.
    owners=" $(dpkg-query -S "*/$soname" 2>/dev/null | sed 's/:[^,]*$//; s/:[a-z0-9]*//g' | tr ',' ' ' | tr -s ' \n' '  ') "
    if [ "$owners" = "  " ]; then
        fail "no installed package holds $soname"
        continue
    fi
    covered=no
    for owner in $owners; do
        case $dependNames in
            *" $owner "*) covered=yes ;;
        esac
    done
    [ "$covered" = yes ] || fail "$soname comes from$owners, which Depends does not name: $depends"
done
[ "$failures" = "$before" ] && pass "Depends covers every NEEDED library: $(echo "$sonames" | tr '\n' ' ')"

# --- manual page -------------------------------------------------------------
before=$failures
if gzip -t "$manPage" 2>/dev/null; then
    gzip -dc "$manPage" >"$scratch/kestrelwave.1"
    grep -q "^\.TH KESTRELWAVE 1 .*\"Kestrelwave Optics $version\"" "$scratch/kestrelwave.1" ||
        fail "manual page .TH does not name version $version"
    groff -man -Tutf8 -ww -z "$scratch/kestrelwave.1" >"$scratch/groff.log" 2>&1
    if [ -s "$scratch/groff.log" ]; then
        fail "groff warns about the manual page"
        sed 's/^/    /' "$scratch/groff.log" >&2
    fi
    if command -v man >/dev/null 2>&1; then
        MANWIDTH=80 man -l "$manPage" 2>"$scratch/man.log" >"$scratch/man.txt"
        if ! grep -q '^NAME' "$scratch/man.txt" || ! grep -q 'KESTRELWAVE_PRINTER_TIMEOUT' "$scratch/man.txt"; then
            fail "man -l does not render the page"
        fi
        [ -s "$scratch/man.log" ] && { fail "man -l reports problems"; cat "$scratch/man.log" >&2; }
        if [ "$installed" = yes ]; then
            [ "$(man -w kestrelwave 2>/dev/null)" = /usr/share/man/man1/kestrelwave.1.gz ] ||
                fail "man -w kestrelwave does not find the installed page"
        fi
    fi
    [ "$failures" = "$before" ] && pass "manual page renders without warnings"
else
    fail "$manPage missing or not gzip data"
fi

# --- the installed binary ----------------------------------------------------
# Without a terminal it must refuse to start rather than draw into a pipe.
timeout 60 $runner "$binary" </dev/null >"$scratch/notty.out" 2>"$scratch/notty.err"
status=$?
[ "$status" = 2 ] || fail "without a terminal the exit status is $status, expected 2"

# The same numbers on every architecture as on x86-64 (digits.sh).
if digits=$("$sourceDir/tests/package/digits.sh" $runner "$binary"); then
    pass "$digits"
else
    fail "$digits"
fi

# In a pseudo-terminal of 80x25: title page, description page, menu, option 4.
cat >"$scratch/run.sh" <<EOF
$runner "$binary"
echo \$? >"$scratch/status.tmp" && mv "$scratch/status.tmp" "$scratch/status"
EOF
tmux -S "$socket" -f /dev/null new-session -d -x 80 -y 25 -s kw "sh $scratch/run.sh" ||
    die "tmux new-session failed"

screen() {
    tmux -S "$socket" capture-pane -p -t kw 2>/dev/null
}
# waitFor TEXT...: polls the pane until it shows every TEXT, the program has
# ended, or the deadline has passed.
waitFor() {
    local shown text missing
    while :; do
        shown=$(screen)
        missing=
        for text in "$@"; do
            case $shown in
                *"$text"*) ;;
                *) missing=$text; break ;;
            esac
        done
        [ -z "$missing" ] && return 0
        if [ -f "$scratch/status" ] || [ "$(date +%s)" -ge "$deadline" ]; then
            fail "the screen never showed \"$missing\"$([ -f "$scratch/status" ] && echo " (program ended with status $(cat "$scratch/status"))")"
            echo "last screen:" >&2
            printf '%s\n' "$shown" | sed 's/^/    |/' >&2
            return 1
        fi
        sleep 0.05
    done
}
keys() {
    tmux -S "$socket" send-keys -t kw "$@"
}

versionShort=$(echo "$version" | cut -d. -f1,2)
ran=no
# The title page names where the licence is: the package's copyright file.
licence=/usr/share/doc/kestrelwave/copyright
if waitFor "Kestrelwave Optics V $versionShort" "see $licence for details." "Press <ENTER> to continue ?"; then
    [ -f "${root%/}$licence" ] || fail "the title page names $licence, which the package lacks"
    keys Enter
    if waitFor "Press <ENTER> to begin program ?"; then
        keys Enter
        if waitFor "1 . . . Calculate Single Point" "4 . . . End Program" \
            "Enter Number of Option you Require ?"; then
            keys 4 Enter
            ran=yes
        fi
    fi
fi
if [ "$ran" = yes ]; then
    while [ ! -f "$scratch/status" ] && [ "$(date +%s)" -lt "$deadline" ]; do
        sleep 0.05
    done
    if [ -f "$scratch/status" ]; then
        status=$(cat "$scratch/status")
        if [ "$status" = 0 ]; then
            pass "title pages, main menu, option 4: exit status 0"
        else
            fail "option 4 ended the program with status $status, expected 0"
        fi
    else
        fail "the program did not end after option 4 (test budget ${budget} s)"
    fi
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "package test passed"
