// SPDX-License-Identifier: MIT
// A table's hardcopy through a real printer destination: a plain file that is
// appended to, hardcopy after hardcopy.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "HardcopySamples.h"
#include "Headless.h"
#include "ReadFile.h"
#include "platform/PrinterPorts.h"

namespace kw::test {
namespace {

TEST(SweepHardcopy, EachModeAppendsItsExactBytesToAFile) {
    char path[] = "/tmp/kestrelwave-hardcopy-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // Only the unique name is needed from here on, since the port is given the path, not this
    // descriptor.
    close(fd);
    std::string expected;
    for (const HardcopySample& sample : {distanceHardcopySample(), eflHardcopySample()}) {
        // Declared before the program that prints to it, so it is destroyed after it.
        auto port = makeDevicePort(path, 2);
        HeadlessProgram program;
        program.printTo(*port);
        // All keys are queued before run() starts.
        program.keys.type(skipTitlePages);
        program.keys.type(sample.keys);
        program.keys.typeLine("");
        EXPECT_FALSE(program.run()) << sample.name;
        EXPECT_EQ(program.row(3), "                             Kestrelwave Optics") << "back at the menu";
        // Grows with each pass: the second comparison wants the distance bytes followed by the EFL
        // bytes, so a port that truncated the file would fail there.
        expected += sample.bytes;
        EXPECT_EQ(readFile(path), expected) << sample.name;
    }
    // Reached even after a failed comparison, because EXPECT checks do not leave the test.
    unlink(path);
}

}  // namespace
}  // namespace kw::test
