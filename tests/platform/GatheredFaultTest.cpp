// SPDX-License-Identifier: MIT
// A table's rows gathered into large writes to a file, against the same
// table sent a row at a time: wherever a file-size limit or a full
// filesystem stops the hardcopy, inside a gathered block or at its edge, the
// file keeps the same bytes, the error names the same row's step, the screen
// shows the same rows and the swept value is kept as the same row had it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Headless.h"
#include "ReadFile.h"
#include "platform/PrinterPorts.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

constexpr int tableRows = 3000;
constexpr std::size_t rowBytes = 81;  // 79 characters and CR LF
// A distance table of rows 1, 2, ... 3000 with hardcopy.
const std::string tableKeys = "2\r.0006328\r100\r.5\r1\r" + std::to_string(tableRows) + "\r1\ry\r";

// A file port, with the rows either gathered as the file allows or sent one
// by one (the oracle); every large send's start is noted.
class FilePort final : public PrinterPort {
   public:
    FilePort(const fs::path& path, bool gather) : port_(makeDevicePort(path, 2)), gather_(gather) {}
    PortResult send(const char* data, std::size_t length) override {
        if (length > 4 * rowBytes) largeSendStarts.push_back(offset_);
        const PortResult result = port_->send(data, length);
        offset_ += result.accepted;
        return result;
    }
    GatheredResult sendPieces(const PortPiece* pieces, std::size_t count) override {
        const GatheredResult result = port_->sendPieces(pieces, count);
        for (std::size_t i = 0; i < result.wholePieces; ++i) offset_ += pieces[i].length;
        offset_ += result.accepted;
        return result;
    }
    PrinterStatus endJob() override { return port_->endJob(); }
    bool takesGatheredRows() const override { return gather_ && port_->takesGatheredRows(); }

    std::vector<std::size_t> largeSendStarts;

   private:
    std::unique_ptr<PrinterPort> port_;
    bool gather_;
    std::size_t offset_ = 0;
};

// The screen as it was just before the error screen cleared it.
class ScreenBeforeError final : public OutputListener {
   public:
    void afterOutput(Screen& screen) override {
        if (frozen) return;
        std::string rows;
        bool blank = true;
        for (int row = 1; row <= Screen::scrollBottom; ++row) {
            const std::string text = screen.trimmedRowText(row);
            blank = blank && text.empty();
            rows += text + "\n";
        }
        if (blank && tableBegun) {
            frozen = true;
            return;
        }
        tableBegun = tableBegun || rows.find("New Beam Waist      Focus") != std::string::npos;
        if (tableBegun) last = rows;
    }
    std::string last;
    bool tableBegun = false;
    bool frozen = false;

    // The last row with text.
    std::string lastRow() const {
        const std::size_t end = last.find_last_not_of('\n');
        if (end == std::string::npos) return "";
        const std::size_t previous = last.rfind('\n', end);
        const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
        return last.substr(start, end - start + 1);
    }
};

struct Outcome {
    std::string bytes;  // what the table added to the file
    std::string error;
    std::string screen;
    std::string lastRow;
    std::string kept;
    std::vector<std::size_t> largeSendStarts;
};

// Runs the table into `path`, which already holds `before` characters.
Outcome runTable(const fs::path& path, bool gather, std::size_t before, const std::string& keys = tableKeys) {
    Outcome outcome;
    FilePort port(path, gather);
    ScreenBeforeError watch;
    {
        HeadlessProgram program;
        program.printTo(port);
        program.screen.setListener(&watch);
        program.keys.type(skipTitlePages);
        program.keys.type(keys);
        EXPECT_FALSE(program.run());
        outcome.error = program.row(10);
        // Leave the error screen; the single point offers the kept distance
        // or EFL.
        const bool efl = keys[0] == '3';
        program.keys.typeLine("");
        program.keys.typeLine("1");
        program.keys.type(efl ? "\r" : "\r\r");
        EXPECT_FALSE(program.run());
        const std::string row = program.row(efl ? 7 : 9);
        const std::size_t open = row.find('[');
        outcome.kept = open == std::string::npos ? row : row.substr(open + 1, row.size() - open - 2);
        program.screen.setListener(nullptr);
    }
    outcome.bytes = readFile(path).substr(before);
    outcome.screen = watch.last;
    outcome.lastRow = watch.lastRow();
    outcome.largeSendStarts = port.largeSendStarts;
    return outcome;
}

// The whole table, unlimited: its bytes, the screen at the closing prompt
// and where each large send began.
Outcome completeTable(bool gather) {
    char folder[] = "/tmp/kestrelwave-gathered-XXXXXX";
    EXPECT_NE(mkdtemp(folder), nullptr);
    const fs::path path = fs::path(folder) / "hardcopy";
    Outcome outcome;
    {
        FilePort port(path, gather);
        HeadlessProgram program;
        program.printTo(port);
        program.keys.type(skipTitlePages);
        program.keys.type(tableKeys);
        EXPECT_FALSE(program.run());
        outcome.screen = program.snapshot();
        outcome.largeSendStarts = port.largeSendStarts;
    }
    outcome.bytes = readFile(path);
    fs::remove_all(folder);
    return outcome;
}

const Outcome& wholeTable() {
    static const Outcome whole = completeTable(true);
    return whole;
}

std::size_t headerBytes() { return wholeTable().bytes.size() - tableRows * rowBytes; }

struct Cut {
    const char* name;
    std::size_t (*offset)();  // characters of the table that fit
};

// The second large send starts where the first one ended.
std::size_t blockEdge() { return wholeTable().largeSendStarts.at(1); }

const Cut cuts[] = {
    {"at the edge of a gathered block", [] { return blockEdge(); }},
    {"one character into a block", [] { return blockEdge() + 1; }},
    {"inside a row in the middle of a block", [] { return blockEdge() + 7 * rowBytes + 40; }},
    {"inside a line end in the middle of a block", [] { return blockEdge() + 7 * rowBytes + 80; }},
    {"at a row's start in the middle of a block", [] { return blockEdge() - 3 * rowBytes; }},
    {"inside a row of the first block", [] { return headerBytes() + 11 * rowBytes + 5; }},
    {"inside a row of the last block, written at the table's end",
     [] { return wholeTable().bytes.size() - 5 * rowBytes + 10; }},
};

// Both runs against each other and against the whole table cut at `cut`.
void expectSameAsOneRowAtATime(const Outcome& gathered, const Outcome& oneByOne, std::size_t cut,
                               const std::string& name) {
    const Outcome& whole = wholeTable();
    ASSERT_GE(whole.largeSendStarts.size(), 2u) << "the table goes out in large sends";
    EXPECT_EQ(oneByOne.largeSendStarts.size(), 0u) << name;
    EXPECT_FALSE(gathered.largeSendStarts.empty()) << name;
    const std::size_t failing = (cut - headerBytes()) / rowBytes;  // from 0
    EXPECT_EQ(oneByOne.bytes, whole.bytes.substr(0, cut)) << name;
    EXPECT_EQ(gathered.bytes, oneByOne.bytes) << name;
    EXPECT_EQ(oneByOne.error, std::string(14, ' ') + "Error No. 27  has occurred at location 750") << name;
    EXPECT_EQ(gathered.error, oneByOne.error) << name;
    const std::string before = whole.bytes.substr(headerBytes() + (failing - 1) * rowBytes, rowBytes - 2);
    EXPECT_EQ(oneByOne.lastRow, before.substr(0, before.find_last_not_of(' ') + 1)) << name;
    EXPECT_EQ(gathered.screen, oneByOne.screen) << name;
    EXPECT_EQ(oneByOne.kept, " " + std::to_string(failing + 1) + " ") << name;
    EXPECT_EQ(gathered.kept, oneByOne.kept) << name;
}

TEST(GatheredRows, AWholeTableShowsAndKeepsTheSameAsOneRowAtATime) {
    const Outcome& gathered = wholeTable();
    const Outcome oneByOne = completeTable(false);
    EXPECT_FALSE(gathered.largeSendStarts.empty());
    EXPECT_TRUE(oneByOne.largeSendStarts.empty());
    EXPECT_NE(oneByOne.screen.find(" 3000.000 "), std::string::npos) << "the last row is shown";
    EXPECT_EQ(gathered.screen, oneByOne.screen);
    EXPECT_EQ(gathered.bytes, oneByOne.bytes);
}

TEST(GatheredRowFaults, ACalculationFaultFindsTheGatheredRowsBeforeItWrittenAndShown) {
    // An EFL table of 201 rows, each too wide for one printer line, then the
    // next EFL overflows.
    const std::string keys = "3\r.0006328\r1000\r.5\r1.394e38\r3.39e38\r1e36\ry\r";
    Outcome outcomes[2];
    for (const bool gather : {true, false}) {
        char folder[] = "/tmp/kestrelwave-gathered-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        outcomes[gather ? 0 : 1] = runTable(fs::path(folder) / "hardcopy", gather, 0, keys);
        fs::remove_all(folder);
    }
    const Outcome& gathered = outcomes[0];
    const Outcome& oneByOne = outcomes[1];
    EXPECT_EQ(oneByOne.error, std::string(14, ' ') + "Error No. 6  has occurred at location 1780");
    EXPECT_GT(oneByOne.bytes.size(), 200 * 150u) << "every row before the fault";
    EXPECT_FALSE(gathered.largeSendStarts.empty());
    EXPECT_EQ(gathered.error, oneByOne.error);
    EXPECT_EQ(gathered.bytes, oneByOne.bytes);
    EXPECT_NE(oneByOne.screen.find("%339400771705106140000000000000000000000.000"), std::string::npos)
        << "the last row is shown";
    EXPECT_EQ(gathered.screen, oneByOne.screen);
    EXPECT_EQ(gathered.kept, oneByOne.kept);
}

// Writes beyond a size fail with EFBIG while it lasts; the signal the
// limit raises is ignored, as the program ignores it.
class FileSizeLimit {
   public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, previous_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

   private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST(GatheredRowFaults, FileSizeLimitMidBlockMatchesOneRowAtATime) {
    for (const Cut& cut : cuts) {
        const std::size_t offset = cut.offset();
        Outcome outcomes[2];
        for (const bool gather : {true, false}) {
            char folder[] = "/tmp/kestrelwave-gathered-XXXXXX";
            ASSERT_NE(mkdtemp(folder), nullptr);
            const fs::path path = fs::path(folder) / "hardcopy";
            {
                FileSizeLimit limit(offset);
                outcomes[gather ? 0 : 1] = runTable(path, gather, 0);
            }
            fs::remove_all(folder);
        }
        expectSameAsOneRowAtATime(outcomes[0], outcomes[1], offset, cut.name);
    }
}

// A small tmpfs of this process's own, in a mount namespace of its own.
class SmallFilesystem {
   public:
    SmallFilesystem() {
        if (unshare(CLONE_NEWNS) != 0) return;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return;
        char folder[] = "/tmp/kestrelwave-full-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        folder_ = folder;
        mounted_ = mount("kestrelwave-test", folder, "tmpfs", 0, "size=256k") == 0;
    }
    ~SmallFilesystem() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
        if (!folder_.empty()) rmdir(folder_.c_str());
    }
    bool mounted() const { return mounted_; }
    const std::string& folder() const { return folder_; }

    // Fills `path` up to where the filesystem then holds only `room` more
    // characters of it: the space left is measured by filling it.
    bool leaveRoom(const fs::path& path, std::size_t room) const {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return false;
        const std::string block(4096, 'x');
        std::size_t capacity = 0;
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n <= 0) break;
            capacity += static_cast<std::size_t>(n);
        }
        const bool fits = capacity >= room && ::ftruncate(fd, static_cast<off_t>(capacity - room)) == 0;
        ::close(fd);
        return fits;
    }

   private:
    std::string folder_;
    bool mounted_ = false;
};

TEST(GatheredRowFaults, FullFilesystemMidBlockMatchesOneRowAtATime) {
    SmallFilesystem filesystem;
    if (!filesystem.mounted()) GTEST_SKIP() << "no mount namespace of its own for a small tmpfs";
    for (const Cut& cut : cuts) {
        const std::size_t offset = cut.offset();
        // Whole pages only: the table's characters fit up to a page's end.
        const std::size_t room = (offset / 4096 + 1) * 4096;
        Outcome outcomes[2];
        for (const bool gather : {true, false}) {
            const fs::path path = fs::path(filesystem.folder()) / "hardcopy";
            ASSERT_TRUE(filesystem.leaveRoom(path, room));
            const std::size_t before = fs::file_size(path);
            // The file's end shifted so that the page boundary falls at the cut.
            const std::size_t shift = room - offset;
            const std::string pad(shift, 'p');
            {
                const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
                ASSERT_GE(fd, 0);
                ASSERT_EQ(::write(fd, pad.data(), pad.size()), static_cast<ssize_t>(pad.size()));
                ::close(fd);
            }
            outcomes[gather ? 0 : 1] = runTable(path, gather, before + shift);
            fs::remove(path);
        }
        expectSameAsOneRowAtATime(outcomes[0], outcomes[1], offset, cut.name);
    }
}

}  // namespace
}  // namespace kw::test
