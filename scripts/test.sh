#!/usr/bin/env bash
# Builds and runs every test: the optimised build, then the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
jobs=$(nproc)

for preset in release sanitize; do
  echo "== $preset build"
  cmake --preset "$preset" -DKW_BUILD_TESTS=ON >/dev/null
  cmake --build --preset "$preset" -j"$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j"$jobs"
done
