#!/usr/bin/env bash
# Builds the calculator and starts it in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
# Only the program is built, but the build directory keeps its default
# options, so a later build of the same preset still has tests and benchmarks.
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target kestrelwave
exec build/release/kestrelwave
