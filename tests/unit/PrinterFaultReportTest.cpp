// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Failure.h"
#include "printer/Printer.h"
#include "printer/PrinterFaultLog.h"
#include "printer/PrinterFaultReport.h"

namespace kw {
namespace {

// The length of the lines of every fault recorded so far.
std::size_t printerFaultsLength() {
    std::size_t length = 0;
    for (const PrinterFault& fault : printerFaults()) length += printerFaultLine(fault, "'/dev/lp0'").size();
    return length;
}

std::string published() {
    const ReportText text = publishedFaultReport();
    return text.data == nullptr ? std::string() : std::string(text.data, text.size);
}

// The log is the run's and keeps every fault: each test looks at what its
// own faults add to the report.
class PrinterFaultReport : public testing::Test {
   protected:
    void SetUp() override { setReportedDestination("'/dev/lp0'"); }
    void TearDown() override { setReportedDestination("the default queue"); }
};

// What a handler would write is, at each step, the lines the main flow
// would print: made as each fault is recorded, not when the run ends.
TEST_F(PrinterFaultReport, IsPublishedAsEachFaultIsRecorded) {
    struct Step {
        int errorNumber;
        int location;
        const char* cause;  // nullptr: none noted
        const char* addedLine;
    };
    const std::vector<Step> steps = {
        {error::outOfPaper, 750, "No space left on device",
         "kestrelwave: error 27 at location 750 (printer out of paper): '/dev/lp0': No space left on "
         "device\n"},
        // Not a printer error: no line.
        {error::divisionByZero, 1020, nullptr, ""},
        {error::printerTimeout, 682, nullptr,
         "kestrelwave: error 24 at location 682 (printer time-out): '/dev/lp0': no cause known\n"},
        {error::printerIoError, 780, "Is a directory",
         "kestrelwave: error 57 at location 780 (printer input/output error): '/dev/lp0': Is a directory\n"},
    };
    std::string expected = published();
    ASSERT_EQ(expected.size(), printerFaultsLength()) << "the report holds the faults so far";
    for (const Step& step : steps) {
        if (step.cause != nullptr) notePrinterCause(ioErrorStatus(), step.cause);
        recordPrinterFault(step.errorNumber, step.location);
        expected += step.addedLine;
        EXPECT_EQ(published(), expected) << "after error " << step.errorNumber;
    }
}

TEST_F(PrinterFaultReport, NamesTheDestinationSetBeforeTheRunAndShowsControlsInTheCause) {
    setReportedDestination("queue 'lab'");
    notePrinterCause(ioErrorStatus(), "stopped\x1b[2J");
    recordPrinterFault(error::printerTimeout, 682);
    const std::string report = published();
    const std::string line = report.substr(report.rfind('\n', report.size() - 2) + 1);
    EXPECT_EQ(line.rfind("kestrelwave: error 24 at location 682 (printer time-out): queue 'lab': stopped", 0),
              0u)
        << line;
    EXPECT_EQ(line.find('\x1b'), std::string::npos) << "an escape reaches standard error as it came";
    EXPECT_EQ(line.back(), '\n');
}

}  // namespace
}  // namespace kw
