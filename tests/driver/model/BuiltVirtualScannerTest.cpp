// The model's driver over the virtual scanner built in this tree (QorVSTarsin.dll with the
// low-level driver's wrapper and KLDV3150.dll.org beside it, where the driver loads it, and the
// simulated scanner on a port of this process): the start opens it on the simulated scanner, the
// virtual scanner answers INQUIRY, MODE SELECT and SET WINDOW itself (nothing reaches the
// driver's transport, where the scripted device would receive it), and the end closes it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "SimulatedScanner.h"
#include "commands/ScannerInformation.h"
#include "support/Installation.h"
#include "tovex/wait_testing.h"

namespace {

using tovex::test::RecordedCommand;

class BuiltVirtualScanner : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
        std::string folder = SDK_VobC::VirtualScannerPath();
        folder.erase(folder.find_last_of('\\') + 1);
        for (const char* file : {"KLDV3150.dll", "KLDV3150.dll.org"})
            ASSERT_TRUE(tovex::test::InstallBuilt(file, folder + file));
        // Port 0: the low-level driver looks there first when the still-image device's name
        // (the scripted device's port) is not its scanner.
        scanner = std::make_unique<tovex::sim::SimulatedScanner>();
        ASSERT_TRUE(scanner->PlugIn(0));
    }
    void TearDown() override {
        ModelTest::TearDown();
        scanner.reset();
    }
    // The commands the device received whose block begins with `prefix`.
    std::vector<RecordedCommand> DeviceGot(const std::string& prefix) const {
        const std::vector<BYTE> bytes = Bytes(prefix);
        std::vector<RecordedCommand> found;
        for (const RecordedCommand& command : device->Commands())
            if (command.cdb.size() >= bytes.size() &&
                std::equal(bytes.begin(), bytes.end(), command.cdb.begin()))
                found.push_back(command);
        return found;
    }

    tovex::platform::AutoAdvancingClock clock;
    std::unique_ptr<tovex::sim::SimulatedScanner> scanner;
};

TEST_F(BuiltVirtualScanner, TheScanConditionCommandsAreAnsweredThroughTheLowLevelDriver) {
    TestVob& v = StartVob();
    ASSERT_TRUE(v.IsVirtualScannerOpen());
    // The virtual scanner found the simulated scanner and talks to it.
    EXPECT_FALSE(scanner->Controller().Traffic().empty());
    // INQUIRY, MODE SELECT and SET WINDOW are the virtual scanner's: nothing reaches the
    // device. Page 0xF0 is the virtual scanner's own (basic resolutions 1200).
    const std::size_t sent = device->Commands().size();
    ScannerInquiryInfo info{};
    v.Inquiry(&info, true);
    EXPECT_EQ(info.Basic_X_Resolution, 1200);
    v.ModeSelect();
    v.SetWindow();
    EXPECT_EQ(device->Commands().size(), sent);
    EXPECT_TRUE(DeviceGot("12 01 F0 00 28 00").empty());
    EXPECT_TRUE(DeviceGot("15 10 00 00 0C 00").empty());
    EXPECT_TRUE(DeviceGot("24 00 00 00 00 00 00 00 34 00").empty());
    // The end closes it: the unload goes through it too, and its threads stop.
    v.EndDriver();
    EXPECT_FALSE(v.IsVirtualScannerOpen());
}

}  // namespace
