#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares two builds of the program byte for byte on a fixed set of runs:
# the subcommands' outputs (points and both tables, text and CSV, CR LF,
# batches with faults and pass-through columns, refusals and faults, each
# with its standard error and exit status), and full-screen runs in a
# terminal of 80x25 (tmux): the screens after each step of the three modes
# and the error screen, and the hardcopy bytes that a table sends to a file.
#
#   scripts/compare-outputs.sh BEFORE AFTER
#
# BEFORE and AFTER are commands that run the program (a path, or for a cross
# build "qemu-aarch64-static -L /usr/aarch64-linux-gnu path"). Prints one
# line per difference and a summary; exit status 1 when anything differs, 2
# when a run could not be made.
set -uo pipefail
before=${1:?usage: $0 BEFORE AFTER}
after=${2:?usage: $0 BEFORE AFTER}
command -v tmux >/dev/null || { echo "compare-outputs: tmux is missing" >&2; exit 2; }
work=$(mktemp -d)
socket="$work/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null; [ -n "${KW_COMPARE_KEEP:-}" ] && echo "kept: $work" || rm -rf "$work"' EXIT

differences=0
compared=0
same_or_say() {
    compared=$((compared + 1))
    if ! cmp -s "$1" "$2"; then
        differences=$((differences + 1))
        echo "DIFFERS: $3"
        diff <(od -c "$1") <(od -c "$2") | head -20
    fi
}

# One subcommand run of each build: standard output, standard error and the
# status, each compared.
n=0
subcommand() {  # stdin-text args...
    local input=$1
    shift
    n=$((n + 1))
    local side program
    for side in before after; do
        program=$before
        [ "$side" = after ] && program=$after
        printf '%b' "$input" | $program "$@" >"$work/$side.out" 2>"$work/$side.err"
        echo $? >"$work/$side.status"
    done
    for part in out err status; do same_or_say "$work/before.$part" "$work/after.$part" "$* ($part)"; done
}

point=(point --wavelength 0.0006328 --efl 100 --distance 1000 --radius 0.5)
distance=(distance-table --wavelength 0.0006328 --efl 100 --radius 0.5 --from 100 --to 200 --step 25)
efl=(efl-table --wavelength 0.0006328 --distance 1000 --radius 0.5 --from 50 --to 150 --step 25)
for format in text csv; do
    subcommand '' "${point[@]}" --format "$format"
    subcommand '' "${distance[@]}" --format "$format"
    subcommand '' "${efl[@]}" --format "$format"
    subcommand '' point --wavelength 0.0006328 --efl -100 --distance 1D3 --radius -.5 --format "$format"
    subcommand '' point --wavelength 1e-6 --efl 1 --distance -1e-19 --radius 1 --format "$format"
    subcommand '' distance-table --wavelength 0.0006328 --efl 100 --radius 0.5 --from 1 --to 2000 --step 7 --format "$format"
    subcommand '' efl-table --wavelength 0.0106 --distance 2000 --radius 5 --from -300 --to 300 --step 12.5 --format "$format"
    subcommand '' distance-table --wavelength 1e-6 --efl 1 --radius 1 --from -1e-19 --to -1e-19 --step 1 --format "$format"
    subcommand '' efl-table --wavelength 1 --distance 1 --radius 1 --from 3e38 --to 3e38 --step 8e37 --format "$format"
    subcommand '' distance-table --wavelength 0.0006328 --efl 100 --radius 0.5 --from 1 --to 3e38 --step 1e38 --format "$format"
    subcommand '' distance-table --wavelength 0.0006328 --efl 100 --radius 0.5 --from 1 --to 1 --step 1e-9 --format "$format"
    subcommand '' point --wavelength 0.0006328 --efl 0 --distance 1000 --radius 0.5 --format "$format"
    subcommand '' point --wavelength 1e39 --efl 100 --distance 1000 --radius 0.5 --format "$format"
    subcommand '' point --wavelength 0 --efl 100 --distance 1000 --radius 0.5 --format "$format"
    subcommand '' point --wavelength 0.0006328 --efl 100 --distance 1000 --radius 1e-30 --format "$format"
    subcommand 'id,wavelength,efl,distance,radius\nA,0.0006328,100,1000,0.5\nB,0.0006328,0,1000,0.5\nC,1,1,1,4e38\nD,1e39,1,1,1\nE,0.0106,50,2000,5\n' point --input - --format "$format"
    subcommand 'radius,note,distance,wavelength,efl\r\n0.5,"a, ""b""",1000,0.0006328,100\r\n1e-30,x,1000,0.0006328,100\r\n' point --input - --format "$format"
    subcommand 'id,wavelength,efl,radius,from,to,step\nt0,0.0006328,100,0.5,100,200,25\nt1,0.0006328,0,0.5,10,20,5\nt2,0.0006328,100,0.5,1,3e38,1e38\nt3,0.0106,50,5,10,40,10\n' distance-table --input - --format "$format"
    subcommand 'wavelength,distance,radius,from,to,step,id\n0.0006328,1000,0.5,50,150,25,a\n1,1,1,3e38,3e38,8e37,b\n0.0006328,100,0.5,90,110,10,c\n' efl-table --input - --format "$format"
    subcommand 'wavelength,efl,distance,radius\n0.0006328,100,1000,0.5\n1,1,0,1\n0.0006328,100,1000,0.5\n' point --input - --format "$format"
    subcommand 'wavelength,efl,distance\n1,1,1\n' point --input - --format "$format"
    subcommand 'wavelength,efl,distance,radius\n1,1,1\n' point --input - --format "$format"
    subcommand 'wavelength,efl,distance,radius,efl\n1,1,1,1,1\n' point --input - --format "$format"
    subcommand 'wavelength,efl,distance,radius\n"1,1,1,1\n' point --input - --format "$format"
    subcommand '' point --input "$work/none.csv" --format "$format"
    subcommand '' "${point[@]}" --m2 1.3 --format "$format"
    subcommand '' "${distance[@]}" --m2 2 --format "$format"
    subcommand '' caustic --wavelength 0.0006328 --efl 100 --distance 1000 --radius 0.5 --from 90 --to 110 --step 2.5 --format "$format"
    subcommand '' caustic --wavelength 0.0006328 --efl 100 --distance 1000 --radius 0.5 --from 10 --to 0 --step 1 --format "$format"
    subcommand 'id,wavelength,efl,distance,radius,m2\nA,0.0006328,100,1000,0.5,1.5\nB,0.0006328,0,1000,0.5,1\nC,1,1,1,1,0.5\n' point --input - --format "$format"
done
subcommand '' "${point[@]}" --format csv --crlf
subcommand '' "${distance[@]}" --format csv --crlf
subcommand 'id,wavelength,efl,distance,radius\r\nA,0.0006328,100,1000,0.5\r\nB,0.0006328,0,1000,0.5\r\n' point --input - --format csv --crlf
subcommand '' "${point[@]}" --crlf
subcommand '' point --wavelength 0.0006328 --efl 100 --distance --radius 5
subcommand '' point --wavelength 1,5 --efl 100 --distance 1000 --radius 5
subcommand '' point --wavelength 0.0006328 --efl 100 --distance 0 --radius 5
subcommand '' point --wavelength 0.0006328 --efl 100 --distance 1000
subcommand '' point --wavelength 0.0006328 --wavelength 1 --efl 100 --distance 1000 --radius 5
subcommand '' point --colour blue
subcommand '' point extra
subcommand '' "${point[@]}" --format xml
subcommand '' "${point[@]}" --input x.csv
subcommand '' distance-table --wavelength 1 --efl 1 --radius 1 --from 1 --to 2 --step 0
subcommand '' efl-table --wavelength 1 --distance 1 --radius 1 --from 0 --to 2 --step 1
subcommand '' caustic --wavelength 1
subcommand '' point --help
subcommand '' distance-table -h
subcommand '' efl-table --help
subcommand '' --help
subcommand '' --version
subcommand '' --bogus

# Full-screen runs: keys typed one reply at a time, each screen captured once
# the reply's echo is in and the screen stands still.
screens=0
fullscreen() {  # name keys...  (each key argument is typed, then the screen captured)
    local name=$1
    shift
    local side program
    for side in before after; do
        program=$before
        [ "$side" = after ] && program=$after
        local hardcopy="$work/$side.$name.hardcopy"
        : >"$hardcopy"
        tmux -S "$socket" -f /dev/null new-session -d -s "$side-$name" -x 80 -y 25 \
            "env TERM=xterm-256color LANG=C.UTF-8 KESTRELWAVE_PRINTER='$hardcopy' $program; sleep 30" || exit 2
        local step=0 key
        for key in "$@"; do
            wait_still "$side-$name"
            tmux -S "$socket" capture-pane -p -t "$side-$name" >"$work/$side.$name.$step.screen"
            step=$((step + 1))
            tmux -S "$socket" send-keys -t "$side-$name" -l -- "$key"
            tmux -S "$socket" send-keys -t "$side-$name" Enter
        done
        wait_still "$side-$name"
        tmux -S "$socket" capture-pane -p -t "$side-$name" >"$work/$side.$name.$step.screen"
        tmux -S "$socket" kill-session -t "$side-$name"
    done
    local file
    for file in "$work"/before."$name".*.screen; do
        screens=$((screens + 1))
        same_or_say "$file" "${file/before./after.}" "screen $name ${file##*/$name.}"
    done
    same_or_say "$work/before.$name.hardcopy" "$work/after.$name.hardcopy" "hardcopy $name"
}

# The screen has not changed for half a second (the program draws in
# milliseconds; the wait is only for it to be done), at most 30 s.
wait_still() {
    local last="" now tries=0
    while [ $tries -lt 300 ]; do
        now=$(tmux -S "$socket" capture-pane -p -t "$1")
        if [ -n "$last" ] && [ "$now" = "$last" ]; then return; fi
        last=$now
        tries=$((tries + 1))
        sleep 0.5
    done
}

fullscreen point "" "" 1 .0006328 100 1000 .5 "" 4
fullscreen distance "" "" 2 .0006328 100 .5 100 200 25 y "" 4
fullscreen efl "" "" 3 .0006328 1000 .5 50 150 25 y "" 4
fullscreen pages "" "" 2 .0006328 100 .5 1 40 1 y "" "" "" 4
fullscreen fault "" "" 1 .0006328 0 1000 .5 "" 4
fullscreen zero "" "" 1 abc 100 0 1000 .5 "" 4
fullscreen tablefault "" "" 3 1 1 1 3e38 3e38 8e37 n "" 4

echo "compare-outputs: $compared compared ($n subcommand runs, $screens screens), $differences differ"
[ "$differences" -eq 0 ]
