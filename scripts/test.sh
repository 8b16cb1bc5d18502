#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test, each configuration built once, in stages:
#   plain     the plain Release build a user makes, default options (GCC, -O3,
#             the program only, as scripts/run.sh builds it): it must configure
#             and build without a warning; then the same tree with its tests
#   release   GCC, -O2 -g, warnings as errors: every test, the slow checks too
#   clang     clang, -O2 -g, warnings as errors: the tests less the slow checks
#   sanitize  GCC with ASan + UBSan and _GLIBCXX_ASSERTIONS: the tests less the
#             slow checks
#   package   the Debian source package as Debian builds it: dpkg-buildpackage
#             (source and binary, the tests on), lintian on the .dsc, the
#             .changes and the .deb, the package test (hardening, files, a
#             run): scripts/test-package.sh
#   reproducible
#             reprotest: the package built twice, with other paths, umask,
#             locale, time zone and clock, gives the same .deb:
#             scripts/test-reproducible.sh
#   arm64 armel armhf i386 mips64el mipsel ppc64el s390x
#             a cross build of everything for that Debian architecture
#             (Debian's cross compiler, a sysroot of its packages, the
#             package's flags), its tests under qemu-user (every test on s390x
#             and armel, the unit and behaviour tests elsewhere) and the
#             package test's digits: scripts/test-cross.sh ARCH. amd64 is the
#             machine's own: the stages above.
# The slow checks (CTest label "slow": so far the valgrind run) run once, in
# the release stage. The sampled exhaustive number check takes a tenth of a
# second or so (a few seconds under the sanitizers), so every stage runs it:
# compilers and targets differ exactly there.
#
#   scripts/test.sh [stage ...]   only the named stages, in the order given
#   scripts/test.sh --share K/N   the stages every run takes (plain, release,
#                                 clang, sanitize) and share K of N of the
#                                 others (package, reproducible and the eight
#                                 other architectures, dealt out in turn):
#                                 N runs with K from 1 to N take them all
#   KW_JOBS=N                     build and test jobs (default: nproc)
#
# Every stage runs even when one fails; a summary of all of them closes the
# output, and the exit status is 1 when any failed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test || exit 1
jobs=${KW_JOBS:-$(nproc)}

# ctest in every stage; a tree without tests is a failure, not a pass.
ctest_options=(--output-on-failure --no-tests=error --timeout 900 -j"$jobs")

# The developer presets build tests and benchmarks; a tree configured before
# they did keeps its cache, so each stage asks for them again.
everything=(-DKW_BUILD_TESTS=ON -DKW_BUILD_BENCHMARKS=ON)

# The build must not fail on a warning; here, as everywhere in CI, a warning
# still fails the stage afterwards. A fresh tree (CI's) shows every warning,
# a tree built before only those of what it rebuilds.
stage_plain() {
    # -U: a tree this stage configured before keeps its tests turned on.
    cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=Release -UKW_BUILD_TESTS >/dev/null &&
        cmake --build build/plain -j"$jobs" 2>&1 | tee build/plain/build.log &&
        if grep -q 'warning:' build/plain/build.log; then
            echo "the plain build warns:" >&2
            grep -A3 'warning:' build/plain/build.log >&2
            false
        fi &&
        check_plain_install build/plain &&
        cmake -S . -B build/plain -DKW_BUILD_TESTS=ON >/dev/null &&
        cmake --build build/plain -j"$jobs" &&
        ctest --test-dir build/plain -LE slow "${ctest_options[@]}"
}

stage_release() {
    cmake --preset release "${everything[@]}" >/dev/null &&
        cmake --build --preset release -j"$jobs" &&
        ctest --preset release "${ctest_options[@]}"
}

stage_clang() {
    cmake --preset clang "${everything[@]}" >/dev/null &&
        cmake --build --preset clang -j"$jobs" &&
        ctest --preset clang -LE slow "${ctest_options[@]}"
}

stage_sanitize() {
    cmake --preset sanitize -DKW_BUILD_TESTS=ON >/dev/null &&
        cmake --build --preset sanitize -j"$jobs" &&
        ctest --preset sanitize -LE slow "${ctest_options[@]}"
}

stage_package() {
    KW_JOBS=$jobs scripts/test-package.sh
}

stage_reproducible() {
    KW_JOBS=$jobs scripts/test-reproducible.sh
}

stage_arm64() {
    KW_JOBS=$jobs scripts/test-cross.sh arm64
}

stage_armel() {
    KW_JOBS=$jobs scripts/test-cross.sh armel
}

stage_armhf() {
    KW_JOBS=$jobs scripts/test-cross.sh armhf
}

stage_i386() {
    KW_JOBS=$jobs scripts/test-cross.sh i386
}

stage_mips64el() {
    KW_JOBS=$jobs scripts/test-cross.sh mips64el
}

stage_mipsel() {
    KW_JOBS=$jobs scripts/test-cross.sh mipsel
}

stage_ppc64el() {
    KW_JOBS=$jobs scripts/test-cross.sh ppc64el
}

stage_s390x() {
    KW_JOBS=$jobs scripts/test-cross.sh s390x
}

cross_stages=(arm64 armel armhf i386 mips64el mipsel ppc64el s390x)

# A plain cmake --install carries the program, its manual page, the README and
# the licence as it is, and none of the package's own files.
check_plain_install() {
    local prefix status=0 file
    prefix=$(mktemp -d "${TMPDIR:-/tmp}/kw-install.XXXXXXXX") || return 1
    cmake --install "$1" --prefix "$prefix" >/dev/null || status=1
    for file in bin/kestrelwave share/man/man1/kestrelwave.1.gz share/doc/kestrelwave/README.md \
        share/doc/kestrelwave/LICENSE; do
        [ -f "$prefix/$file" ] || { echo "cmake --install: $file missing" >&2; status=1; }
    done
    for file in share/doc/kestrelwave/copyright share/doc/kestrelwave/changelog.gz; do
        [ ! -e "$prefix/$file" ] || { echo "cmake --install: $file is only for the package" >&2; status=1; }
    done
    rm -rf -- "$prefix"
    [ "$status" = 0 ] && echo "cmake --install: the expected files"
    return "$status"
}

# Every stage, in the order a full run takes them. A new stage is a function
# stage_NAME above and its NAME here: in every_run, or among the stages
# that a shared run deals out.
every_run=(plain release clang sanitize)
# Dealt out in turn in this order: the five longest on 2 cores from the
# longest down, then the five shortest from the shortest up, so that of five
# shares each pairs a long stage with a short one (measured on 2 cores:
# armel 962 s, armhf 717, mipsel 582, s390x 550, i386 507; reproducible 252,
# package 351, ppc64el 371, mips64el 389, arm64 391).
dealt_out=(armel armhf mipsel s390x i386 reproducible package ppc64el mips64el arm64)
all_stages=(plain release clang sanitize package reproducible "${cross_stages[@]}")
# A stage left out of both lists would never run in a shared run.
if [ "$(printf '%s\n' "${every_run[@]}" "${dealt_out[@]}" | sort)" != "$(printf '%s\n' "${all_stages[@]}" | sort)" ]; then
    echo "test.sh: every_run and dealt_out must hold each stage once" >&2
    exit 2
fi

if [ "${1:-}" = --share ]; then
    if ! [[ "${2:-}" =~ ^([0-9]+)/([0-9]+)$ ]] || [ "${BASH_REMATCH[1]}" -lt 1 ] ||
        [ "${BASH_REMATCH[1]}" -gt "${BASH_REMATCH[2]}" ] || [ $# -ne 2 ]; then
        echo "usage: scripts/test.sh --share K/N, K from 1 to N" >&2
        exit 2
    fi
    share=${BASH_REMATCH[1]} shares=${BASH_REMATCH[2]}
    stages=("${every_run[@]}")
    left=()
    for i in "${!dealt_out[@]}"; do
        if [ $((i % shares + 1)) -eq "$share" ]; then
            stages+=("${dealt_out[i]}")
        else
            left+=("${dealt_out[i]}")
        fi
    done
    echo "== share $share of $shares: ${stages[*]}; left to the other shares: ${left[*]:-none}"
else
    stages=("$@")
    [ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
fi
for stage in "${stages[@]}"; do
    declare -F "stage_$stage" >/dev/null || {
        echo "unknown stage: $stage (known: ${all_stages[*]})" >&2
        exit 2
    }
done

summary=()
failed=0
for stage in "${stages[@]}"; do
    echo "== $stage"
    start=$SECONDS
    if "stage_$stage"; then
        result=passed
    else
        result=FAILED
        failed=1
    fi
    summary+=("$(printf '%-10s %-7s %5d s' "$stage" "$result" $((SECONDS - start)))")
done

echo "== summary ($jobs jobs)"
printf '%s\n' "${summary[@]}"
exit "$failed"
