// The spooler library as opened at run time: every function the stubs
// forward to is there, and a library that cannot be opened is reported with
// its cause and leaves the spooler port not answering.
#include <gtest/gtest.h>

#include <string>

#include "platform/CupsLibrary.h"

namespace {

TEST(CupsLibrary, TheInstalledLibraryHasEveryForwardedFunction) {
    EXPECT_EQ(kw::spoolerLibraryProblemFor(kw::spoolerLibraryName), "");
}

TEST(CupsLibrary, AMissingLibraryIsNamedInTheProblem) {
    const std::string problem = kw::spoolerLibraryProblemFor("libkestrelwave-no-spooler.so.2");
    EXPECT_NE(problem.find("libkestrelwave-no-spooler.so.2"), std::string::npos) << problem;
}

TEST(CupsLibrary, ALibraryWithoutTheFunctionsIsNamedInTheProblem) {
    // The C library opens but is no spooler library.
    const std::string problem = kw::spoolerLibraryProblemFor("libc.so.6");
    EXPECT_NE(problem.find("has no function cups"), std::string::npos) << problem;
}

TEST(CupsLibrary, NoProblemIsReportedBeforeTheLibraryIsNeeded) {
    // This process has not printed to a queue.
    EXPECT_EQ(kw::spoolerLibraryProblem(), "");
}

}  // namespace
