#!/usr/bin/env bash
# Builds the calculator and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake --preset release -DKW_BUILD_TESTS=OFF -DKW_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build --preset release -j"$(nproc)" --target kestrelwave
exec build/release/kestrelwave
