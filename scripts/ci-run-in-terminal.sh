#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CI's check of the README's first command: starts scripts/run.sh in an 80x25
# tmux window, as a user would in a terminal, and goes through the title
# pages to the menu and option 4. The run must end with status 0. Each wait is
# for a text on the screen; the time-outs are only there so a hang fails.
#   scripts/ci-run-in-terminal.sh      (needs tmux)
set -euo pipefail
cd "$(dirname "$0")/.."

status_file=$(mktemp)
config=$(mktemp)
# Its own server; the build's output stays in the window's history, shown at
# the end.
printf 'set -g history-limit 100000\nset -g remain-on-exit on\n' >"$config"
tmux() { command tmux -L "kw-run-$$" -f "$config" "$@"; }
session=run
trap 'tmux kill-server 2>/dev/null || true; rm -f "$status_file" "$config"' EXIT

tmux new-session -d -s "$session" -x 80 -y 25 "scripts/run.sh; echo \$? >$status_file"

screen() { tmux capture-pane -p -t "$session" 2>/dev/null || true; }

# wait_for TEXT SECONDS: until TEXT is on the screen, or the run ended.
wait_for() {
    local deadline=$((SECONDS + $2))
    while [ $SECONDS -lt $deadline ]; do
        if screen | grep -qF -- "$1"; then
            echo "seen: $1"
            return 0
        fi
        if [ -s "$status_file" ]; then
            break
        fi
        sleep 0.2
    done
    echo "ci-run-in-terminal: '$1' did not show; the screen:" >&2
    screen >&2
    return 1
}

# run.sh installs the build packages and builds first: a far safety net.
wait_for "Press <ENTER> to continue" 3600
screen | sed 's/[[:space:]]*$//' | grep -v '^$'
tmux send-keys -t "$session" Enter
wait_for "Press <ENTER> to begin program" 60
tmux send-keys -t "$session" Enter
wait_for "Enter Number of Option you Require" 60
screen | sed 's/[[:space:]]*$//' | grep -v '^$'
tmux send-keys -t "$session" 4 Enter
deadline=$((SECONDS + 60))
while [ ! -s "$status_file" ] && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
status=$(cat "$status_file")
echo "-- the terminal afterwards (run.sh's installs and build, then the program's end):"
tmux capture-pane -p -S - -E - -t "$session" | sed 's/[[:space:]]*$//' | grep -v '^$' || true
echo "scripts/run.sh ended from the menu with status ${status:-(none: still running)}"
[ "$status" = 0 ]
