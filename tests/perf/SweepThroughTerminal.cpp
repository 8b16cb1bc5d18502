// How much the screen and the printer cost a long table: a distance sweep of
// 1,000,000 rows with hardcopy to a file, driven through the whole program in
// a real 80x25 pseudo-terminal whose output is drained, against the same rows
// computed and formatted alone.
//
//   build/release/tests/kw_sweep_terminal_bench [rows] [printer path]
// (the printer path defaults to a fresh file; /dev/null shows what the
// screen and the terminal cost on their own)
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "PtyHarness.h"
#include "console/Mask.h"
#include "model/Beam.h"
#include "modes/Sweep.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace kw::e2e;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The rows of the table, computed and formatted by the program's own code,
// without screen or printer.
double computeAndFormatAlone(int rows, std::size_t& characters) {
    kw::BeamParameters beam{0.0006328f, 100.0f, 1.0f, 0.5f};
    kw::FieldMask mask;
    characters = 0;
    const auto start = Clock::now();
    for (int i = 1; i <= rows; ++i) {
        beam.waistDistance = static_cast<float>(i);
        const kw::FocusResult focus = kw::computeFocus(beam, kw::programPi);
        mask.useMask(kw::distanceSweep.rowMask);
        const kw::Extended values[6] = {beam.waistDistance, focus.newWaistDistance, focus.geometricFocus,
                                       kw::focalShift(focus), kw::distanceFromEfl(focus, beam.efl),
                                       focus.newWaistRadius};
        for (kw::Extended value : values) characters += mask.formatField(value).size();
    }
    return seconds(Clock::now() - start);
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    char path[] = "/tmp/kestrelwave-sweep-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 1;
    close(fd);
    const std::string printer = argc > 2 ? argv[2] : path;

    PtyHarness pty;
    pty.start({"KESTRELWAVE_PRINTER=" + printer});
    const auto wait = std::chrono::milliseconds(600000);
    auto answer = [&](int row, int column, const char* prompt, const std::string& reply) {
        if (!pty.waitForText(row, column, prompt, wait)) {
            std::fprintf(stderr, "prompt not shown: %s\n%s", prompt, pty.dump().c_str());
            std::exit(1);
        }
        pty.type(reply + "\r");
    };
    answer(23, 20, "Press <ENTER> to continue ? ", "");
    answer(23, 20, "Press <ENTER> to begin program ? ", "");
    answer(23, 10, "Enter Number of Option you Require ? ", "2");
    answer(5, 10, "Enter Wavelength [ 0 ] ", ".0006328");
    answer(7, 10, "Enter EFL of Lens [ 0 ] ", "100");
    answer(9, 10, "Enter Beam Waist Radius [ 0 ] ", ".5");
    answer(11, 10, "Enter INITIAL Distance to Beam Waist [ 0 ] ", "1");
    answer(13, 10, "Enter FINAL Distance to Beam Waist [ 0 ] ", std::to_string(rows));
    answer(15, 10, "Enter INTERVAL between distance calculations [ 0 ] ", "1");
    if (!pty.waitForText(17, 10, "Do you want HARDCOPY printout? <Y> or <N> ? ", wait)) return 1;
    const std::size_t bytesBefore = pty.bytesReceived();
    const auto start = Clock::now();
    pty.type("Y\r");
    if (!pty.waitForText(23, 20, "Press <ENTER> to return to main menu ? ", wait)) {
        std::fprintf(stderr, "table did not finish\n%s", pty.dump().c_str());
        return 1;
    }
    const double whole = seconds(Clock::now() - start);
    const std::size_t terminalBytes = pty.bytesReceived() - bytesBefore;
    pty.type("\r");
    pty.waitForText(23, 10, "Enter Number of Option you Require ? ", wait);
    pty.type("4\r");
    ExitStatus status;
    pty.waitForExit(status);

    struct stat info {};
    stat(path, &info);
    unlink(path);

    std::size_t characters = 0;
    const double alone = computeAndFormatAlone(rows, characters);
    std::printf("rows                          %d\n", rows);
    std::printf("whole program, pty + file     %.3f s\n", whole);
    std::printf("compute and format alone      %.3f s\n", alone);
    std::printf("ratio                         %.2f\n", whole / alone);
    std::printf("bytes to the terminal         %zu (table run), %zu (whole session)\n", terminalBytes,
                pty.bytesReceived());
    if (printer == path) std::printf("bytes to the printer file     %lld\n", static_cast<long long>(info.st_size));
    std::printf("formatted characters          %zu\n", characters);
    return status.exited && status.code == 0 ? 0 : 1;
}
