// SPDX-License-Identifier: MIT
#include "platform/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

#include "platform/FaultReportOutput.h"
#include "platform/TerminalUndo.h"

namespace kw {

namespace {

// ---------------------------------------------------------------------------
// Which signals end the run, and how.

// Signals that would end the process without a core: the run ends in the
// main flow, which finishes an open print job, gives the terminal back and
// exits 128 + signal. SIGQUIT is here too: it is the user's quit key, and
// what was printed must not be lost to it. The realtime signals are added at
// run time (their range is only known then).
constexpr int orderlyEndingSignals[] = {
    SIGINT,    SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,
    SIGALRM,   SIGVTALRM, SIGPROF, SIGPIPE, SIGIO,   SIGPWR,
#ifdef SIGSTKFLT  // MIPS has none
    SIGSTKFLT,
#endif
};
// Signals of a crash or a hard limit: the terminal is given back in the
// handler and the process dies of the same signal, core and all.
constexpr int crashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};

// The first ending signal seen; 0 while the run goes on.
volatile sig_atomic_t endingSignal = 0;
// SIGALRM also carries the deadline below, so it is caught even when the
// parent had it ignored; an alarm that is not the deadline is then ignored
// still.
volatile sig_atomic_t alarmIgnored = 0;
volatile sig_atomic_t deadlineArmed = 0;
// Should the main flow not be done within this time of the signal (a
// spooler or device that does not answer), the handler ends the run itself.
constexpr long endingDeadlineNanoseconds = 800'000'000;
timer_t deadlineTimer{};
bool haveDeadlineTimer = false;

int wakeRead = -1;   // the self-pipe: handlers tell the main flow about
int wakeWrite = -1;  // resizes ('W'), resumes ('C') and the end ('E')

void wake(char what) noexcept {
    if (wakeWrite >= 0) {
        const ssize_t ignored = ::write(wakeWrite, &what, 1);
        (void)ignored;  // a full pipe already holds a wake-up
    }
}

// ---------------------------------------------------------------------------
// Signal handlers: only async-signal-safe calls.

extern "C" void onEndingSignal(int signal) {
    const int savedErrno = errno;
    if (signal == SIGALRM && deadlineArmed) {
        // The main flow did not finish in time: give the terminal back and
        // say why the printer failed here, as the main flow would have.
        runUndoList();
        writeFaultReport();
        _exit(128 + endingSignal);
    }
    if (signal == SIGALRM && alarmIgnored) {
        errno = savedErrno;
        return;
    }
    // A second signal while ending changes nothing: the first one is being
    // acted on, and the deadline holds.
    if (endingSignal == 0) {
        endingSignal = signal;
        if (haveDeadlineTimer) {
            itimerspec deadline{};
            deadline.it_value.tv_nsec = endingDeadlineNanoseconds;
            deadlineArmed = 1;
            ::timer_settime(deadlineTimer, 0, &deadline, nullptr);
        }
        wake('E');
    }
    errno = savedErrno;
}

extern "C" void onCrash(int signal) {
    // SA_RESETHAND has put the default action back; restore, say why the
    // printer failed (the main flow will not), then die of the same signal
    // so the crash is reported as one.
    runUndoList();
    writeFaultReport();
    ::raise(signal);
}

extern "C" void onSuspend(int) {
    const int savedErrno = errno;
    runUndoList();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    struct sigaction ours {};
    ::sigaction(SIGTSTP, &standard, &ours);
    sigset_t suspend;
    sigemptyset(&suspend);
    sigaddset(&suspend, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &suspend, nullptr);
    ::raise(SIGTSTP);  // stops here until continued
    ::sigaction(SIGTSTP, &ours, nullptr);
    // Also when the stop was refused (an orphaned process group): the
    // terminal has been given back and must be taken over again.
    wake('C');
    errno = savedErrno;
}

extern "C" void onWake(int signal) {
    const int savedErrno = errno;
    wake(signal == SIGWINCH ? 'W' : 'C');
    errno = savedErrno;
}

// The kernel sends SIGXFSZ to the process whose write passes the file-size
// limit, as if the process had sent it itself; that write then fails with
// EFBIG, which the writer reports. One sent by another process ends the run
// as that signal, the terminal given back first.
extern "C" void onFileSize(int signal, siginfo_t* info, void*) {
    if (info->si_code == SI_KERNEL || (info->si_code == SI_USER && info->si_pid == ::getpid())) return;
    runUndoList();
    writeFaultReport();
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal);  // held until the handler returns, then the default action
}

extern "C" void undoAtExit() { runUndoList(); }

// ---------------------------------------------------------------------------

std::vector<int> orderlySignals() {
    std::vector<int> signals(std::begin(orderlyEndingSignals), std::end(orderlyEndingSignals));
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    return signals;
}

struct SavedHandler {
    int signal;
    struct sigaction previous;
};
std::vector<SavedHandler> savedHandlers;

// The ending signals, as one set.
sigset_t orderlySignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : orderlySignals()) sigaddset(&set, signal);
    return set;
}

// One call a signal: the handler is set and the previous one read back
// together. Signals are held back meanwhile (see startSignalHandling), so a
// signal the user's shell set to be ignored (nohup, a background job) that
// is put back to ignored at once never reaches the handler.
void installHandler(int signal, void (*handler)(int), int flags, bool evenIfIgnored = false,
                    const sigset_t* heldDuring = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    if (heldDuring != nullptr)
        action.sa_mask = *heldDuring;
    else
        sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    struct sigaction previous {};
    if (::sigaction(signal, &action, &previous) != 0) return;
    if (previous.sa_handler == SIG_IGN && !evenIfIgnored) {
        ::sigaction(signal, &previous, nullptr);  // stays ignored; a pending one is dropped
        return;
    }
    savedHandlers.push_back({signal, previous});
}

}  // namespace

SignalBlock::SignalBlock() {
    // The handlers that write to the terminal: stop, the ending deadline.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    sigaddset(&set, SIGALRM);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
}

SignalBlock::~SignalBlock() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

void startSignalHandling() {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "cannot create a pipe");
    wakeRead = pipeEnds[0];
    wakeWrite = pipeEnds[1];
    endingSignal = 0;
    deadlineArmed = 0;

    sigevent timerEvent{};
    timerEvent.sigev_notify = SIGEV_SIGNAL;
    timerEvent.sigev_signo = SIGALRM;
    haveDeadlineTimer = ::timer_create(CLOCK_MONOTONIC, &timerEvent, &deadlineTimer) == 0;

    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        std::atexit(undoAtExit);
        atExitRegistered = true;
    }

    // Installed before curses starts, so curses keeps its own handlers out.
    // Every signal is held back while they are: a handler found set to
    // ignore is put back before any signal can reach it.
    sigset_t all;
    sigset_t previousMask;
    sigfillset(&all);
    ::sigprocmask(SIG_BLOCK, &all, &previousMask);
    alarmIgnored = 0;
    // Each ending signal holds back the others while its handler runs: two
    // that are pending together would otherwise be delivered nested, the
    // later one's handler running first and taking the first one's place.
    const sigset_t ending = orderlySignalSet();
    for (int signal : orderlySignals())
        installHandler(signal, onEndingSignal, SA_RESTART, signal == SIGALRM, &ending);
    // SIGALRM is caught even when ignored (it carries the deadline); an
    // alarm that is not the deadline is then ignored still.
    for (const SavedHandler& saved : savedHandlers)
        if (saved.signal == SIGALRM && saved.previous.sa_handler == SIG_IGN) alarmIgnored = 1;
    for (int signal : crashSignals) installHandler(signal, onCrash, SA_RESETHAND | SA_NODEFER);
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    installHandler(SIGCONT, onWake, SA_RESTART, true);
    installHandler(SIGWINCH, onWake, SA_RESTART, true);
    // A file-size limit then fails the write (EFBIG): a printer fault.
    catchFileSizeSignal();
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

void catchFileSizeSignal() {
    struct sigaction previous {};
    ::sigaction(SIGXFSZ, nullptr, &previous);
    if (previous.sa_handler == SIG_IGN) return;
    struct sigaction action {};
    action.sa_sigaction = onFileSize;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    ::sigaction(SIGXFSZ, &action, nullptr);
    savedHandlers.push_back({SIGXFSZ, previous});
}

void stopSignalHandling() {
    // Once a signal has ended the run, a later one must not kill the
    // process with its own status on the way out: it stays pending.
    if (endingSignal != 0) {
        const sigset_t ending = orderlySignalSet();
        ::sigprocmask(SIG_BLOCK, &ending, nullptr);
    }
    // The deadline must not fire once the default action is back.
    if (haveDeadlineTimer) {
        ::timer_delete(deadlineTimer);
        haveDeadlineTimer = false;
    }
    deadlineArmed = 0;
    for (auto saved = savedHandlers.rbegin(); saved != savedHandlers.rend(); ++saved)
        ::sigaction(saved->signal, &saved->previous, nullptr);
    savedHandlers.clear();
    if (wakeRead >= 0) ::close(wakeRead);
    if (wakeWrite >= 0) ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

int signalWakeDescriptor() { return wakeRead; }

SignalEvents takeSignalEvents() {
    SignalEvents events;
    char bytes[64];
    ssize_t count;
    while (wakeRead >= 0 && (count = ::read(wakeRead, bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (bytes[i] == 'W') events.resized = true;
            if (bytes[i] == 'C') events.resumed = true;
        }
    }
    return events;
}

void requestEnd(int signal) {
    // The same path as a signal: the first reason to end is the one kept.
    onEndingSignal(signal);
}

void throwIfEnding() {
    if (endingSignal != 0) throw RunEnded(endingSignal);
}

}  // namespace kw
