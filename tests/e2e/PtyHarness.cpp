// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fstream>
#include "PtyHarness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>

// Runs a program on a pseudo-terminal and plays the terminal for it, with libvterm keeping the
// screen that tests look at. start forks the program; keys go out through writeToProgram, and
// output comes in when pump reads the master side and hands it to feed. The screen therefore
// changes only while something pumps, which the wait functions do between looks at their
// condition. Rows and columns count from 1 throughout, and libvterm's zero-based positions are
// converted where they are read. The free functions at the end drive the program's own menus on
// top of this.
extern char** environ;

namespace kw::e2e {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx). For the two bytes C3 A9, C3 &
// C0 is C0 and counts, A9 & C0 is 80 and does not, so the result is 1.
std::size_t codePointCount(std::string_view text) {
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The lead byte tells the length and each further byte carries six bits. For 0xE9 the two-byte
// branch gives 0xC0 | 3 = C3, then 0x80 | 0x29 = A9.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int paletteIndex(const VTermColor& colour, bool foreground) {
    // The default test comes first because libvterm marks a default colour with a flag beside its
    // indexed or RGB type; tested later, a default could pass for an ordinary colour.
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
    return 1000;  // direct RGB: never sent by this program
}

// "TERM=xterm" gives "TERM". Without an equals sign find returns npos and the whole string is the
// name.
std::string variableName(const std::string& assignment) { return assignment.substr(0, assignment.find('=')); }

// Reads errno, so it has to follow the failed call with nothing in between that could change it.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

// libvterm's callbacks, with access to the harness.
struct EmulatorEvents {
    static void output(const char* bytes, std::size_t length, void* user) {
        // Answers to the program's queries go back as if the terminal typed them.
        auto* harness = static_cast<PtyHarness*>(user);
        // While leftKeyBytes has set a capture target, the emulator's bytes are collected there
        // and the program sees none of them.
        if (harness->keyCapture_ != nullptr) {
            harness->keyCapture_->append(bytes, length);
            return;
        }
        harness->writeToProgram(std::string_view(bytes, length));
    }
    // libvterm reports these two properties as they change; they are remembered here because
    // cursor() and dump() need them later. Returning 1 tells libvterm that the change was
    // accepted.
    static int setTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* harness = static_cast<PtyHarness*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) harness->cursorVisible_ = value->boolean != 0;
        if (prop == VTERM_PROP_ALTSCREEN) harness->alternateScreen_ = value->boolean != 0;
        return 1;
    }
};

PtyHarness::PtyHarness(int rows, int columns) : rows_(rows), columns_(columns) {
    vterm_ = vterm_new(rows, columns);
    vterm_set_utf8(vterm_, 1);
    // The emulator keeps this pointer for its callbacks, so the harness must stay at the same
    // address for as long as vterm_ lives.
    vterm_output_set_callback(vterm_, &EmulatorEvents::output, this);
    screen_ = vterm_obtain_screen(vterm_);
    // Static because libvterm stores the pointer to the table and does not copy it. One table
    // serves every harness, as the object concerned arrives through the user pointer.
    static const VTermScreenCallbacks callbacks = [] {
        VTermScreenCallbacks c{};
        c.settermprop = &EmulatorEvents::setTermProp;
        return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Without this libvterm has no second buffer and refuses the switch to the alternate screen,
    // so alternateScreen_ would never become true. The reset comes last, so that properties it
    // sets already reach setTermProp.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
}

PtyHarness::~PtyHarness() {
    // A child that was already reaped must not be signalled, since its process number may belong
    // to another process by now. SIGKILL cannot be caught or ignored, so the blocking wait that
    // follows comes to an end.
    if (pid_ > 0 && !childGone_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) ::close(master_);
    vterm_free(vterm_);
    // Comes after the program has ended, because a sanitizer may write its report as late as
    // process exit.
    checkSanitizerReports();
}

// Standard error is the terminal inside the pseudo-terminal, so sanitizer
// reports of the program go to files; any report fails the test.
void PtyHarness::checkSanitizerReports() {
    // Empty when start made no directory or when the reports were already collected, so a second
    // call does nothing.
    if (reportDirectory_.empty()) return;
    if (DIR* directory = ::opendir(reportDirectory_.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            const std::string path = reportDirectory_ + "/" + name;
            std::ifstream in(path);
            std::ostringstream report;
            report << in.rdbuf();
            // A non-fatal failure, so the loop goes on to the other reports. Each file is removed
            // after reading, as rmdir below works only on an empty directory.
            ADD_FAILURE() << "sanitizer report from the program (" << name << "):\n" << report.str();
            ::unlink(path.c_str());
        }
        ::closedir(directory);
    }
    ::rmdir(reportDirectory_.c_str());
    reportDirectory_.clear();
}

void PtyHarness::start(const std::vector<std::string>& environmentExtras,
                       const std::vector<std::string>& command) {
    // The environment of a plain interactive session, made predictable.
    std::map<std::string, std::string> variables;
    // The map holds whole assignments under their names, so a later entry replaces an earlier one
    // instead of standing beside it. LINES and COLUMNS are left out because programs that honour
    // them would take them over the window size set below; LC_ and KESTRELWAVE_ settings of the
    // calling shell would make runs differ between machines.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string assignment = *entry;
        const std::string name = variableName(assignment);
        if (name == "LINES" || name == "COLUMNS" || name.rfind("LC_", 0) == 0 ||
            name.rfind("KESTRELWAVE_", 0) == 0)
            continue;
        variables[name] = assignment;
    }
    variables["TERM"] = "TERM=xterm-256color";
    variables["LANG"] = "LANG=C.UTF-8";
    variables["LC_ALL"] = "LC_ALL=C.UTF-8";
    // A hardcopy in an end-to-end run never reaches a real printer.
    variables["KESTRELWAVE_PRINTER"] = "KESTRELWAVE_PRINTER=/dev/null";
    char directoryTemplate[] = "/tmp/kestrelwave-sanitizer-XXXXXX";
    // One directory serves the harness even if start is called again. When it cannot be made, the
    // sanitizer options stay as inherited.
    if (reportDirectory_.empty() && ::mkdtemp(directoryTemplate) != nullptr)
        reportDirectory_ = directoryTemplate;
    if (!reportDirectory_.empty()) {
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
            const std::string prefix = name == std::string("ASAN_OPTIONS") ? "asan" : "ubsan";
            // Options already set are kept and log_path is added behind them: "ASAN_OPTIONS=a=1"
            // is cut after its first equals sign to "a=1" and becomes
            // "ASAN_OPTIONS=a=1:log_path=<directory>/asan".
            std::string options = variables.count(name) ? variables[name].substr(std::strlen(name) + 1) : "";
            if (!options.empty()) options += ":";
            variables[name] =
                std::string(name) + "=" + options + "log_path=" + reportDirectory_ + "/" + prefix;
        }
        if (!variables.count("LSAN_OPTIONS"))
            variables["LSAN_OPTIONS"] = std::string("LSAN_OPTIONS=print_suppressions=0:suppressions=") +
                                        KW_SOURCE_DIR + "/tests/e2e/leak-suppressions.txt";
    }
    // Applied last, so a test can replace any setting above, the /dev/null printer included.
    for (const std::string& extra : environmentExtras) variables[variableName(extra)] = extra;

    std::vector<std::string> argv = command.empty() ? std::vector<std::string>{KW_BINARY} : command;
    // execve wants arrays of pointers ended by a null pointer. These point into the strings of
    // argv and environment, so neither vector may change or go away before the fork. Building them
    // here leaves the child little to do.
    std::vector<char*> argvPointers;
    for (std::string& argument : argv) argvPointers.push_back(argument.data());
    argvPointers.push_back(nullptr);
    std::vector<std::string> environment;
    for (auto& [name, assignment] : variables) environment.push_back(assignment);
    std::vector<char*> environmentPointers;
    for (std::string& assignment : environment) environmentPointers.push_back(assignment.data());
    environmentPointers.push_back(nullptr);

    int go[2];
    // The child blocks on this pipe until modesBefore_ is recorded; otherwise the program could
    // change the modes first and the later comparison would start from the wrong state.
    // Close-on-exec keeps both ends out of the program.
    if (::pipe2(go, O_CLOEXEC) != 0) fail("pipe");
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) fail("forkpty");
    if (pid_ == 0) {
        // The child: wait until the parent has noted the terminal modes, then
        // become the program with the signal state a shell gives a job.
        ::close(go[1]);
        char token;
        // Only an interrupted read is repeated. End of file also lets the child go on, so it does
        // not hang if the parent gives up before writing the token.
        while (::read(go[0], &token, 1) < 0 && errno == EINTR) {
        }
        // Ignored signals and the signal mask survive execve, so whatever the test runner ignores
        // or blocks would otherwise carry over into the program.
        for (int signal = 1; signal < NSIG; ++signal) ::signal(signal, SIG_DFL);
        const rlimit noCore{0, 0};  // the crash tests leave no core files behind
        ::setrlimit(RLIMIT_CORE, &noCore);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argvPointers[0], argvPointers.data(), environmentPointers.data());
        // Standard error is the pseudo-terminal here, so the message appears in the emulated
        // screen and in dump(). _exit skips the exit handlers and buffered output copied from the
        // test process.
        std::fprintf(stderr, "cannot start %s: %s\n", argvPointers[0], std::strerror(errno));
        _exit(127);
    }
    ::close(go[0]);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (::tcgetattr(master_, &modesBefore_) != 0) fail("tcgetattr");
    const char token = 'g';
    if (::write(go[1], &token, 1) != 1) fail("write");
    ::close(go[1]);
}

// The master side is non-blocking, so a write may take only part of the bytes or none. A full
// queue is waited on for up to 50 ms at a time, an interrupted write is repeated, and any other
// error drops the rest without a report.
void PtyHarness::writeToProgram(std::string_view bytes) {
    while (!bytes.empty() && !masterClosed_) {
        const ssize_t written = ::write(master_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno == EAGAIN) {
            pollfd writable{master_, POLLOUT, 0};
            ::poll(&writable, 1, 50);
        } else if (written < 0 && errno != EINTR) {
            return;
        }
    }
}

void PtyHarness::type(std::string_view bytes) { writeToProgram(bytes); }

// Lets the emulator encode the key, because the bytes depend on the cursor key mode the program
// has set: ESC [ D normally, ESC O D in application mode. The capture pointer is cleared before
// returning, as it points to a local string.
std::string PtyHarness::leftKeyBytes() {
    std::string bytes;
    keyCapture_ = &bytes;
    vterm_keyboard_key(vterm_, VTERM_KEY_LEFT, VTERM_MOD_NONE);
    keyCapture_ = nullptr;
    return bytes;
}

void PtyHarness::sendSignal(int signal) {
    if (pid_ > 0 && !childGone_) ::kill(pid_, signal);
}

// Closing the master side is what the program experiences as a lost terminal. The descriptor
// becomes -1 so the destructor does not close it again, masterClosed_ stops reads and writes, and
// hungUp_ tells waitForExit that there are no modes left to fetch.
void PtyHarness::hangUp() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
    masterClosed_ = true;
    hungUp_ = true;
}

// The emulator and the kernel each keep their own size and must agree, or the program would lay
// out its output for a screen other than the one the tests read.
void PtyHarness::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    // The kernel tells the program's process group with SIGWINCH.
    ::ioctl(master_, TIOCSWINSZ, &size);
}

void PtyHarness::feed(const char* bytes, std::size_t length) {
    // The count and the kept copy are of the bytes as received, before any conversion.
    bytesReceived_ += length;
    if (keepOutput_) kept_.append(bytes, length);
    if (latinOne_) {
        std::string shown;
        // Each byte is its own code point here, so 0xE9 reaches the emulator as C3 A9. The cast
        // matters where char is signed: 0xE9 would otherwise be negative and widen to a huge code
        // point.
        for (std::size_t i = 0; i < length; ++i) appendUtf8(shown, static_cast<unsigned char>(bytes[i]));
        vterm_input_write(vterm_, shown.data(), shown.size());
        vterm_screen_flush_damage(screen_);
        return;
    }
    vterm_input_write(vterm_, bytes, length);
    vterm_screen_flush_damage(screen_);
}

// Waits at most maxWait for the first output, then reads until the non-blocking descriptor has no
// more. With the terminal closed it still sleeps for the full time, so loops that call it do not
// spin.
void PtyHarness::pump(milliseconds maxWait) {
    if (master_ < 0 || masterClosed_) {
        ::poll(nullptr, 0, static_cast<int>(maxWait.count()));  // nothing more can come
        return;
    }
    pollfd readable{master_, POLLIN, 0};
    // A timeout and an interrupted poll both just return; the callers loop and look at their own
    // deadline.
    if (::poll(&readable, 1, static_cast<int>(maxWait.count())) <= 0) return;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got > 0) {
            feed(buffer, static_cast<std::size_t>(got));
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got == 0 || errno == EIO) masterClosed_ = true;  // every program-side descriptor closed
        return;
    }
}

testing::AssertionResult PtyHarness::waitUntil(const std::function<bool()>& condition, std::string_view what,
                                               milliseconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
        // Checked before the deadline and the closed flag, so a condition met by the very last
        // output still counts, and even a zero timeout gets one look.
        if (condition()) return testing::AssertionSuccess();
        const auto now = SteadyClock::now();
        if (now >= deadline || masterClosed_) {
            return testing::AssertionFailure()
                   << "gave up waiting for " << what
                   << (masterClosed_ ? " (the program closed the terminal)" : "") << "\n"
                   << dump();
        }
        // Slices of at most 100 ms let conditions that do not depend on new output be looked at
        // again. Arriving output ends the wait sooner.
        pump(std::min(std::chrono::duration_cast<milliseconds>(deadline - now), milliseconds(100)));
    }
}

testing::AssertionResult PtyHarness::waitForText(int row, int column, std::string_view text,
                                                 milliseconds timeout) {
    // textAt counts cells, so the length is in code points and not in bytes. "Error No." at column
    // 15 has length 9 and is compared with columns 15 to 23.
    const int length = static_cast<int>(codePointCount(text));
    std::ostringstream what;
    what << "\"" << text << "\" at row " << row << ", column " << column;
    return waitUntil([&] { return textAt(row, column, length) == text; }, what.str(), timeout);
}

testing::AssertionResult PtyHarness::waitForExit(ExitStatus& status, milliseconds timeout) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!childGone_) {
        int raw = 0;
        // Does not block, because a program with much left to write could stall on a full terminal
        // buffer; the pump below keeps emptying it until the child can be reaped.
        const pid_t reaped = ::waitpid(pid_, &raw, WNOHANG);
        if (reaped == pid_) {
            childGone_ = true;
            status.exited = WIFEXITED(raw);
            // With exited false the code is the signal number: a program ended by SIGKILL gives
            // exited false and code 9.
            status.code = status.exited ? WEXITSTATUS(raw) : WTERMSIG(raw);
            break;
        }
        if (SteadyClock::now() >= deadline)
            return testing::AssertionFailure() << "the program did not end in time\n" << dump();
        pump(milliseconds(20));
    }
    // Everything the program wrote is in the terminal's buffer by now. Once
    // no process holds the program's side any more, reading ends at once; a
    // leftover writer keeps it open and shows as outputEnded() false.
    for (int attempt = 0; attempt < 20 && !masterClosed_; ++attempt) pump(milliseconds(50));
    if (hungUp_) return testing::AssertionSuccess();  // no terminal left to ask
    // The modes can still be read through the master side after the program has gone, which shows
    // how it left the terminal.
    if (::tcgetattr(master_, &modesAfter_) != 0)
        return testing::AssertionFailure() << "tcgetattr after the end: " << std::strerror(errno);
    return testing::AssertionSuccess();
}

termios PtyHarness::modesNow() const {
    termios modes{};
    ::tcgetattr(master_, &modes);
    return modes;
}

std::string PtyHarness::textAt(int row, int column, int length) const {
    std::string text;
    // Stops at the right edge, so the text can be shorter than asked for: length 10 from column 75
    // of 80 gives six cells. Cells never written read as blanks, which keeps the columns in step.
    for (int c = column; c < column + length && c <= columns_; ++c) {
        const CellLook look = cell(row, c);
        text += look.text.empty() ? " " : look.text;
    }
    return text;
}

std::string PtyHarness::rowText(int row) const { return textAt(row, 1, columns_); }

CellLook PtyHarness::cell(int row, int column) const {
    VTermScreenCell raw{};
    CellLook look;
    // A position outside the screen gives the look of a default CellLook instead of an error.
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw)) return look;
    // A cell can hold a base character followed by combining marks; the list ends at the first
    // zero or when the array is full.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i)
        appendUtf8(look.text, raw.chars[i]);
    look.foreground = paletteIndex(raw.fg, true);
    look.background = paletteIndex(raw.bg, false);
    look.bold = raw.attrs.bold != 0;
    look.blink = raw.attrs.blink != 0;
    look.reverse = raw.attrs.reverse != 0;
    return look;
}

CursorState PtyHarness::cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
    return CursorState{position.row + 1, position.col + 1, cursorVisible_};
}

// The attributes the next written character would get, which no cell shows yet. An attribute
// libvterm cannot supply keeps its CellLook default.
CellLook PtyHarness::pen() const {
    VTermState* state = vterm_obtain_state(vterm_);
    CellLook look;
    VTermValue value{};
    if (vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value))
        look.foreground = paletteIndex(value.color, true);
    if (vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value))
        look.background = paletteIndex(value.color, false);
    if (vterm_state_get_penattr(state, VTERM_ATTR_BOLD, &value)) look.bold = value.boolean != 0;
    if (vterm_state_get_penattr(state, VTERM_ATTR_BLINK, &value)) look.blink = value.boolean != 0;
    if (vterm_state_get_penattr(state, VTERM_ATTR_REVERSE, &value)) look.reverse = value.boolean != 0;
    return look;
}

std::string PtyHarness::dump() const {
    std::ostringstream out;
    const CursorState where = cursor();
    out << "screen " << rows_ << "x" << columns_ << ", cursor at " << where.row << "," << where.column
        << (where.visible ? " (shown)" : " (hidden)")
        << (alternateScreen_ ? ", alternate screen" : ", normal screen") << ", " << bytesReceived_
        << " bytes received\n";
    for (int row = 1; row <= rows_; ++row) {
        out << (row < 10 ? " " : "") << row << " |" << rowText(row) << "|\n     ";
        // Colours as runs: fg/bg and emphasis, with the number of cells.
        int runStart = 1;
        std::string runLook;
        auto lookOf = [&](int column) {
            const CellLook c = cell(row, column);
            std::string text = std::to_string(c.foreground) + "/" + std::to_string(c.background);
            if (c.bold) text += " bold";
            if (c.blink) text += " blink";
            if (c.reverse) text += " reverse";
            return text;
        };
        // Goes one column past the edge, where the look is an empty string. lookOf always contains
        // a slash, so the two differ and the last run is written too. Ten bold cells in a row of
        // 80 could give [1-10 7/4 bold] [11-80 -1/-1].
        for (int column = 1; column <= columns_ + 1; ++column) {
            const std::string current = column <= columns_ ? lookOf(column) : std::string();
            if (column == 1) {
                runLook = current;
            } else if (current != runLook) {
                out << " [" << runStart << "-" << column - 1 << " " << runLook << "]";
                runStart = column;
                runLook = current;
            }
        }
        out << "\n";
    }
    return out.str();
}

// Compares field by field and collects every difference as expected -> actual, so one failure
// message shows all that changed.
testing::AssertionResult sameModes(const termios& expected, const termios& actual) {
    std::ostringstream differences;
    auto compare = [&](const char* name, unsigned long a, unsigned long b) {
        if (a != b) differences << " " << name << " 0x" << std::hex << a << " -> 0x" << b << std::dec;
    };
    compare("c_iflag", expected.c_iflag, actual.c_iflag);
    compare("c_oflag", expected.c_oflag, actual.c_oflag);
    compare("c_cflag", expected.c_cflag, actual.c_cflag);
    compare("c_lflag", expected.c_lflag, actual.c_lflag);
    for (int i = 0; i < NCCS; ++i) {
        const std::string name = "c_cc[" + std::to_string(i) + "]";
        compare(name.c_str(), expected.c_cc[i], actual.c_cc[i]);
    }
    compare("ispeed", cfgetispeed(&expected), cfgetispeed(&actual));
    compare("ospeed", cfgetospeed(&expected), cfgetospeed(&actual));
    if (differences.str().empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "terminal modes differ:" << differences.str();
}

// Takes a copy, so sorting leaves the caller's order alone. {4, 1, 3} gives 3, {1, 2, 3, 10} gives
// (2 + 3) / 2 = 2.5, and an empty list gives 0.
double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each key waits for its prompt, so none is sent before the program asks for it. A failed ASSERT
// leaves only this function; the calling test goes on unless it checks for fatal failures itself.
void startAtMenu(PtyHarness& pty, const std::vector<std::string>& environment,
                 const std::vector<std::string>& command) {
    pty.start(environment, command);
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to continue ? "));
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to begin program ? "));
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
}

// Has to start at the menu and stops at the hardcopy question, which the caller answers. The
// replies follow the order of the prompts, and the carriage return is added here.
void enterDistanceTable(PtyHarness& pty, const std::array<const char*, 6>& replies) {
    ASSERT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
    pty.type("2\r");
    // The "[ 0 ]" is part of the text waited for, so a prompt that shows another number in its
    // brackets does not match.
    const std::pair<int, const char*> prompts[] = {
        {5, "Enter Wavelength [ 0 ] "},
        {7, "Enter EFL of Lens [ 0 ] "},
        {9, "Enter Beam Waist Radius [ 0 ] "},
        {11, "Enter INITIAL Distance to Beam Waist [ 0 ] "},
        {13, "Enter FINAL Distance to Beam Waist [ 0 ] "},
        {15, "Enter INTERVAL between distance calculations [ 0 ] "},
    };
    for (std::size_t i = 0; i < std::size(prompts); ++i) {
        ASSERT_TRUE(pty.waitForText(prompts[i].first, 10, prompts[i].second));
        pty.type(std::string(replies[i]) + "\r");
    }
    ASSERT_TRUE(pty.waitForText(17, 10, "Do you want HARDCOPY printout? <Y> or <N> ? "));
}

// Leaves through the menu's own exit, so the program must be at the menu and must end with status
// 0. A program ended by a signal fails the exited check.
void endFromMenu(PtyHarness& pty) {
    ASSERT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
    pty.type("4\r");
    ExitStatus status;
    ASSERT_TRUE(pty.waitForExit(status));
    EXPECT_TRUE(status.exited);
    EXPECT_EQ(status.code, 0);
}

}  // namespace kw::e2e
