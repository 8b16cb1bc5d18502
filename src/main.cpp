// kestrelwave: the calculator in the user's terminal.
#include <unistd.h>

#include <cstdio>
#include <exception>

#include "console/Failure.h"
#include "console/Screen.h"
#include "platform/PrinterPorts.h"
#include "platform/Signals.h"
#include "platform/SystemClock.h"
#include "platform/Terminal.h"
#include "shell/Program.h"

int main() {
    // The program is a full-screen terminal program and nothing else: no
    // arguments are read, and without a terminal there is nothing to show.
    if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
        std::fputs("kestrelwave: standard input and standard output must be a terminal\n", stderr);
        return 2;
    }
    try {
        std::unique_ptr<kw::PrinterPort> printer = kw::openConfiguredPrinter();
        kw::SystemClock clock;
        kw::Terminal terminal;
        kw::Screen screen;
        screen.setListener(&terminal);
        try {
            const int status = kw::runProgram(kw::Devices{screen, terminal, *printer, clock});
            screen.setListener(nullptr);
            terminal.finish(screen);
            return status;
        } catch (const kw::RunEnded& ended) {
            // A signal or the terminal gone: what was sent is printed (the
            // open job is finished, not withdrawn), then the terminal is
            // given back.
            screen.setListener(nullptr);
            printer->endJob();
            terminal.restore();
            return ended.exitStatus();
        } catch (const kw::Failure& failure) {
            screen.setListener(nullptr);
            terminal.restore();
            std::fprintf(stderr, "kestrelwave: error %d at location %d while reporting an earlier error\n",
                         failure.errorNumber(), failure.location());
            return 1;
        } catch (const std::exception& problem) {
            screen.setListener(nullptr);
            terminal.restore();
            std::fprintf(stderr, "kestrelwave: %s\n", problem.what());
            return 1;
        }
    } catch (const kw::TerminalError& problem) {
        std::fprintf(stderr, "kestrelwave: %s\n", problem.what());
        return 2;
    }
}
