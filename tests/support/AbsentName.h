// SPDX-License-Identifier: MIT
#pragma once
// A name outside the test's own folder that the test needs to be missing: a
// device under /dev that is not there, a socket nobody serves. The test
// checks first that it is missing, and says so plainly when it is not (a
// run of a faulty build that was killed before it could tidy up, or a
// machine that really has it); what the run makes there, a fault's plain
// file or directory, is removed again when this object goes, pass or fail.
// Nothing that was there before is touched, and never a device node.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kw::test {

class AbsentName {
   public:
    explicit AbsentName(std::filesystem::path path) : path_(std::move(path)) {
        std::error_code failed;
        wasMissing_ = !std::filesystem::exists(std::filesystem::symlink_status(path_, failed));
    }
    ~AbsentName() {
        if (wasMissing_ && created()) removeMade(path_);
    }
    AbsentName(const AbsentName&) = delete;
    AbsentName& operator=(const AbsentName&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }

    // Whether the name was missing when the test began, as it needs.
    testing::AssertionResult missingAtStart() const {
        if (wasMissing_) return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << path_.string()
               << " exists already, so this test cannot show what a missing name does; it was not made by "
                  "this run and is left as it is (remove it by hand if an earlier run left it)";
    }
    // Whether something is at the name now that was not there at the start.
    bool created() const {
        std::error_code failed;
        return wasMissing_ && std::filesystem::exists(std::filesystem::symlink_status(path_, failed));
    }

   private:
    // Removes what is at `path` without following links: files, links,
    // FIFOs and sockets, directories once emptied; device nodes stay.
    static void removeMade(const std::filesystem::path& path) {
        namespace fs = std::filesystem;
        std::error_code failed;
        const fs::file_status status = fs::symlink_status(path, failed);
        if (failed || fs::is_character_file(status) || fs::is_block_file(status)) return;
        if (fs::is_directory(status)) {
            std::vector<fs::path> entries;
            for (const fs::directory_entry& entry : fs::directory_iterator(path, failed))
                entries.push_back(entry.path());
            for (const fs::path& entry : entries) removeMade(entry);
        }
        fs::remove(path, failed);  // a directory that still holds a node stays
    }

    std::filesystem::path path_;
    bool wasMissing_ = false;
};

}  // namespace kw::test
