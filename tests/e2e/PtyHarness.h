// SPDX-License-Identifier: MIT
#pragma once
// Runs the built program in a real pseudo-terminal and reads its screen
// through a terminal emulator, as a user's terminal would show it.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace kw::e2e {

using std::chrono::milliseconds;

// A safety net, far above the usual milliseconds: the checks poll and return
// as soon as the screen is right; the time only matters when something is
// wrong, and a loaded machine (two cores, qemu, the sanitizers) must not
// reach it.
inline constexpr milliseconds defaultWait{60000};

// One cell as the emulator shows it. Colours are palette numbers, -1 for the
// terminal's default colour.
struct CellLook {
    std::string text;  // the glyph as UTF-8 ("" for an empty cell)
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
};

struct CursorState {
    int row = 0;  // 1-based
    int column = 0;
    bool visible = true;
};

// Exit of the child: how it ended.
struct ExitStatus {
    bool exited = false;  // false: killed by a signal
    int code = 0;         // exit status, or the signal number
};

class PtyHarness {
   public:
    explicit PtyHarness(int rows = 25, int columns = 80);
    ~PtyHarness();
    PtyHarness(const PtyHarness&) = delete;
    PtyHarness& operator=(const PtyHarness&) = delete;

    // Starts the program (or another command) in the pseudo-terminal with
    // TERM=xterm-256color and a UTF-8 locale; extras are "NAME=value" and
    // override those.
    void start(const std::vector<std::string>& environmentExtras = {},
               const std::vector<std::string>& command = {});

    // From now on the terminal shows the program's bytes as ISO 8859-1, as
    // a terminal set to an 8-bit encoding does (the text read back is still
    // UTF-8).
    void showLatinOne() { latinOne_ = true; }

    void type(std::string_view bytes);
    void pressEnter() { type("\r"); }
    void sendSignal(int signal);
    // Ends the run as a user would: the key that raises the signal when
    // there is one (typed not null), else the signal sent with kill.
    void typeOrSend(const char* typed, int signal) { typed != nullptr ? type(typed) : sendSignal(signal); }
    // Closes the terminal's master side while the program runs, as a
    // terminal window that is closed does. Nothing more is read after it.
    void hangUp();
    // Changes the window size, as a user dragging the window would.
    void resize(int rows, int columns);

    // Polls the emulated screen until the text stands at row, column (1-based).
    testing::AssertionResult waitForText(int row, int column, std::string_view text,
                                         milliseconds timeout = defaultWait);
    testing::AssertionResult waitUntil(const std::function<bool()>& condition, std::string_view what,
                                       milliseconds timeout = defaultWait);
    // Waits until the child has exited; the screen then holds what it left.
    testing::AssertionResult waitForExit(ExitStatus& status, milliseconds timeout = defaultWait);

    std::string rowText(int row) const;  // all columns, UTF-8, blanks kept
    std::string textAt(int row, int column, int length) const;
    CellLook cell(int row, int column) const;
    CursorState cursor() const;
    // The emulator's current pen: what text written now would look like.
    CellLook pen() const;
    bool onAlternateScreen() const { return alternateScreen_; }
    // What the emulator would send for the Left cursor key now: ESC O D
    // while the program has the keypad in its transmit mode, ESC [ D
    // otherwise. Nothing is sent.
    std::string leftKeyBytes();
    // After waitForExit: no process is left that could write to the terminal.
    bool outputEnded() const { return masterClosed_; }
    int rows() const { return rows_; }
    int columns() const { return columns_; }

    std::size_t bytesReceived() const { return bytesReceived_; }
    // From now on every byte the program writes is also kept as it came.
    void keepOutput() { keepOutput_ = true; }
    const std::string& keptOutput() const { return kept_; }
    // The terminal modes just before the program started and after it ended.
    const termios& modesBeforeStart() const { return modesBefore_; }
    const termios& modesAfterExit() const { return modesAfter_; }
    // The terminal modes right now (as the program or a shell has set them).
    termios modesNow() const;
    pid_t pid() const { return pid_; }

    // The whole screen with its colours, for failure messages.
    std::string dump() const;

    // Reads what the program wrote, waiting at most maxWait for the first byte.
    void pump(milliseconds maxWait);

   private:
    void feed(const char* bytes, std::size_t length);
    void checkSanitizerReports();
    void writeToProgram(std::string_view bytes);

    int rows_;
    int columns_;
    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    bool childGone_ = false;     // reaped
    bool masterClosed_ = false;  // the program's side of the terminal is closed
    bool hungUp_ = false;        // the master was closed by hangUp()
    std::size_t bytesReceived_ = 0;
    bool keepOutput_ = false;
    std::string kept_;
    termios modesBefore_{};
    termios modesAfter_{};
    bool alternateScreen_ = false;
    std::string* keyCapture_ = nullptr;  // where the emulator's output goes instead, while set
    bool cursorVisible_ = true;
    bool latinOne_ = false;
    std::string reportDirectory_;  // where the program's sanitizer reports go
    friend struct EmulatorEvents;
};

// Field-by-field comparison of terminal modes, with a readable difference.
// Starts the program (or another command) and presses Enter through the two
// opening pages to the main menu.
void startAtMenu(PtyHarness& pty, const std::vector<std::string>& environment = {},
                 const std::vector<std::string>& command = {});

// At the main menu, option 2: answers the distance table's six prompts
// (wavelength, EFL, waist radius, initial, final, interval) and waits for
// the hardcopy question.
void enterDistanceTable(PtyHarness& pty, const std::array<const char*, 6>& replies);

// At the main menu, option 4: the program ends, with status 0.
void endFromMenu(PtyHarness& pty);

testing::AssertionResult sameModes(const termios& expected, const termios& actual);

// The median of a set of durations.
double median(std::vector<double> values);

}  // namespace kw::e2e
