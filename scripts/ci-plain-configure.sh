#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI's check, where only the build packages are installed (after
# scripts/run.sh), that a packager's plain configure needs nothing else, and
# that asking for the tests and benchmarks without their packages stops with
# one message naming every Debian package to install.
set -euo pipefail
cd "$(dirname "$0")/.."

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT

cmake -S . -B "$scratch/plain" -DCMAKE_BUILD_TYPE=Release >"$scratch/plain.log" 2>&1 ||
    { cat "$scratch/plain.log"; echo "the plain configure failed" >&2; exit 1; }
echo "plain configure: passed"

if cmake -S . -B "$scratch/tests" -DCMAKE_BUILD_TYPE=Release -DKW_BUILD_TESTS=ON -DKW_BUILD_BENCHMARKS=ON \
    >"$scratch/tests.log" 2>&1; then
    echo "a configure with the tests passed without their packages" >&2
    exit 1
fi
status=0
errors=$(grep -c '^CMake Error' "$scratch/tests.log" || true)
[ "$errors" = 1 ] || { echo "expected one CMake error, got $errors" >&2; status=1; }
for package in libgtest-dev libvterm-dev libgmp-dev libmpfr-dev libbenchmark-dev; do
    grep -q "apt-get install.*\b$package\b" "$scratch/tests.log" ||
        { echo "the message does not name $package" >&2; status=1; }
done
sed -n '/^CMake Error/,/^-- Configuring incomplete/p' "$scratch/tests.log"
[ "$status" = 0 ] && echo "configure with tests, without their packages: one message naming them"
exit "$status"
