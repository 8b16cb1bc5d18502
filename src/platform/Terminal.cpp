// SPDX-License-Identifier: MIT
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
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>

#include "platform/ScreenGlyphs.h"
#include "platform/TerminalDescription.h"
#include "platform/TerminalUndo.h"

namespace kw {

namespace {

using MonotonicClock = std::chrono::steady_clock;

// Frames are timed by the monotonic clock as of the system's last timer
// tick, which it keeps in memory: looked at once a table row, it costs far
// less than a reading of the hardware clock, and its step of a few
// milliseconds at most is small against the frame interval.
struct FrameClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<FrameClock>;
    static time_point now() noexcept {
#ifdef CLOCK_MONOTONIC_COARSE
        constexpr clockid_t clock = CLOCK_MONOTONIC_COARSE;
#else
        constexpr clockid_t clock = CLOCK_MONOTONIC;
#endif
        timespec time{};
        ::clock_gettime(clock, &time);
        return time_point(std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec));
    }
};

// During long output the terminal follows the screen at most this often.
constexpr auto frameInterval = std::chrono::milliseconds(33);
// Outputs between two looks at the clock; each takes microseconds, so a
// frame is late by far less than its interval.
constexpr int outputsPerClockRead = 8;
// A lone Esc is told from the start of a key sequence by this pause.
constexpr int escapeDelayMs = 25;
// A character or a terminal's string whose bytes stop coming is given up
// after this pause: far longer, as a slow remote link may split them.
constexpr int longDelayMs = 1000;

// The character encoding of the user's locale, for the keys. A locale this
// machine lacks still names its encoding ("fr_FR.ISO-8859-1"), and the
// user's terminal sends that.
std::string userCodeset() {
    if (std::setlocale(LC_CTYPE, "") != nullptr) return nl_langinfo(CODESET);
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') continue;
        const std::string name = value;
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos) return "";
        return name.substr(dot + 1, name.find('@', dot) - dot - 1);
    }
    return "";
}

// Why the terminal could not be taken over: the system's reason when there
// is one, else the terminal type.
std::string startFailure(const std::string& type, int cause) {
    if (cause != 0)
        return "cannot read the description of terminal type '" + type + "': " + std::strerror(cause);
    return cannotDriveType(type);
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

// ---------------------------------------------------------------------------

struct Terminal::State {
    SCREEN* curses = nullptr;
    bool active = false;
    int colourCount = 0;
    std::array<std::array<short, 8>, 16> pairs{};  // 0: not made yet
    short nextPair = 1;
    std::array<std::optional<std::pair<attr_t, short>>, 256> looks{};
    int cursorShown = -1;  // the visibility last sent; -1 unknown
    // Leaving curses (endwin) turns the keypad's transmit mode off, and its
    // return does not turn it back on: the next refresh must.
    bool keypadOff = true;
    std::optional<KeyDecoder> keys;
    std::optional<ScreenGlyphs> glyphs;
    MonotonicClock::time_point lastInput;  // when the decoder was last given bytes
    bool tooSmall = false;
    bool smallMessageShown = false;
    FrameClock::time_point lastFrame = FrameClock::now();
    int outputsSinceClock = 0;

    void start();
    void leaveUnseen();
    void queueCursor(int visible);
    void queueKeypadTransmit();
    void checkTerminalPresent();
    void processEvents(Screen& screen);
    long long quietMs() const;
    int pauseLeftMs();
    std::optional<Key> takeKey();
    void waitForInput();
    void present(Screen& screen);
    void showSmallMessage();
    std::pair<attr_t, short> cellLook(std::uint8_t attribute);
    short pairFor(int foreground, int background);
    void drawFinalFrame(const Screen& screen);
    void close(const Screen* finalScreen);
};

void Terminal::State::start() {
    // Only the character type: number formatting must keep its "." point.
    // Keys are read and the screen is drawn in the user's own encoding; where
    // that is UTF-8 or only ASCII, in UTF-8. An 8-bit locale this machine
    // lacks leaves the C locale, and the screen drawn in ASCII.
    const std::string userEncoding = userCodeset();
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0 && readAsUtf8(userEncoding))
        std::setlocale(LC_CTYPE, "C.UTF-8");
    glyphs.emplace();

    // Before curses starts, so curses keeps its own handlers out.
    try {
        startSignalHandling();
    } catch (const std::system_error& problem) {
        throw TerminalError(problem.what());
    }

    termios modes{};
    const bool haveInputModes = ::tcgetattr(STDIN_FILENO, &modes) == 0;
    if (haveInputModes) pushUndo(modesEntry(STDIN_FILENO, modes));
    if (termios outputModes{}; ::tcgetattr(STDOUT_FILENO, &outputModes) == 0)
        pushUndo(modesEntry(STDOUT_FILENO, outputModes));
    // Every key reaches the program as a code: no flow control, no
    // literal-next or discard characters taken by the terminal driver, and
    // the interrupt key flushes nothing. Set before curses starts, which
    // takes these modes as its starting point and keeps them in its own
    // program modes: one change of modes here, none after.
    if (haveInputModes) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
        modes.c_lflag |= NOFLSH;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }

    use_tioctl(TRUE);  // the window size from the terminal, not stale variables
    // Reading the terminal description takes a descriptor. Without one the
    // library would only say that it found no description (its errno is
    // that of its last look-up), and would keep memory it never gives back.
    int cause = 0;
    if (const int spare = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0); spare >= 0)
        ::close(spare);
    else
        cause = errno;
    // The description is read here, once: whether it can show the screens
    // is asked of the same copy that draws them.
    if (cause == 0) curses = newterm(nullptr, stdout, stdin);
    std::optional<std::string> unusable;
    if (curses != nullptr) {
        set_term(curses);
        unusable = unusableTerminalType();
        if (unusable) {
            // Nothing has reached the terminal yet: what the library holds
            // for it is dropped with it.
            delscreen(curses);
            curses = nullptr;
        }
    }
    if (curses == nullptr) {
        undoEverything();
        stopSignalHandling();
        const char* type = std::getenv("TERM");
        throw TerminalError(unusable ? *unusable : startFailure(type ? type : "", cause));
    }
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

    // Starting curses has put the terminal in its character-at-a-time mode
    // already; the rest are the library's own settings, no terminal call.
    noecho();
    nonl();
    nodelay(stdscr, TRUE);
    leaveok(stdscr, FALSE);
    scrollok(stdscr, FALSE);
    // Keys are read and decoded here, not by curses: curses must not hold a
    // refresh back for input it will never read.
    typeahead(-1);
    keys.emplace(namedKeySequences(), userEncoding);
    leaveUnseen();

    if (has_colors() && start_color() == OK) colourCount = COLORS;
    tooSmall = LINES < Screen::rows || COLS < Screen::columns;
    lastFrame = FrameClock::now();
}

void Terminal::State::leaveUnseen() {
    // Until the library has once come back from endwin it flushes its output
    // at every cursor move, so a frame would reach the terminal in dozens of
    // small writes. It leaves once at the start, before anything is drawn,
    // so that the first refresh is a return and every frame one write. The
    // terminal must not see that leave (nor the entry that starting queued):
    // for it standard output is a descriptor that takes nothing, the library
    // drops what it cannot write, and its mode change fails without effect.
    // The next refresh then enters the screen once, with its frame.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    // No handler may give the terminal back through the blind descriptor.
    ::sigprocmask(SIG_BLOCK, &all, &previous);
    const int terminal = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    const int blind = terminal >= 0 ? ::open("/dev/null", O_PATH | O_CLOEXEC) : -1;
    if (blind >= 0 && ::dup2(blind, STDOUT_FILENO) == STDOUT_FILENO) {
        endwin();
        while (::dup2(terminal, STDOUT_FILENO) < 0 && errno == EINTR) {
        }
    } else {
        endwin();  // seen: the screen is left and entered again
    }
    if (blind >= 0) ::close(blind);
    if (terminal >= 0) ::close(terminal);
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void Terminal::State::queueCursor(int visible) {
    // Into the library's output, so that it goes out with the frame: the
    // library's own call would write it at once, a write of its own.
    queueCapability(visible != 0 ? "cnorm" : "civis");
    cursorShown = visible;
}

void Terminal::State::queueKeypadTransmit() {
    queueCapability("smkx");
    keypadOff = false;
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
    const auto [resized, resumed] = takeSignalEvents();
    if (!resized && !resumed) return;
    SignalBlock block;
    if (resumed) {
        // The terminal was given back while stopped: leave curses' idea of it
        // behind, unseen (curses would blank the bottom row of the shell's
        // screen as it leaves); the next refresh takes it over again from
        // scratch, in one write with the frame.
        leaveUnseen();
        cursorShown = -1;
        keypadOff = true;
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

long long Terminal::State::quietMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(MonotonicClock::now() - lastInput).count();
}

int Terminal::State::pauseLeftMs() {
    if (!keys->waiting()) return -1;
    const int delay = keys->pauseWanted() == Pause::escapeDelay ? escapeDelayMs : longDelayMs;
    return static_cast<int>(std::max<long long>(0, delay - quietMs()));
}

std::optional<Key> Terminal::State::takeKey() {
    for (;;) {
        if (const std::optional<Key> key = keys->next(Pause::none)) return key;
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) != 1 || (input.revents & POLLIN) == 0) break;
        char bytes[512];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (count <= 0) break;
        keys->feed(std::string_view(bytes, static_cast<std::size_t>(count)));
        lastInput = MonotonicClock::now();
    }
    // Held bytes that nothing has followed within the pause: a lone Esc, a
    // sequence, character or string cut short.
    if (!keys->waiting()) return std::nullopt;
    const long long quiet = quietMs();
    if (quiet >= longDelayMs) return keys->next(Pause::longDelay);
    if (quiet >= escapeDelayMs) return keys->next(Pause::escapeDelay);
    return std::nullopt;
}

void Terminal::State::waitForInput() {
    pollfd watched[3] = {
        {STDIN_FILENO, POLLIN, 0}, {signalWakeDescriptor(), POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
    // While the window is too small, typed keys wait in the terminal; a
    // hang-up still shows on standard output.
    if (tooSmall) watched[0].fd = -1;
    if (::poll(watched, 3, tooSmall ? -1 : pauseLeftMs()) < 0) return;  // a signal: look again
    if (((watched[0].revents | watched[2].revents) & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        // The terminal is gone and no hang-up signal has ended the run (it
        // may be ignored): end it as a hang-up would.
        requestEnd(SIGHUP);
    }
}

void Terminal::State::checkTerminalPresent() {
    // With SIGHUP ignored nothing else tells a long table that the window
    // has closed: the terminal reports a hang-up, and writes fail with EIO.
    pollfd watched[2] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}};
    if (::poll(watched, 2, 0) > 0 &&
        ((watched[0].revents | watched[1].revents) & (POLLHUP | POLLERR | POLLNVAL)) != 0)
        requestEnd(SIGHUP);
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
    if (cursorShown != 0) queueCursor(0);
    if (keypadOff) queueKeypadTransmit();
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
        // A whole row at a time: the library copies the cells as they are,
        // without the cursor moves and wrapping checks of one cell at a
        // time, which were a tenth of a start.
        cchar_t drawn[Screen::columns];
        for (int column = 1; column <= Screen::columns; ++column) {
            const Cell& cell = screen.cell(row, column);
            const auto [attributes, pair] = cellLook(cell.attribute);
            const wchar_t glyph[2] = {glyphs->character(cell.code), L'\0'};
            setcchar(&drawn[column - 1], glyph, attributes, pair, nullptr);
        }
        mvwadd_wchnstr(stdscr, row - 1, 0, drawn, Screen::columns);
    }
    const int wantCursor = screen.cursorVisible() ? 1 : 0;
    if (!changed && wantCursor == cursorShown) return;
    wmove(stdscr, screen.cursorRow() - 1, screen.cursorColumn() - 1);
    {
        SignalBlock block;
        // The cursor's visibility and the keypad's mode go out in the same
        // write as the frame, ahead of it.
        if (wantCursor != cursorShown) queueCursor(wantCursor);
        if (keypadOff) queueKeypadTransmit();
        errno = 0;
        if (wrefresh(stdscr) == ERR && errno == EIO) requestEnd(SIGHUP);  // the terminal is gone
    }
    screen.acknowledgeChanges();
    lastFrame = FrameClock::now();
}

void Terminal::State::drawFinalFrame(const Screen& screen) {
    // The terminal is back on its normal screen; draw the last frame there
    // once more so that it stays in view after the run.
    const char* moveTo = capability("cup");
    if (moveTo == nullptr) return;
    const std::string reset = padded(capability("sgr0"));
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
        out += padded(tiparm(moveTo, row - 1, 0));
        for (int column = 1; column <= columns; ++column) {
            if (lastCellScrolls && row == LINES && column == COLS) break;
            const Cell& cell = screen.cell(row, column);
            if (cell.attribute != current) {
                const TerminalLook look = terminalLook(cell.attribute, colourCount);
                out += reset;
                if (look.foreground >= 0 && foregroundColour && backgroundColour) {
                    out += padded(tiparm(foregroundColour, look.foreground));
                    out += padded(tiparm(backgroundColour, look.background));
                }
                if (look.bold) appendCapability(out, "bold");
                if (look.blink) appendCapability(out, "blink");
                current = cell.attribute;
            }
            out += glyphs->bytes(cell.code);
        }
    }
    out += reset;
    if (screen.cursorRow() <= LINES && screen.cursorColumn() <= COLS)
        out += padded(tiparm(moveTo, screen.cursorRow() - 1, screen.cursorColumn() - 1));

    pushUndo(bytesEntry(STDOUT_FILENO, reset));  // should a signal cut the frame short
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
    stopSignalHandling();
}

Terminal::Terminal() : state_(std::make_unique<State>()) { state_->start(); }

Terminal::~Terminal() { state_->close(nullptr); }

Key Terminal::readKey(Screen& screen) {
    State& state = *state_;
    bool waited = false;
    for (;;) {
        throwIfEnding();
        state.processEvents(screen);
        if (!state.tooSmall) {
            if (const std::optional<Key> key = state.takeKey()) {
                // Output that follows a wait starts a new frame interval, so
                // a screen drawn in one go reaches the terminal in one frame.
                if (waited) state.lastFrame = FrameClock::now();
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
    throwIfEnding();
    // A table row is seven outputs: the clock is read once a row or less.
    if (++state.outputsSinceClock < outputsPerClockRead) return;
    state.outputsSinceClock = 0;
    if (FrameClock::now() - state.lastFrame < frameInterval) return;
    state.checkTerminalPresent();
    throwIfEnding();
    state.processEvents(screen);
    state.present(screen);
}

void Terminal::finish(const Screen& screen) { state_->close(&screen); }

void Terminal::restore() { state_->close(nullptr); }

}  // namespace kw
