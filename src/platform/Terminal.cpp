#include "platform/Terminal.h"

// curses.h declares the terminfo queries too; term.h is left out because its
// capability macros (lines, columns, ...) would clash with ordinary names.
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "platform/Cp437.h"

namespace kw {

namespace {

// ---------------------------------------------------------------------------
// The undo list. Each change made to the terminal leaves an entry saying how
// to take it back. The list runs last entry first on a normal end, at exit,
// from the signal handlers and on a crash, so entries are plain data undone
// with write(2) and tcsetattr(3) alone: both are async-signal-safe.

struct UndoEntry {
    bool restoresModes = false;
    int fd = -1;
    termios modes{};
    std::array<char, 512> bytes{};
    std::size_t length = 0;
};

constexpr int maxUndoEntries = 8;
UndoEntry undoEntries[maxUndoEntries];
volatile sig_atomic_t undoCount = 0;

// Signals that end the run, and those that stand for a crash.
constexpr std::array<int, 4> endingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 5> crashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

volatile sig_atomic_t ending = 0;
int wakeRead = -1;   // the self-pipe: handlers tell the main loop about
int wakeWrite = -1;  // resizes ('W') and resumes ('C') without a race

void writeAll(int fd, const char* data, std::size_t length) noexcept {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // a terminal that is gone takes nothing more
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void runUndoList() noexcept {
    for (int i = undoCount - 1; i >= 0; --i) {
        const UndoEntry& entry = undoEntries[i];
        if (entry.restoresModes)
            ::tcsetattr(entry.fd, TCSANOW, &entry.modes);
        else
            writeAll(entry.fd, entry.bytes.data(), entry.length);
    }
}

// Blocks the asynchronous signals the terminal handles while the main loop
// writes to the terminal or edits the undo list, so a handler never cuts an
// escape sequence in half or sees a half-made entry.
class SignalBlock {
   public:
    SignalBlock() {
        sigset_t set;
        sigemptyset(&set);
        for (int signal : endingSignals) sigaddset(&set, signal);
        sigaddset(&set, SIGTSTP);
        sigaddset(&set, SIGCONT);
        sigaddset(&set, SIGWINCH);
        ::sigprocmask(SIG_BLOCK, &set, &previous_);
    }
    ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalBlock(const SignalBlock&) = delete;
    SignalBlock& operator=(const SignalBlock&) = delete;

   private:
    sigset_t previous_;
};

void pushUndo(const UndoEntry& entry) {
    SignalBlock block;
    if (undoCount >= maxUndoEntries) return;
    undoEntries[undoCount] = entry;
    undoCount = undoCount + 1;
}

void popUndo() {
    SignalBlock block;
    if (undoCount > 0) undoCount = undoCount - 1;
}

void undoEverything() {
    SignalBlock block;
    runUndoList();
    undoCount = 0;
}

UndoEntry modesEntry(int fd, const termios& modes) {
    UndoEntry entry;
    entry.restoresModes = true;
    entry.fd = fd;
    entry.modes = modes;
    return entry;
}

UndoEntry bytesEntry(int fd, const std::string& bytes) {
    UndoEntry entry;
    entry.fd = fd;
    entry.length = std::min(bytes.size(), entry.bytes.size());
    std::memcpy(entry.bytes.data(), bytes.data(), entry.length);
    return entry;
}

void wake(char what) noexcept {
    if (wakeWrite >= 0) {
        const ssize_t ignored = ::write(wakeWrite, &what, 1);
        (void)ignored;  // a full pipe already holds a wake-up
    }
}

// ---------------------------------------------------------------------------
// Signal handlers: only async-signal-safe calls.

extern "C" void onEndingSignal(int signal) {
    if (ending) _exit(128 + signal);  // a second signal while restoring
    ending = 1;
    runUndoList();
    _exit(128 + signal);
}

extern "C" void onCrash(int signal) {
    // SA_RESETHAND has put the default action back; restore, then die of
    // the same signal so the crash is reported as one.
    runUndoList();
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

extern "C" void undoAtExit() { runUndoList(); }

using MonotonicClock = std::chrono::steady_clock;
// During long output the terminal follows the screen at most this often.
constexpr auto frameInterval = std::chrono::milliseconds(33);
// Outputs between two looks at the clock; each takes microseconds, so a
// frame is late by far less than its interval.
constexpr int outputsPerClockRead = 8;
// A lone Esc is told from the start of a key sequence by this pause.
constexpr int escapeDelayMs = 25;

const char* capability(const char* name) {
    char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<char*>(-1)) return nullptr;
    return value;
}

void appendCapability(std::string& out, const char* name) {
    if (const char* value = capability(name)) out += value;
}

constexpr std::array<int, 8> ansiColour{0, 4, 2, 6, 1, 5, 3, 7};  // PC order -> ANSI order

}  // namespace

TerminalLook terminalLook(std::uint8_t attribute, int colourCount) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    TerminalLook look;
    look.blink = (attribute & 0x80) != 0;
    const bool bright = (foreground & 0x08) != 0;
    if (colourCount >= 16) {
        look.foreground = ansiColour[foreground & 0x07] + (bright ? 8 : 0);
    } else {
        look.foreground = ansiColour[foreground & 0x07];
        look.bold = bright;
    }
    look.background = ansiColour[background];
    if (colourCount < 8) {
        look.foreground = -1;  // the terminal's own colours
        look.background = -1;
    }
    return look;
}

Key keyFromCharacter(char32_t character) {
    switch (character) {
        case U'\r':
        case U'\n':
            return Key{keycode::enter, false};
        case U'\b':
        case 0x7F:
            return Key{keycode::backspace, false};
        case 0x1B:
            return Key{keycode::escape, false};
        default:
            break;
    }
    if (character < 0x20) return Key{static_cast<std::uint8_t>(character), false};
    return Key{cp437Code(character).value_or(0), false};
}

// ---------------------------------------------------------------------------

struct Terminal::State {
    SCREEN* curses = nullptr;
    bool active = false;
    int colourCount = 0;
    std::array<std::array<short, 8>, 16> pairs{};  // 0: not made yet
    short nextPair = 1;
    std::array<std::optional<std::pair<attr_t, short>>, 256> looks{};
    int cursorShown = -1;  // what curs_set last set; -1 unknown
    bool tooSmall = false;
    bool smallMessageShown = false;
    MonotonicClock::time_point lastFrame = MonotonicClock::now();
    int outputsSinceClock = 0;
    std::array<std::pair<int, struct sigaction>, 12> savedHandlers{};
    std::size_t savedHandlerCount = 0;

    void installHandler(int signal, void (*handler)(int), int flags);
    void installHandlers();
    void restoreHandlers();
    void start();
    void processEvents(Screen& screen);
    std::optional<Key> takeKey();
    void waitForInput();
    void present(Screen& screen);
    void showSmallMessage();
    std::pair<attr_t, short> cellLook(std::uint8_t attribute);
    short pairFor(int foreground, int background);
    void drawFinalFrame(const Screen& screen);
    void close(const Screen* finalScreen);
};

void Terminal::State::installHandler(int signal, void (*handler)(int), int flags) {
    struct sigaction previous {};
    ::sigaction(signal, nullptr, &previous);
    // A signal the user's shell set to be ignored (nohup, a background job)
    // stays ignored.
    if (previous.sa_handler == SIG_IGN && signal != SIGWINCH && signal != SIGCONT) return;
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(signal, &action, nullptr);
    savedHandlers[savedHandlerCount++] = {signal, previous};
}

void Terminal::State::installHandlers() {
    // Installed before curses starts, so curses keeps its own handlers out.
    for (int signal : endingSignals) installHandler(signal, onEndingSignal, SA_NODEFER);
    for (int signal : crashSignals) installHandler(signal, onCrash, SA_RESETHAND | SA_NODEFER);
    installHandler(SIGTSTP, onSuspend, SA_RESTART);
    installHandler(SIGCONT, onWake, SA_RESTART);
    installHandler(SIGWINCH, onWake, SA_RESTART);
}

void Terminal::State::restoreHandlers() {
    for (std::size_t i = savedHandlerCount; i > 0; --i)
        ::sigaction(savedHandlers[i - 1].first, &savedHandlers[i - 1].second, nullptr);
    savedHandlerCount = 0;
}

void Terminal::State::start() {
    // Only the character type: number formatting must keep its "." point.
    std::setlocale(LC_CTYPE, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) throw TerminalError("cannot create a pipe");
    wakeRead = pipeEnds[0];
    wakeWrite = pipeEnds[1];

    static bool atExitRegistered = false;
    if (!atExitRegistered) {
        std::atexit(undoAtExit);
        atExitRegistered = true;
    }
    installHandlers();

    termios modes{};
    if (::tcgetattr(STDIN_FILENO, &modes) == 0) pushUndo(modesEntry(STDIN_FILENO, modes));
    if (::tcgetattr(STDOUT_FILENO, &modes) == 0) pushUndo(modesEntry(STDOUT_FILENO, modes));

    use_tioctl(TRUE);  // the window size from the terminal, not stale variables
    curses = newterm(nullptr, stdout, stdin);
    if (curses == nullptr) {
        undoEverything();
        restoreHandlers();
        ::close(wakeRead);
        ::close(wakeWrite);
        wakeRead = wakeWrite = -1;
        const char* type = std::getenv("TERM");
        throw TerminalError(std::string("cannot drive a terminal of type '") + (type ? type : "") + "'");
    }
    set_term(curses);
    active = true;

    // How to leave: colours and attributes reset, cursor visible, keypad
    // back in its normal mode, back on the normal screen.
    std::string leave;
    appendCapability(leave, "sgr0");
    appendCapability(leave, "op");
    appendCapability(leave, "cnorm");
    appendCapability(leave, "rmkx");
    appendCapability(leave, "rmcup");
    pushUndo(bytesEntry(STDOUT_FILENO, leave));

    cbreak();  // keeps ISIG: the interrupt key still interrupts
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    set_escdelay(escapeDelayMs);
    // Every other key reaches the program as a code: no flow control, no
    // literal-next or discard characters taken by the terminal driver.
    if (::tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    def_prog_mode();

    if (has_colors() && start_color() == OK) colourCount = COLORS;
    tooSmall = LINES < Screen::rows || COLS < Screen::columns;
    lastFrame = MonotonicClock::now();
}

short Terminal::State::pairFor(int foreground, int background) {
    if (colourCount < 8) return 0;
    short& pair = pairs[static_cast<std::size_t>(foreground)][static_cast<std::size_t>(background)];
    if (pair == 0 && nextPair < COLOR_PAIRS) {
        if (init_pair(nextPair, static_cast<short>(foreground), static_cast<short>(background)) == OK)
            pair = nextPair++;
    }
    return pair;
}

std::pair<attr_t, short> Terminal::State::cellLook(std::uint8_t attribute) {
    auto& cached = looks[attribute];
    if (!cached) {
        const TerminalLook look = terminalLook(attribute, colourCount);
        attr_t attributes = A_NORMAL;
        if (look.bold) attributes |= A_BOLD;
        if (look.blink) attributes |= A_BLINK;
        const short pair = look.foreground < 0 ? 0 : pairFor(look.foreground, look.background);
        cached = std::pair<attr_t, short>{attributes, pair};
    }
    return *cached;
}

void Terminal::State::processEvents(Screen& screen) {
    bool resized = false;
    bool resumed = false;
    char events[64];
    ssize_t count;
    while ((count = ::read(wakeRead, events, sizeof events)) > 0) {
        for (ssize_t i = 0; i < count; ++i) {
            if (events[i] == 'W') resized = true;
            if (events[i] == 'C') resumed = true;
        }
    }
    if (!resized && !resumed) return;
    SignalBlock block;
    if (resumed) {
        // The terminal was given back while stopped: leave curses' idea of it
        // behind; the next refresh takes it over again from scratch. Curses
        // blanks the bottom row as it leaves, so it leaves from the program's
        // own screen, not from the shell's.
        if (const char* enter = capability("smcup")) writeAll(STDOUT_FILENO, enter, std::strlen(enter));
        endwin();
        cursorShown = -1;
    }
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    tooSmall = LINES < Screen::rows || COLS < Screen::columns;
    smallMessageShown = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    screen.markAllChanged();
}

std::optional<Key> Terminal::State::takeKey() {
    for (;;) {
        wint_t character = 0;
        const int result = wget_wch(stdscr, &character);
        if (result == ERR) return std::nullopt;
        if (result != KEY_CODE_YES) return keyFromCharacter(static_cast<char32_t>(character));
        switch (character) {
            case KEY_LEFT:
                return Key{0, true};
            case KEY_BACKSPACE:
                return Key{keycode::backspace, false};
            case KEY_ENTER:
                return Key{keycode::enter, false};
            case KEY_RESIZE:
                continue;  // the window-change signal has told us already
            default:
                return Key{0, false};  // function keys, other cursor keys
        }
    }
}

void Terminal::State::waitForInput() {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    // While the window is too small, typed keys wait in the terminal.
    if (tooSmall) watched[0].fd = -1;
    if (::poll(watched, 2, -1) < 0) return;  // a signal: look again
    if ((watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // The terminal is gone and no hang-up signal has ended the run (it
        // may be ignored): end it here rather than wait on a dead terminal.
        runUndoList();
        _exit(128 + SIGHUP);
    }
}

void Terminal::State::showSmallMessage() {
    SignalBlock block;
    werase(stdscr);
    // Short lines, so that even a narrow window shows them whole.
    const std::string lines[] = {
        "Please make this window larger.",
        "Kestrelwave Optics needs 80 columns and 25 rows;",
        "this window has " + std::to_string(COLS) + " columns and " + std::to_string(LINES) + " rows.",
    };
    for (int row = 0; row < 3 && row < LINES; ++row) mvwaddnstr(stdscr, row, 0, lines[row].c_str(), COLS);
    wmove(stdscr, 0, 0);
    if (cursorShown != 0) {
        curs_set(0);
        cursorShown = 0;
    }
    wrefresh(stdscr);
    smallMessageShown = true;
}

void Terminal::State::present(Screen& screen) {
    if (tooSmall) {
        if (!smallMessageShown) showSmallMessage();
        return;
    }
    bool changed = screen.cursorChanged();
    for (int row = 1; row <= Screen::rows; ++row) {
        if (!screen.rowChanged(row)) continue;
        changed = true;
        for (int column = 1; column <= Screen::columns; ++column) {
            const Cell& cell = screen.cell(row, column);
            const auto [attributes, pair] = cellLook(cell.attribute);
            const wchar_t glyph[2] = {static_cast<wchar_t>(cp437Glyph(cell.code)), L'\0'};
            cchar_t drawn;
            setcchar(&drawn, glyph, attributes, pair, nullptr);
            // The bottom-right cell reports an error (the cursor cannot move
            // on) but is drawn all the same.
            mvwadd_wch(stdscr, row - 1, column - 1, &drawn);
        }
    }
    const int wantCursor = screen.cursorVisible() ? 1 : 0;
    if (!changed && wantCursor == cursorShown) return;
    wmove(stdscr, screen.cursorRow() - 1, screen.cursorColumn() - 1);
    {
        SignalBlock block;
        if (wantCursor == 0 && cursorShown != 0) curs_set(0);
        wrefresh(stdscr);
        if (wantCursor == 1 && cursorShown != 1) curs_set(1);
        cursorShown = wantCursor;
    }
    screen.acknowledgeChanges();
    lastFrame = MonotonicClock::now();
}

void Terminal::State::drawFinalFrame(const Screen& screen) {
    // The terminal is back on its normal screen; draw the last frame there
    // once more so that it stays in view after the run.
    const char* moveTo = capability("cup");
    if (moveTo == nullptr) return;
    const char* reset = capability("sgr0");
    const char* foregroundColour = capability("setaf");
    const char* backgroundColour = capability("setab");
    const int rows = std::min(Screen::rows, LINES);
    const int columns = std::min(Screen::columns, COLS);
    // Without the delayed wrap, the very last cell of the terminal would
    // scroll it.
    const bool lastCellScrolls = tigetflag("am") == 1 && tigetflag("xenl") != 1;

    std::string out;
    appendCapability(out, "clear");
    std::optional<std::uint8_t> current;
    for (int row = 1; row <= rows; ++row) {
        out += tiparm(moveTo, row - 1, 0);
        for (int column = 1; column <= columns; ++column) {
            if (lastCellScrolls && row == LINES && column == COLS) break;
            const Cell& cell = screen.cell(row, column);
            if (cell.attribute != current) {
                const TerminalLook look = terminalLook(cell.attribute, colourCount);
                if (reset) out += reset;
                if (look.foreground >= 0 && foregroundColour && backgroundColour) {
                    out += tiparm(foregroundColour, look.foreground);
                    out += tiparm(backgroundColour, look.background);
                }
                if (look.bold) appendCapability(out, "bold");
                if (look.blink) appendCapability(out, "blink");
                current = cell.attribute;
            }
            appendUtf8(out, cp437Glyph(cell.code));
        }
    }
    if (reset) out += reset;
    if (screen.cursorRow() <= LINES && screen.cursorColumn() <= COLS)
        out += tiparm(moveTo, screen.cursorRow() - 1, screen.cursorColumn() - 1);

    std::string resetOnly = reset ? reset : "";
    pushUndo(bytesEntry(STDOUT_FILENO, resetOnly));  // should a signal cut the frame short
    writeAll(STDOUT_FILENO, out.data(), out.size());
    popUndo();
}

void Terminal::State::close(const Screen* finalScreen) {
    if (!active) return;
    {
        SignalBlock block;
        endwin();
    }
    undoEverything();
    if (finalScreen != nullptr) drawFinalFrame(*finalScreen);
    delscreen(curses);
    curses = nullptr;
    active = false;
    restoreHandlers();
    ::close(wakeRead);
    ::close(wakeWrite);
    wakeRead = wakeWrite = -1;
}

Terminal::Terminal() : state_(std::make_unique<State>()) { state_->start(); }

Terminal::~Terminal() { state_->close(nullptr); }

Key Terminal::readKey(Screen& screen) {
    State& state = *state_;
    bool waited = false;
    for (;;) {
        state.processEvents(screen);
        if (!state.tooSmall) {
            if (const std::optional<Key> key = state.takeKey()) {
                // Output that follows a wait starts a new frame interval, so
                // a screen drawn in one go reaches the terminal in one frame.
                if (waited) state.lastFrame = MonotonicClock::now();
                return *key;
            }
        }
        state.present(screen);
        state.waitForInput();
        waited = true;
    }
}

void Terminal::afterOutput(Screen& screen) {
    State& state = *state_;
    if (!state.active) return;
    // A table row is seven outputs: the clock is read once a row or less.
    if (++state.outputsSinceClock < outputsPerClockRead) return;
    state.outputsSinceClock = 0;
    if (MonotonicClock::now() - state.lastFrame < frameInterval) return;
    state.processEvents(screen);
    state.present(screen);
}

void Terminal::finish(const Screen& screen) { state_->close(&screen); }

void Terminal::restore() { state_->close(nullptr); }

}  // namespace kw
