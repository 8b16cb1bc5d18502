// SPDX-License-Identifier: MIT
// How much the screen and the printer cost a long table: a distance sweep of
// 1,000,000 rows with hardcopy to a file, driven through the whole program in
// a real 80x25 pseudo-terminal whose output is drained, against a bare C loop
// that computes the same rows, prints them with printf and writes each with
// one write(2) to a file in the same folder (bench/BareRows.c), against the
// same loop through a 64 KiB stdio buffer, and against
// the same rows computed and formatted alone by the program's own code.
//
//   build/release/bench/kw_sweep_terminal_bench [rows] [printer path] [rounds] [program]
// (the printer path defaults to a fresh file, also when given as ""; /dev/null shows what the
// screen and the terminal cost on their own; the program defaults to the one built with the
// benchmark). Each round runs the program, then the C loops, so that rounds alternate them on
// a busy machine; the medians of the rounds' ratios come last.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "BareRows.h"
#include "PtyHarness.h"
#include "program/CopyFloor.h"
#include "numbers/Mask.h"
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
        const kw::Extended values[6] = {beam.waistDistance,
                                        focus.newWaistDistance,
                                        focus.geometricFocus,
                                        kw::focalShift(focus),
                                        kw::distanceFromEfl(focus, beam.efl),
                                        focus.newWaistRadius};
        for (kw::Extended value : values) characters += mask.formatField(value).size();
    }
    return seconds(Clock::now() - start);
}

struct SessionResult {
    double seconds = 0;
    std::size_t terminalBytes = 0;  // during the table
    std::size_t sessionBytes = 0;   // the whole run
    bool ok = false;
};

// The whole program: the distance table with hardcopy, timed from the reply
// to the hardcopy question until the closing prompt is on the screen.
SessionResult runProgram(int rows, const std::string& printer, const std::string& program,
                         const std::string& threads) {
    PtyHarness pty;
    std::vector<std::string> environment{"KESTRELWAVE_PRINTER=" + printer};
    if (!threads.empty()) environment.push_back("KESTRELWAVE_THREADS=" + threads);
    pty.start(environment, {program});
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
    SessionResult result;
    if (!pty.waitForText(17, 10, "Do you want HARDCOPY printout? <Y> or <N> ? ", wait)) return result;
    const std::size_t bytesBefore = pty.bytesReceived();
    const auto start = Clock::now();
    pty.type("Y\r");
    if (!pty.waitForText(23, 20, "Press <ENTER> to return to main menu ? ", wait)) {
        std::fprintf(stderr, "table did not finish\n%s", pty.dump().c_str());
        return result;
    }
    result.seconds = seconds(Clock::now() - start);
    result.terminalBytes = pty.bytesReceived() - bytesBefore;
    pty.type("\r");
    pty.waitForText(23, 10, "Enter Number of Option you Require ? ", wait);
    pty.type("4\r");
    ExitStatus status;
    pty.waitForExit(status);
    result.sessionBytes = pty.bytesReceived();
    result.ok = status.exited && status.code == 0;
    return result;
}

long long fileSize(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const std::string program = argc > 4 && *argv[4] != '\0' ? argv[4] : KW_BINARY;
    const std::string threads = argc > 5 ? argv[5] : "";
    char folder[] = "/tmp/kestrelwave-sweep-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string ownFile = std::string(folder) + "/program.txt";
    const std::string printer = argc > 2 && *argv[2] != '\0' ? argv[2] : ownFile;
    // Beside the program's file, unless that is a device.
    const std::string printerFolder = printer.substr(0, printer.find_last_of('/') + 1);
    const bool besidePrinter = printer != ownFile && printerFolder != "/dev/" &&
                               printerFolder.rfind("/dev/", 0) != 0 && !printerFolder.empty();
    const std::string referenceFile =
        (besidePrinter ? printerFolder : std::string(folder) + "/") + "kestrelwave-bare-rows.txt";

    bool ok = true;
    SessionResult last;
    long long printedBytes = -1;
    std::vector<double> bareRatios, bufferedRatios, copyRatios;
    const std::string copyFile = std::string(folder) + "/copy.txt";
    std::printf("rows                          %d\n", rows);
    std::printf("KESTRELWAVE_THREADS           %s\n", threads.empty() ? "unset" : threads.c_str());
    for (int round = 1; round <= rounds; ++round) {
        unlink(ownFile.c_str());
        last = runProgram(rows, printer, program, threads);
        ok = ok && last.ok;
        double floor = -1;
        if (printer == ownFile) {
            printedBytes = fileSize(ownFile);
            floor = kw::bench::catSeconds(ownFile, copyFile);
            if (floor > 0) copyRatios.push_back(last.seconds / floor);
        }
        // The buffered loop right after the program, so that the ratio the
        // goal is set in compares runs a moment apart.
        const double buffered = bareBufferedRowsSeconds(rows, referenceFile.c_str());
        const long long bufferedBytes = fileSize(referenceFile);
        unlink(referenceFile.c_str());
        const double bare = bareRowsSeconds(rows, referenceFile.c_str());
        const long long bareBytes = fileSize(referenceFile);
        unlink(referenceFile.c_str());
        if (bare < 0 || buffered < 0 || bufferedBytes != bareBytes) {
            std::fprintf(stderr, "cannot write %s\n", referenceFile.c_str());
            return 1;
        }
        bareRatios.push_back(last.seconds / bare);
        bufferedRatios.push_back(last.seconds / buffered);
        std::printf(
            "round %d: whole program %.3f s, bare C loop %.3f s (%lld bytes), ratio %.2f; "
            "buffered bare C loop %.3f s, ratio %.2f\n",
            round, last.seconds, bare, bareBytes, last.seconds / bare, buffered, last.seconds / buffered);
        if (floor > 0)
            std::printf("         cat of its hardcopy %.3f s, ratio %.2f\n", floor, last.seconds / floor);
    }
    unlink(ownFile.c_str());
    rmdir(folder);
    std::printf("median ratio                  %.2f to the bare C loop, %.2f to the buffered one\n",
                median(bareRatios), median(bufferedRatios));
    if (!copyRatios.empty())
        std::printf("median ratio to cat           %.2f (%zu rounds)\n", median(copyRatios),
                    copyRatios.size());

    std::size_t characters = 0;
    const double alone = computeAndFormatAlone(rows, characters);
    std::printf("compute and format alone      %.3f s\n", alone);
    std::printf("bytes to the terminal         %zu (table run), %zu (whole session), %.3f per row\n",
                last.terminalBytes, last.sessionBytes, static_cast<double>(last.terminalBytes) / rows);
    if (printedBytes >= 0) std::printf("bytes to the printer file     %lld\n", printedBytes);
    std::printf("formatted characters          %zu\n", characters);
    return ok ? 0 : 1;
}
