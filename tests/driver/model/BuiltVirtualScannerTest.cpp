// The model's driver over the virtual scanner built in this tree (QorVSTarsin.dll laid where
// the driver loads it): the start opens it, and INQUIRY, MODE SELECT, SET WINDOW, SCAN and a
// READ go through it; what it does not carry out itself comes back to the driver's own
// transport, where the scripted device receives it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"

namespace {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

class BuiltVirtualScanner : public ModelTest {
protected:
    void SetUp() override {
        ModelTest::SetUp();
        LayVirtualScanner("QorVSTarsin.dll");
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
};

TEST_F(BuiltVirtualScanner, TheScanConditionCommandsAndAReadGoThroughIt) {
    TestVob& v = StartVob();
    ASSERT_TRUE(v.IsVirtualScannerOpen());
    // Page 0xF0 of a 1200-dpi scanner whose window is 10224 by 28000 units: the driver's
    // INQUIRY, then the virtual scanner's own at the window.
    ScriptedReply page;
    page.data = Bytes(
        "06 F0 00 00 23 04 B0 04 B0 00 02 58 02 58 00 64 00 64 01 2C "
        "00 00 27 F0 00 00 6D 60 00 FF FF FF 00 00 00 00 00 00 00");
    device->Queue(page);
    device->Queue(ScriptedReply{});
    device->Queue(page);
    ScannerInquiryInfo info{};
    v.Inquiry(&info, true);
    EXPECT_EQ(info.Basic_X_Resolution, 1200);
    EXPECT_EQ(DeviceGot("12 01 F0 00 28 00").size(), 1u);
    v.ModeSelect();
    const auto modeSelect = DeviceGot("15 10 00 00 0C 00");
    ASSERT_EQ(modeSelect.size(), 1u);
    EXPECT_EQ(modeSelect[0].dataOut, Bytes("00 00 00 00 03 06 00 00 04 B0 00 00"));
    v.SetWindow();
    EXPECT_EQ(DeviceGot("24 00 00 00 00 00 00 00 34 00").size(), 1u);
    v.Scan(false, true);
    EXPECT_EQ(DeviceGot("1B 00 00 00 01 00").size(), 1u);
    // The image READ is the virtual scanner's: it reads the page from the device itself.
    BYTE buffer[64];
    std::memset(buffer, 0xAA, sizeof buffer);
    const BYTE read[10] = {0x28, 0, 0, 0, 0, 0, 0, 0, sizeof buffer, 0};
    v.ExecuteRawRead(read, buffer, sizeof buffer);
    EXPECT_FALSE(DeviceGot("28 00 00 00 00 00").empty());
    // The end closes it: the unload goes through it too, and its threads stop.
    v.EndDriver();
    EXPECT_FALSE(v.IsVirtualScannerOpen());
}

}  // namespace
