// SPDX-License-Identifier: MIT
// A hardcopy to a device that is not there, in the built program: the error
// screen reports "no printer" (24) at the first header step, and no file
// takes the device's place under /dev.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "AbsentName.h"
#include "PtyHarness.h"

namespace {

using namespace kw::e2e;

TEST(DeviceDestinationE2E, MissingDeviceUnderDevIsErrorTwentyFourAndStaysMissing) {
    namespace fs = std::filesystem;
    const kw::test::AbsentName absent("/dev/kestrelwave-e2e-lp-" + std::to_string(::getpid()));
    ASSERT_TRUE(absent.missingAtStart());
    const fs::path& device = absent.path();
    PtyHarness pty;
    ASSERT_NO_FATAL_FAILURE(
        startAtMenu(pty, {"KESTRELWAVE_PRINTER=" + device.string(), "KESTRELWAVE_PRINTER_TIMEOUT=0.2"}));
    ASSERT_NO_FATAL_FAILURE(enterDistanceTable(pty, {".0006328", "100", ".5", "100", "200", "10"}));
    pty.type("Y\r");

    const bool shown = pty.waitForText(10, 15, "Error No. 24  has occurred at location 682 ");
    const bool created = absent.created();  // removed again with `absent`
    ASSERT_TRUE(shown) << pty.dump();
    EXPECT_FALSE(created) << device << " was created";

    ASSERT_TRUE(pty.waitForText(20, 10, "Press <ENTER> to start over? "));
    pty.pressEnter();
    endFromMenu(pty);
}

}  // namespace
