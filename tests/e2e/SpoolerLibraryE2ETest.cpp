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

TEST(SpoolerLibraryE2E, TitlePageRunsWithoutTheSpoolerLibraryMapped) {
    PtyHarness pty;
    pty.start();  // the spooler's default destination: a queue
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to continue ? "));
    const std::string maps = contents("/proc/" + std::to_string(pty.pid()) + "/maps");
    ASSERT_NE(maps.find("libc.so"), std::string::npos) << maps;  // the maps were read
    EXPECT_EQ(maps.find("libcups"), std::string::npos) << maps;
    pty.pressEnter();
    ASSERT_TRUE(pty.waitForText(23, 20, "Press <ENTER> to begin program ? "));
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

}  // namespace
