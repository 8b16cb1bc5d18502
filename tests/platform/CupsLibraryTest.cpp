// SPDX-License-Identifier: MIT
// The spooler library as opened at run time: every function the stubs
// forward to is there, and a library that cannot be opened is reported with
// its cause and leaves the spooler port not answering.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/CupsLibrary.h"

namespace {

TEST(CupsLibrary, TheInstalledLibraryHasEveryForwardedFunction) {
    EXPECT_EQ(kw::spoolerLibraryProblemFor(kw::spoolerLibraryName), "");
}

TEST(CupsLibrary, AMissingLibraryIsCalledMissing) {
    // The name must be on no library path of this machine.
    void* there = ::dlopen("libkestrelwave-no-spooler.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (there != nullptr) ::dlclose(there);
    ASSERT_EQ(there, nullptr) << "a library named libkestrelwave-no-spooler.so.2 can be opened here, so this "
                                 "test cannot show what a missing one does";
    const std::string problem = kw::spoolerLibraryProblemFor("libkestrelwave-no-spooler.so.2");
    EXPECT_EQ(problem.rfind("the spooler library libkestrelwave-no-spooler.so.2 is missing: ", 0), 0u)
        << problem;
    // The loader's own words follow, naming the file it looked for.
    EXPECT_NE(problem.find("libkestrelwave-no-spooler.so.2", 60), std::string::npos) << problem;
}

TEST(CupsLibrary, ALibraryWithoutAFunctionNamesTheFunctionAndIsNotCalledMissing) {
    // The C library opens but is no spooler library: the first function of
    // the table is the one it lacks.
    EXPECT_EQ(kw::spoolerLibraryProblemFor("libc.so.6"), "libc.so.6 has no function cupsWriteRequestData");
}

TEST(CupsLibrary, NoProblemIsReportedBeforeTheLibraryIsNeeded) {
    // This process has not printed to a queue.
    EXPECT_EQ(kw::spoolerLibraryProblem(), "");
}

}  // namespace
