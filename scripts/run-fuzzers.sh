#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the libFuzzer targets (number texts, reply reader, reply items, key decoder) with clang into build-fuzz
# and runs each one for a bounded time.
#   scripts/run-fuzzers.sh [seconds per target, default 30] [target ...]
# New inputs go to build-fuzz/corpus/<target>/ (seeded from
# tests/fuzz/corpus/<target>/); a crashing input is written to
# build-fuzz/artifacts/<target>/ and the script exits non-zero.
# KW_JOBS=N: build jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh fuzz

seconds="${1:-30}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(parse_number_fuzzer format_field_fuzzer free_format_fuzzer line_reader_fuzzer prompted_item_fuzzer
  key_decoder_fuzzer)

cmake -S tests/fuzz -B build-fuzz -DKW_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"${KW_JOBS:-$(nproc)}" --target "${targets[@]}"

failed=0
for target in "${targets[@]}"; do
  corpus="build-fuzz/corpus/$target"
  artifacts="build-fuzz/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  echo "== $target for ${seconds}s"
  if ! "build-fuzz/$target" "$corpus" "tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" \
      2>"build-fuzz/$target.log"; then
    echo "$target FAILED; input and log: $artifacts/, build-fuzz/$target.log"
    grep -m5 -E "PROPERTY FAILED|ERROR|runtime error" "build-fuzz/$target.log" || true
    failed=1
  else
    grep -E "^stat::(number_of_executed_units|new_units_added|peak_rss_mb)" "build-fuzz/$target.log" || true
    grep -m1 -E "^Done [0-9]+ runs" "build-fuzz/$target.log" || true
  fi
done
exit "$failed"
