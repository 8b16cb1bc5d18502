// SPDX-License-Identifier: MIT
// The spooler library is loaded only for a hardcopy to a queue: the title
// page runs without it, and where it cannot be opened such a hardcopy is
// "no printer" (24) with the cause on standard error once the terminal is
// given back.
#include <cups/cups.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "PtyHarness.h"

namespace {

namespace fs = std::filesystem;
using namespace kw::e2e;

std::string contents(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The printer of these runs is a queue (the harness's own default is
// /dev/null, which needs no spooler library at all).
constexpr const char* queuePrinter = "KESTRELWAVE_PRINTER=kestrelwave-e2e-queue";

bool spoolerLibraryMapped(const PtyHarness& pty) {
    const std::string maps = contents("/proc/" + std::to_string(pty.pid()) + "/maps");
    EXPECT_NE(maps.find("libc.so"), std::string::npos) << maps;  // the maps were read
    return maps.find("libcups") != std::string::npos;
}

TEST(SpoolerLibraryE2E, TitlePageRunsWithoutTheSpoolerLibraryMapped) {
    PtyHarness pty;
    pty.start({queuePrinter});
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to continue ? "));
    EXPECT_FALSE(spoolerLibraryMapped(pty));
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to begin program ? "));
    pty.pressEnter();
    endFromMenu(pty);
}

// An error that is no printer's ends whatever hardcopy is open, and there
// is none: the library stays unloaded. A hardcopy then, to a spooler that
// is not running, shows that the check sees the library once it is loaded.
TEST(SpoolerLibraryE2E, AnErrorScreenWithoutAHardcopyLoadsNoSpoolerLibrary) {
    char folder[] = "/tmp/kestrelwave-nospooler-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    struct Removed {
        const char* dir;
        ~Removed() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removed{folder};
    PtyHarness pty;
    startAtMenu(pty, {queuePrinter, std::string("CUPS_SERVER=") + folder + "/no-cupsd.sock"});
    pty.type("1e39\r");
    ASSERT_TRUE(pty.waitForText(10, 15, "Error No. 6  has occurred at location 185 "));
    ASSERT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
    EXPECT_FALSE(spoolerLibraryMapped(pty));
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
    pty.type("2\r.0006328\r100\r.5\r100\r200\r10\ry\r");
    ASSERT_TRUE(pty.waitForText(10, 15, "Error No. 24  has occurred at location 682 ")) << pty.dump();
    EXPECT_TRUE(spoolerLibraryMapped(pty)) << "the hardcopy loaded no library: the check sees nothing";
    ASSERT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
    pty.pressEnter();
    endFromMenu(pty);
}

class MissingSpoolerLibrary : public testing::Test {
   protected:
    void SetUp() override {
        Dl_info info{};
        // This test links the library: where the system keeps it.
        if (::dladdr(reinterpret_cast<void*>(&cupsServer), &info) == 0 || info.dli_fname == nullptr)
            GTEST_SKIP() << "cannot tell where the spooler library is";
        library_ = fs::canonical(info.dli_fname);
        char folder[] = "/tmp/kestrelwave-nocups-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
        std::ofstream(dir_ / "empty");
        // A private mount namespace hides the library from the program
        // alone: root only.
        const std::string probe = "unshare -m sh -c 'mount --bind " + (dir_ / "empty").string() + " " +
                                  library_.string() + "' >/dev/null 2>&1";
        if (::geteuid() != 0 || std::system(probe.c_str()) != 0)
            GTEST_SKIP() << "no private mount namespace here (needs root and unshare)";
    }
    void TearDown() override {
        std::error_code ignored;
        if (!dir_.empty()) fs::remove_all(dir_, ignored);
    }

    std::string hardcopyWith(const fs::path& standIn);

    fs::path library_;
    fs::path dir_;
};

// A hardcopy to a queue with standIn mounted where the spooler library is:
// error 24 on the screen, and what standard error said once the run ended.
std::string MissingSpoolerLibrary::hardcopyWith(const fs::path& standIn) {
    const fs::path errorFile = dir_ / "stderr";
    PtyHarness pty;
    startAtMenu(pty,
                {"KESTRELWAVE_PRINTER=kestrelwave-e2e-queue", "KW_STAND_IN=" + standIn.string(),
                 "KW_LIBRARY=" + library_.string(), "KW_STDERR=" + errorFile.string()},
                {"/usr/bin/unshare", "-m", "/bin/sh", "-c",
                 "mount --bind \"$KW_STAND_IN\" \"$KW_LIBRARY\" && exec \"$0\" 2>\"$KW_STDERR\"", KW_BINARY});
    enterDistanceTable(pty, {".0006328", "100", ".5", "100", "200", "10"});
    if (testing::Test::HasFatalFailure()) return {};
    pty.type("Y\r");
    EXPECT_TRUE(pty.waitForText(10, 15, "Error No. 24  has occurred at location 682 "));
    // Nothing on standard error while the screens are up.
    EXPECT_EQ(contents(errorFile), "");
    EXPECT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
    pty.pressEnter();
    endFromMenu(pty);
    return contents(errorFile);
}

TEST_F(MissingSpoolerLibrary, HardcopyToAQueueIsErrorTwentyFourWithTheCauseOnStandardError) {
    const std::string said = hardcopyWith(dir_ / "empty");
    EXPECT_EQ(
        said.rfind("kestrelwave: error 24 at location 682 (printer time-out): queue 'kestrelwave-e2e-queue': "
                   "the spooler library libcups.so.2 is missing: ",
                   0),
        0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(MissingSpoolerLibrary, ALibraryWithoutAFunctionIsNamedByTheFunctionItLacks) {
    // The C library in the spooler library's place: it opens, and has none
    // of the spooler's functions.
    Dl_info info{};
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::getpid), &info), 0);
    ASSERT_NE(info.dli_fname, nullptr);
    const std::string said = hardcopyWith(fs::canonical(info.dli_fname));
    EXPECT_EQ(said,
              "kestrelwave: error 24 at location 682 (printer time-out): queue 'kestrelwave-e2e-queue': "
              "libcups.so.2 has no function cupsWriteRequestData\n");
}

// A spooler library that opens but lacks a function the program calls
// (httpConnect2, the first of a hardcopy): found first on the library path,
// it is refused whole, so no call reaches the missing function. The
// hardcopy is error 24 with the missing function named, and the run goes on
// to its ordinary end.
TEST(SpoolerLibraryE2E, LibraryWithoutAFunctionIsErrorTwentyFourWithTheFunctionNamedAndNoCrash) {
    const fs::path stub = fs::path(KW_SPOOLER_WITHOUT_A_FUNCTION) / "libcups.so.2";
    ASSERT_TRUE(fs::exists(stub)) << stub << " was not built";
    char folder[] = "/tmp/kestrelwave-stubcups-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const fs::path dir = folder;
    struct Removed {
        const fs::path& dir;
        ~Removed() {
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    } removed{dir};
    const fs::path errorFile = dir / "stderr";
    {
        PtyHarness pty;
        startAtMenu(pty,
                    {"KESTRELWAVE_PRINTER=kestrelwave-e2e-queue",
                     "LD_LIBRARY_PATH=" + stub.parent_path().string(), "KW_STDERR=" + errorFile.string()},
                    {"/bin/sh", "-c", "exec \"$0\" 2>\"$KW_STDERR\"", KW_BINARY});
        ASSERT_NO_FATAL_FAILURE(enterDistanceTable(pty, {".0006328", "100", ".5", "100", "200", "10"}));
        pty.type("Y\r");
        ASSERT_TRUE(pty.waitForText(10, 15, "Error No. 24  has occurred at location 682 ")) << pty.dump();
        ASSERT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
        // Once more: the library is not tried again, and refused again.
        pty.pressEnter();
        ASSERT_TRUE(pty.waitForText(23, 10, "Enter Number of Option you Require ? "));
        pty.type("2\r.0006328\r100\r.5\r100\r200\r10\ry\r");
        ASSERT_TRUE(pty.waitForText(10, 15, "Error No. 24  has occurred at location 682 ")) << pty.dump();
        ASSERT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
        pty.pressEnter();
        endFromMenu(pty);  // exit status 0: no crash on the way
    }
    const std::string line =
        "kestrelwave: error 24 at location 682 (printer time-out): queue 'kestrelwave-e2e-queue': "
        "libcups.so.2 has no function httpConnect2\n";
    EXPECT_EQ(contents(errorFile), line + line);
}

}  // namespace
