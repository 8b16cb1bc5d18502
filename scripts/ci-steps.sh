#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI's steps inside the fresh root that scripts/ci-fresh-root.sh made, in
# order, as a new user takes them; the first that fails ends CI, except that
# test.sh runs all its stages:
#   run       scripts/run.sh in a terminal (tmux, installed for CI itself):
#             the title pages, the menu, option 4
#   plain     a plain configure with only the build packages run.sh installed
#   fuzz      scripts/run-fuzzers.sh, each target for KW_FUZZ_SECONDS (20)
#   test      scripts/test.sh: every stage on a machine of 8 cores or more;
#             on a smaller one the stages of every run and a share of the
#             others (see below)
# Closes with the time of each step, what the machine gained, and test.sh's
# summary.
set -uo pipefail
cd "$(dirname "$0")/.."
# No step stops at a pager, whoever started the steps and from where.
export GIT_PAGER=cat PAGER=cat MANPAGER=cat SYSTEMD_PAGER=cat

installed() { dpkg-query -W -f='${Status}\n' | grep -c ' installed$'; }
foreign() { dpkg --print-foreign-architectures | tr '\n' ' '; }
base_packages=$(installed)
# The builds for other architectures take their libraries from sysroots of
# their own: the root's dpkg must end with the architectures it began with.
base_foreign=$(foreign)
times=("$(printf '%-8s %5d s' root "${KW_CI_ROOT_SECONDS:-0}")")
started=$SECONDS
begin() {
    echo "== ci: $2"
    step=$1
    started=$SECONDS
}
finish() {
    times+=("$(printf '%-8s %5d s' "$step" $((SECONDS - started)))")
}
failed() {
    echo "== ci: step $step FAILED"
    exit 1
}

begin run "scripts/run.sh in a terminal"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=900 update -q >/dev/null &&
    apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends tmux >/dev/null || failed
scripts/ci-run-in-terminal.sh || failed
finish

begin plain "plain configure with the build packages only"
scripts/ci-plain-configure.sh || failed
finish

begin fuzz "scripts/run-fuzzers.sh ${KW_FUZZ_SECONDS:-20}"
scripts/run-fuzzers.sh "${KW_FUZZ_SECONDS:-20}" || failed
finish

# Every stage in one run takes about 36 minutes on 15 cores; on 2 it took
# 117 minutes, the limit being 90. A machine of fewer cores deals the
# longer stages out over consecutive runs, in turn by the commit's place in
# the history, so that CI ends within the hour on 2 cores: on 4 to 7 cores
# half of them a run, on 2 or 3 a fifth (two stages), on 1 a tenth.
# KW_CI_ALL_STAGES=1 takes every stage whatever the machine.
cores=$(nproc)
if [ -n "${KW_CI_ALL_STAGES:-}" ] || [ "$cores" -ge 8 ]; then
    shares=1
elif [ "$cores" -ge 4 ]; then
    shares=2
elif [ "$cores" -ge 2 ]; then
    shares=5
else
    shares=10
fi
test_args=()
if [ "$shares" -gt 1 ]; then
    test_args=(--share "$(($(git rev-list --count HEAD) % shares + 1))/$shares")
fi
begin test "scripts/test.sh ${test_args[*]}"
log=$(mktemp)
scripts/test.sh "${test_args[@]}" | tee "$log"
status=${PIPESTATUS[0]}
finish

end_foreign=$(foreign)
echo "== ci: what the machine gained: $(($(installed) - base_packages)) packages (it had $base_packages)," \
    "foreign architectures: [$base_foreign] before, [$end_foreign] after"
if [ "$end_foreign" != "$base_foreign" ]; then
    echo "== ci: the steps changed dpkg's foreign architectures"
    status=1
fi
echo "== ci: disk used: the whole root $(du -sh --one-file-system / | cut -f1)," \
    "the build trees $(du -csh build build-fuzz | tail -1 | cut -f1)"
echo "== ci: steps ($(nproc) cores, ${KW_JOBS:-$(nproc)} jobs)"
printf '%s\n' "${times[@]}"
sed -n '/^== summary/,$p' "$log"
rm -f "$log"
exit "$status"
