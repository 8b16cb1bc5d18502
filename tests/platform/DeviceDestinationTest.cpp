// SPDX-License-Identifier: MIT
// What opening a device or file destination gives, with real objects: names
// under /dev that lead nowhere, a FIFO nobody reads and a device without a
// driver are "no printer there" (24), and nothing is ever created under
// /dev; a plain file elsewhere is created; other refusals are I/O errors.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "AbsentName.h"
#include "ErrorOf.h"
#include "ReadFile.h"
#include "ScopedEnvironment.h"
#include "base/Failure.h"
#include "printer/Printer.h"
#include "platform/PrinterPorts.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnvironment;

using test::errorOf;

// The error the first character sent to `path` gives, 0 for none.
int firstCharacterError(const std::string& path) {
    ScopedEnvironment printer(printerVariable, path);
    ScopedEnvironment patience(printerTimeoutVariable, "0.2");
    auto port = openConfiguredPrinter();
    PrinterChannel channel(*port);
    const int error = errorOf([&] { channel.printerText("x"); });
    channel.endJob();
    return error;
}

using test::readFile;

class DeviceDestination : public ::testing::Test {
   protected:
    void SetUp() override {
        char pattern[] = "/tmp/kw-destination-test.XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        ASSERT_TRUE(missing_.missingAtStart());
        ASSERT_TRUE(shm_.missingAtStart());
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Names no device will ever have, missing at the start; what a fault
    // (or the test itself) makes there goes with the test.
    static std::string tag() { return "kestrelwave-test-" + std::to_string(::getpid()); }
    const test::AbsentName missing_{fs::path("/dev") / tag()};
    const test::AbsentName shm_{fs::path("/dev/shm") / tag()};
    fs::path dir_;
    const fs::path missingNode_ = missing_.path();
    const fs::path shmFile_ = shm_.path();
};

TEST_F(DeviceDestination, NamesThatLeadNowhereUnderDevAreNoPrinterAndStayUncreated) {
    fs::create_symlink(missingNode_, dir_ / "link-to-missing-device");
    fs::create_symlink(dir_ / "link-to-missing-device", dir_ / "link-to-link");
    fs::create_symlink("link-to-link", dir_ / "relative-link-to-link");
    const fs::path relative = fs::relative(missingNode_, fs::current_path());
    ASSERT_EQ(::mkfifo((dir_ / "printer.fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        fs::path path;
        fs::path mustNotExist;
    };
    const Case cases[] = {
        {"a missing node", missingNode_, missingNode_},
        {"a node in a missing directory", missingNode_ / "lp0", missingNode_},
        {"through a link that points at a missing node", dir_ / "link-to-missing-device", missingNode_},
        {"through a chain of links", dir_ / "relative-link-to-link", missingNode_},
        {"a roundabout path", dir_ / ".." / ".." / "dev" / "." / missingNode_.filename(), missingNode_},
        {"a relative path", "./" / relative, missingNode_},
        {"a file on the tmpfs under /dev", shmFile_, shmFile_},
        {"a FIFO that nobody reads", dir_ / "printer.fifo", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstCharacterError(c.path.string()), error::printerTimeout) << c.name;
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(c.mustNotExist))) << c.name << ": created";
        }
    }
}

TEST_F(DeviceDestination, DeviceWithoutADriverIsNoPrinter) {
    // Major 240 is set aside for local use: no driver answers for it.
    const fs::path node = dir_ / "lp";
    if (::mknod(node.c_str(), S_IFCHR | 0600, makedev(240, 0)) != 0) {
        GTEST_SKIP() << "device nodes cannot be made here";
    }
    EXPECT_EQ(firstCharacterError(node.string()), error::printerTimeout);
}

TEST_F(DeviceDestination, ExistingFilesUnderDevAndNewFilesElsewhereAreWritten) {
    EXPECT_EQ(firstCharacterError("/dev/null"), 0);

    const fs::path fresh = dir_ / "hardcopy.txt";
    EXPECT_EQ(firstCharacterError(fresh.string()), 0);
    EXPECT_EQ(firstCharacterError(fresh.string()), 0);
    EXPECT_EQ(readFile(fresh), "xx");

    // A plain file under /dev needs a place there to make one, the tmpfs
    // /dev/shm, which a minimal root may lack.
    std::ofstream fixture(shmFile_, std::ios::binary);
    fixture << "earlier\r\n";
    fixture.close();
    if (!fixture) {
        const std::string why = std::strerror(errno);
        GTEST_SKIP() << "no plain file can be made under /dev here (" << shmFile_.string() << ": " << why
                     << "); the rest of the test ran";
    }
    EXPECT_EQ(firstCharacterError(shmFile_.string()), 0);
    EXPECT_EQ(readFile(shmFile_), "earlier\r\nx");
}

TEST_F(DeviceDestination, OtherRefusalsAreInputOutputErrors) {
    fs::create_symlink(dir_ / "loop-b", dir_ / "loop-a");
    fs::create_symlink(dir_ / "loop-a", dir_ / "loop-b");
    // No permission: a read-only file, or for root, who may write any file,
    // a kernel file that is read-only for everyone.
    fs::path readOnly = dir_ / "read-only.txt";
    if (::geteuid() == 0) {
        readOnly = "/sys/kernel/notes";
    } else {
        std::ofstream(readOnly) << "";
        fs::permissions(readOnly, fs::perms::owner_read);
    }
    struct Case {
        const char* name;
        fs::path path;
    };
    const Case cases[] = {
        {"a directory", dir_},
        {"a directory under /dev", "/dev/pts"},
        {"no permission", readOnly},
        {"a loop of links", dir_ / "loop-a"},
        {"a name too long", dir_ / std::string(300, 'n')},
        {"a missing directory elsewhere", dir_ / "missing" / "hardcopy.txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(firstCharacterError(c.path.string()), error::printerIoError) << c.name;
    }
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

}  // namespace
}  // namespace kw
