#!/bin/sh
# SPDX-License-Identifier: MIT
# The same numbers on every architecture: two long tables and a point, whose
# exact digits show every bit, against what x86-64 prints. (A deliberate change
# of the numbers changes this sum: print it with sha256sum and update it.)
#
#   digits.sh [RUNNER...] PROGRAM   RUNNER: the emulator that runs PROGRAM, if any
#
# Prints one line: the number of lines and whether their sum is x86-64's.
# Exit status 0 the same digits, 1 other digits or a run that failed.
expected=6f649da94c420bf915a3afaaaf45ec07cbdbe7dcaf1b04b7a51e7ac50368c9ee
output=$(mktemp "${TMPDIR:-/tmp}/kw-digits.XXXXXXXX") || exit 1
trap 'rm -f -- "$output"' EXIT
{
    "$@" distance-table --wavelength 0.0006328 --efl 100 --radius 0.5 --from 0.5 --to 3000 --step 0.25 \
        --format csv &&
        "$@" efl-table --wavelength 0.0010642 --distance 1000 --radius 1.5 --from 1 --to 5000 --step 0.37 \
            --format csv &&
        "$@" point --wavelength 0.0006328 --efl 100 --distance 1000 --radius 0.5
} >"$output" 2>&1 || {
    echo "the tables and the point did not run: $(tail -n 3 "$output")"
    exit 1
}
sum=$(sha256sum <"$output" | cut -d' ' -f1)
if [ "$sum" = "$expected" ]; then
    echo "tables and point: the same digits as on x86-64 ($(wc -l <"$output") lines)"
else
    echo "tables and point differ from x86-64's ($(wc -l <"$output") lines): sha256 $sum"
    exit 1
fi
