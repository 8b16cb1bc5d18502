#!/bin/sh
# SPDX-License-Identifier: MIT
# A private CUPS scheduler for the printer tests.
#
#   cups-test-server.sh start [OWNER_PID]
#       Starts cupsd with its own configuration, spool and log directories in
#       a fresh temporary directory, listening only on a UNIX socket there
#       (a system scheduler, if any, is left alone). Installs the tests'
#       capture backend and adds the queues
#           capture      raw queue, each job's bytes end up in KW_CUPS_CAPTURE
#                        and its options (the backend's argument) beside
#                        them, in KW_CUPS_CAPTURE.options
#           opposite     raw queue like capture, whose defaults are the
#                        opposite of every layout option a hardcopy sets
#           stopped      raw queue, disabled (printer-state 5)
#           rejecting    raw queue, not accepting jobs
#           media-empty  raw queue whose device has reported media-empty
#           media-empty-error   the same reason with the "-error" suffix
#           media-report raw queue whose device reported media-empty-report
#                        (information only) and prints
#           pdf-a4, pdf-letter  a PDF printer's driver (the generic PDF PPD
#                        of cups-filters), A4 and US Letter paper
#           ps-a4, ps-letter    the generic PostScript driver, A4 and Letter
#       The page-printer queues run the system's real filters; their device
#       file under KW_CUPS_DIR/out is named after the queue.
#       Makes "capture" the server's default destination. Prints, one a
#       line, the settings the tests need:
#           CUPS_SERVER=<socket>  KW_CUPS_DIR=<dir>  KW_CUPS_CAPTURE=<file>
#           KW_CUPS_MEDIA_EMPTY=yes|no  (all three media queues have reported)
#           KW_CUPS_PAGE_QUEUES=yes|no  (the four page-printer queues exist)
#       With OWNER_PID, the server is stopped and removed as soon as that
#       process is gone, so a crashed test run leaves nothing behind.
#       Exit status 77 when no server can be started here (not root, cupsd
#       missing), 1 on any other failure.
#
#   cups-test-server.sh stop DIR
#       Stops the scheduler started for DIR and removes DIR.
#
#   cups-test-server.sh fixture-setup FILE
#       The setup of a test run's one shared scheduler: starts it as "start"
#       does, owned by the process that called this one (the test driver,
#       whose setup step exits at once), and writes the settings to FILE,
#       where the tests read them. Where no server can be started here, FILE
#       holds KW_CUPS_WHY_NOT=<reason> instead and the exit status is 77.
#
#   cups-test-server.sh fixture-cleanup FILE
#       Stops the scheduler FILE names and removes FILE.
#
# Needs root: cupsd drops privileges for its children and runs root-owned
# backends as root.

set -u

here=$(cd "$(dirname "$0")" && pwd)
backendSource="$here/../tests/platform/cups-capture-backend"
cupsd=${CUPSD:-/usr/sbin/cupsd}

fail() {
    echo "cups-test-server: $*" >&2
    exit 1
}

skip() {
    echo "cups-test-server: $*" >&2
    exit 77
}

stopServer() {
    dir=$1
    [ -d "$dir" ] || return 0
    if [ "${2:-}" != from-watchdog ] && [ -f "$dir/watchdog.pid" ]; then
        kill -TERM "$(cat "$dir/watchdog.pid")" 2>/dev/null
    fi
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        if kill -0 "$pid" 2>/dev/null; then
            kill -TERM "$pid" 2>/dev/null
            n=0
            while kill -0 "$pid" 2>/dev/null && [ $n -lt 50 ]; do
                sleep 0.1
                n=$((n + 1))
            done
            kill -0 "$pid" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
        fi
    fi
    # Only ever remove what "start" made.
    case $dir in
        */kw-cups.*) [ -f "$dir/.kw-cups-test-server" ] && rm -rf -- "$dir" ;;
    esac
    return 0
}

# Runs a CUPS client command against the private server only.
client() {
    CUPS_SERVER="$socket" "$@"
}

waitFor() {
    # waitFor TRIES COMMAND...: retries every 0.1 s (the callers allow a minute:
    # a safety net for a loaded machine, far above the usual fraction of a second)
    tries=$1
    shift
    while [ "$tries" -gt 0 ]; do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
        tries=$((tries - 1))
    done
    return 1
}

schedulerRunning() {
    client lpstat -r 2>/dev/null | grep -q 'is running'
}

# reasonReported QUEUE REASON
reasonReported() {
    client lpstat -l -p "$1" 2>/dev/null | grep -q "Alerts:.* $2\( \|\$\)"
}

start() {
    owner=${1:-}
    [ "$(id -u)" = 0 ] || skip "needs root to run a private cupsd"
    [ -x "$cupsd" ] || skip "$cupsd not found (Debian package cups-daemon)"
    command -v lpadmin >/dev/null 2>&1 || skip "lpadmin not found (Debian package cups-client)"
    [ -r "$backendSource" ] || fail "capture backend $backendSource missing"

    dir=$(mktemp -d "${TMPDIR:-/tmp}/kw-cups.XXXXXXXX") || fail "mktemp failed"
    # Filters run as the unprivileged user lp and must reach ServerBin and
    # the spool below this directory.
    chmod 0711 "$dir" || fail "chmod failed"
    touch "$dir/.kw-cups-test-server"
    socket="$dir/cups.sock"
    mkdir -p "$dir/etc/ppd" "$dir/etc/ssl" "$dir/bin/backend" "$dir/spool/tmp" \
        "$dir/state" "$dir/cache" "$dir/log" "$dir/out" || fail "mkdir failed"

    # ServerBin: the system's filters and helpers, but only our backend.
    for sub in cgi-bin daemon driver filter monitor notifier; do
        [ -e "/usr/lib/cups/$sub" ] && ln -s "/usr/lib/cups/$sub" "$dir/bin/$sub"
    done
    # Mode 0700: cupsd runs it as root, so it may write into $dir/out.
    install -m 0700 "$backendSource" "$dir/bin/backend/kwcapture" || fail "backend install failed"

    cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
ServerBin $dir/bin
DataDir /usr/share/cups
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/tmp
ServerKeychain $dir/etc/ssl
CreateSelfSignedCerts no
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
SystemGroup root
PeerCred on
EOF
    cat >"$dir/etc/cupsd.conf" <<EOF
Listen $socket
LogLevel debug
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType None
ErrorPolicy stop-printer
PreserveJobFiles No
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF

    "$cupsd" -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
        </dev/null >"$dir/log/cupsd.out" 2>&1 &
    echo $! >"$dir/cupsd.pid"

    if [ -n "$owner" ]; then
        # Watchdog: tidy up after an owner that never calls "stop".
        (
            while kill -0 "$owner" 2>/dev/null; do sleep 0.5; done
            stopServer "$dir" from-watchdog
        ) </dev/null >/dev/null 2>&1 &
        echo $! >"$dir/watchdog.pid"
    fi

    if ! waitFor 600 schedulerRunning; then
        cat "$dir/log/cupsd.out" "$dir/log/error_log" >&2 2>/dev/null
        stopServer "$dir"
        fail "the private cupsd did not come up"
    fi

    out="$dir/out"
    client lpadmin -p capture -E -v "kwcapture:$out/capture" >/dev/null 2>&1 &&
        client lpadmin -p opposite -E -v "kwcapture:$out/opposite" -o cpi-default=10 -o lpi-default=8 \
            -o page-left-default=72 -o page-right-default=72 -o page-top-default=72 \
            -o page-bottom-default=72 -o prettyprint-default=true -o number-up-default=2 \
            -o job-sheets-default=standard,standard >/dev/null 2>&1 &&
        client lpadmin -p stopped -E -v "kwcapture:$out/stopped" >/dev/null 2>&1 &&
        client cupsdisable stopped &&
        client lpadmin -p rejecting -E -v "kwcapture:$out/rejecting" >/dev/null 2>&1 &&
        client cupsreject rejecting &&
        client lpadmin -p media-empty -E -v "kwcapture:$out/media-empty?media-empty" >/dev/null 2>&1 &&
        client lpadmin -p media-empty-error -E -v "kwcapture:$out/media-empty-error?media-empty-error" \
            >/dev/null 2>&1 &&
        client lpadmin -p media-report -E -v "kwcapture:$out/media-report?media-empty-report" >/dev/null 2>&1 &&
        client lpadmin -d capture ||
        {
            cat "$dir/log/error_log" >&2 2>/dev/null
            stopServer "$dir"
            fail "adding the test queues failed"
        }

    # Page printers with real drivers: the PDF printer's PPD and the generic
    # PostScript one, each on both paper sizes.
    pageQueues=yes
    pdfPpd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
    for size in A4 Letter; do
        lower=$(echo "$size" | tr 'A-Z' 'a-z')
        { [ -r "$pdfPpd" ] &&
            client lpadmin -p "pdf-$lower" -E -v "kwcapture:$out/pdf-$lower" -P "$pdfPpd" \
                -o "PageSize=$size" >/dev/null 2>&1 &&
            client lpadmin -p "ps-$lower" -E -v "kwcapture:$out/ps-$lower" -m drv:///sample.drv/generic.ppd \
                -o "PageSize=$size" >/dev/null 2>&1; } || pageQueues=no
    done

    # A media reason appears once the device has been tried: one job through
    # each queue, which the backend refuses (or, for the report, prints);
    # then the jobs go.
    mediaEmpty=yes
    for queue in media-empty media-empty-error media-report; do
        echo "paper?" | client lp -d "$queue" -t media-probe >/dev/null 2>&1 || mediaEmpty=no
    done
    waitFor 600 reasonReported media-empty media-empty || mediaEmpty=no
    waitFor 600 reasonReported media-empty-error media-empty-error || mediaEmpty=no
    waitFor 600 reasonReported media-report media-empty-report || mediaEmpty=no
    client cancel -a media-empty >/dev/null 2>&1
    client cancel -a media-empty-error >/dev/null 2>&1

    echo "CUPS_SERVER=$socket"
    echo "KW_CUPS_DIR=$dir"
    echo "KW_CUPS_CAPTURE=$out/capture"
    echo "KW_CUPS_MEDIA_EMPTY=$mediaEmpty"
    echo "KW_CUPS_PAGE_QUEUES=$pageQueues"
}

# The value of NAME in a settings file; "" when absent.
setting() {
    sed -n "s/^$2=//p" "$1" 2>/dev/null | head -n 1
}

setupFixture() {
    file=$1
    # A run that was killed before its cleanup left its settings behind (its
    # server went with it): start afresh.
    [ -f "$file" ] && stopServer "$(setting "$file" KW_CUPS_DIR)"
    rm -f -- "$file" "$file.part" "$file.why"
    # $PPID is the caller's even in the subshell.
    (start "$PPID") >"$file.part" 2>"$file.why"
    status=$?
    case $status in
        0)
            mv -f -- "$file.part" "$file" || fail "cannot write $file"
            rm -f -- "$file.why"
            cat "$file"
            ;;
        77)
            echo "KW_CUPS_WHY_NOT=$(tr '\n' ' ' <"$file.why")" >"$file"
            cat "$file.why" >&2
            rm -f -- "$file.part" "$file.why"
            exit 77
            ;;
        *)
            cat "$file.why" >&2
            rm -f -- "$file.part" "$file.why"
            exit 1
            ;;
    esac
}

cleanupFixture() {
    file=$1
    [ -f "$file" ] || return 0
    stopServer "$(setting "$file" KW_CUPS_DIR)"
    rm -f -- "$file"
}

case ${1:-} in
    fixture-setup | fixture-cleanup)
        [ $# -eq 2 ] || fail "usage: $0 $1 FILE"
        if [ "$1" = fixture-setup ]; then setupFixture "$2"; else cleanupFixture "$2"; fi
        ;;
    start)
        shift
        start "$@"
        ;;
    stop)
        [ $# -eq 2 ] || fail "usage: $0 stop DIR"
        stopServer "$2"
        ;;
    *)
        echo "usage: $0 start [OWNER_PID] | stop DIR | fixture-setup FILE | fixture-cleanup FILE" >&2
        exit 2
        ;;
esac
