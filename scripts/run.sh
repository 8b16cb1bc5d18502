#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the calculator and starts it in this terminal. Needs only the build
# packages: the tree is the plain Release build with default options, which
# builds no tests or benchmarks (build/run, apart from the presets' trees).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/run -j"${KW_JOBS:-$(nproc)}" --target kestrelwave
exec build/run/kestrelwave
