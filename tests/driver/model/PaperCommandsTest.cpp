// The Tovex's paper and scan-condition commands: their bytes (one table), the chute state
// before every OBJECT POSITION, the front side's margin READ, the colour table's side and kind,
// and the chute READ of a driver not yet started.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"

namespace {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

// The tests script the device's answers, call one method of the model, then check the commands
// recorded, the data kept and the error thrown. Replies are taken in the order they were queued,
// so a test must queue them before the call and in the order the driver will send its commands.
class PaperCommands : public ModelTest {
protected:
    void QueueData(const std::string& hex) {
        ScriptedReply reply;
        reply.data = Bytes(hex);
        device->Queue(reply);
    }
    // The command fails with CHECK CONDITION (hardware error).
    void QueueFailure() { QueueCheckCondition(0x04, 0x4400); }
};

// One row of the byte table. The whole command sequence is compared, but data out and data length
// are checked for the last command alone, so a chute READ sent ahead of it is checked by its
// command bytes only.
struct PaperGolden {
    const char* name;
    std::function<void(TestVob&)> send;
    std::vector<std::string> cdbs;  // the commands sent, in order
    std::string dataOut;            // the last command's data out
    DWORD dataLength;               // the last command's data length
};

TEST_F(PaperCommands, EachCommandSendsItsBytes) {
    // In the colour rows the side argument is -1 for the back and 1 for the front. The data
    // carries the colour's four bytes high byte first and ends with the level: 0x00FF0000 at 20
    // gives 00 FF 00 00, then 00 00 00 14.
    const std::vector<PaperGolden> goldens = {
        {"stop batch", [](TestVob& v) { v.StopBatch(); }, {"D8 00 00 00 00 00"}, "", 0},
        {"scan duplex", [](TestVob& v) { v.Scan(true, true); }, {"1B 00 00 00 02 00"}, "00 01", 2},
        {"scan simplex", [](TestVob& v) { v.Scan(false, false); }, {"1B 00 00 00 01 00"}, "00", 1},
        {"margin read",
         [](TestVob& v) { v.ReadAmountOfMargin(); },
         {"28 00 80 00 00 01 00 00 10 00"},
         "",
         16},
        {"chute read",
         [](TestVob& v) { v.CheckBizChuteOpened(); },
         {"28 00 8B 00 00 00 00 00 01 00"},
         "",
         1},
        {"load",
         [](TestVob& v) { v.ObjectPosition(1); },
         {"28 00 8B 00 00 00 00 00 01 00", "31 01 00 00 00 00 00 00 00 00"},
         "",
         0},
        {"unload",
         [](TestVob& v) { v.ObjectPosition(0); },
         {"28 00 8B 00 00 00 00 00 01 00", "31 00 00 00 00 00 00 00 00 00"},
         "",
         0},
        {"drop-out colour of the back",
         [](TestVob& v) { v.SendColorTable(-1, true, false, 0x00FF0000, 20); },
         {"2A 00 03 00 DD 00 00 00 08 00"},
         "00 FF 00 00 00 00 00 14",
         8},
        {"emphasis colour of the front",
         [](TestVob& v) { v.SendColorTable(1, false, true, 0x000000FF, 5); },
         {"2A 00 03 00 BC 00 00 00 08 00"},
         "00 00 00 FF 00 00 00 05",
         8},
    };
    for (const PaperGolden& golden : goldens) {
        SCOPED_TRACE(golden.name);
        TestVob& vob = StartVob();
        golden.send(vob);
        const std::vector<RecordedCommand> sent = VobSent();
        // This must stop the test on a mismatch: the loop indexes the row's commands by the count
        // sent, and sent.back() needs at least one command.
        ASSERT_EQ(sent.size(), golden.cdbs.size());
        for (size_t index = 0; index < sent.size(); ++index)
            EXPECT_EQ(sent[index].cdb, Bytes(golden.cdbs[index])) << index;
        EXPECT_EQ(sent.back().dataOut, Bytes(golden.dataOut));
        EXPECT_EQ(sent.back().dataLength, golden.dataLength);
    }
}

// Only bit 0x08 counts. 0C and 08 have it and read as open; F7 has every other bit set and still
// reads as closed, so a test for a non-zero byte would fail here.
TEST_F(PaperCommands, TheChuteBitAloneTellsAnOpenChute) {
    struct Case {
        const char* data;
        bool open;
    };
    for (const Case& c : {Case{"0C", true}, Case{"08", true}, Case{"04", false}, Case{"00", false},
                          Case{"F7", false}}) {
        SCOPED_TRACE(c.data);
        TestVob& vob = StartVob();
        QueueData(c.data);
        EXPECT_EQ(vob.CheckBizChuteOpened(), c.open);
    }
}

TEST_F(PaperCommands, BeforeTheStartTheChuteIsClosedAndOnlyTheStartLineIsLogged) {
    TraceOn();
    // The model is built but not started, so the chute check has to answer closed without sending
    // a READ.
    TestVob& vob = BuildVob();
    EXPECT_FALSE(vob.CheckBizChuteOpened());
    EXPECT_TRUE(device->Commands().empty());
    EXPECT_EQ(LogLinesWith("CheckBizChuteOpened").size(), 1u);
    EXPECT_EQ(LogLinesWith("CheckBizChuteOpened Start").size(), 1u);
    // The widest search text also finds a single line, so neither a result nor a status line
    // mentioning the chute follows the start line.
    EXPECT_TRUE(LogLinesWith("BizChute").size() == 1u);
}

TEST_F(PaperCommands, EveryObjectPositionKeepsTheChuteStateAlsoWhenItFails) {
    TestVob& vob = StartVob();
    // The first load leaves the state open, so that the closed state expected after the failure
    // can only come from the second chute READ.
    QueueData("08");
    vob.ObjectPosition(1);
    EXPECT_TRUE(vob.IsBizChuteOpen());
    // The chute READ succeeds with closed and the OBJECT POSITION after it fails. The state must
    // be stored before the paper command is sent, or the exception would leave the old value.
    QueueData("00");
    QueueFailure();
    try {
        vob.ObjectPosition(1);
        ADD_FAILURE() << "the failed OBJECT POSITION passed";
    } catch (LONG code) {
        EXPECT_LT(code, 0);
    }
    EXPECT_FALSE(vob.IsBizChuteOpen());
}

TEST_F(PaperCommands, ScanClearsTheCounterOfItsSideOnly) {
    TestVob& vob = StartVob();
    // Different non-zero values show which counter a scan clears and that the other is untouched.
    vob.m_Commands.m_lReSamplingFrontCounter = 3;
    vob.m_Commands.m_lReSamplingBackCounter = 4;
    // The second argument chooses the side, here the front, for a simplex scan.
    vob.Scan(false, true);
    EXPECT_EQ(vob.m_Commands.m_lReSamplingFrontCounter, 0);
    EXPECT_EQ(vob.m_Commands.m_lReSamplingBackCounter, 4);
    QueueFailure();
    // The counter is set again because the scan above cleared it. A refused SCAN throws and must
    // leave it at 3, so the clearing belongs after the command has succeeded.
    vob.m_Commands.m_lReSamplingFrontCounter = 3;
    EXPECT_THROW(vob.Scan(true, true), LONG);
    EXPECT_EQ(vob.m_Commands.m_lReSamplingFrontCounter, 3);
}

TEST_F(PaperCommands, TheMarginsAreReadForTheFrontAndZeroedByAFailure) {
    TestVob& vob = StartVob();
    // Four signed 32-bit values, high byte first: 0000000A is 10, FFFFFFFE is -2 and 00000100 is
    // 256. Reading them as unsigned would turn the negative margin into a huge one.
    QueueData("00 00 00 0A FF FF FF FE 00 00 01 00 00 00 00 00");
    vob.ReadAmountOfMargin();
    EXPECT_EQ(vob.m_Commands.m_AmountOfMargin, (std::array<LONG, 4>{10, -2, 256, 0}));
    // The back side sends nothing and keeps the values.
    vob.m_Scan.m_bFront = false;
    const size_t before = device->Commands().size();
    vob.ReadAmountOfMargin();
    EXPECT_EQ(device->Commands().size(), before);
    EXPECT_EQ(vob.m_Commands.m_AmountOfMargin[0], 10);
    vob.m_Scan.m_bFront = true;
    // The margins still hold 10, -2, 256 and 0 here, so the zeroes expected below come from the
    // failed READ and not from an earlier reset.
    QueueFailure();
    EXPECT_THROW(vob.ReadAmountOfMargin(), LONG);
    EXPECT_EQ(vob.m_Commands.m_AmountOfMargin, (std::array<LONG, 4>{}));
}

// The two flags choose drop-out or emphasis, and exactly one must be set. Neither or both gives no
// command and no exception.
TEST_F(PaperCommands, AColourTableWithoutOneKindOrWithBothSendsNothing) {
    TestVob& vob = StartVob();
    vob.SendColorTable(1, false, false, 1, 1);
    vob.SendColorTable(1, true, true, 1, 1);
    EXPECT_TRUE(VobSent().empty());
}

// The save receives this function as an integer and calls it through a pointer, so its signature
// and WINAPI calling convention must stay those of the profile-string writer it replaces. It
// reports success and stores nothing.
BOOL WINAPI DiscardingWriter(LPCSTR, LPCSTR, LPCSTR, LPCSTR) {
    return TRUE;
}

TEST_F(PaperCommands, TheSettingsSaveWritesTheChuteStateWithoutPassingAStepOver) {
    struct Case {
        const char* data;
        LONG status;
    };
    for (const Case& c : {Case{"08", 2}, Case{"00", 3}}) {
        SCOPED_TRACE(c.data);
        TestVob& vob = StartVob();
        // Tracing must be on before the save, since the check for no "passed over" line would hold
        // trivially with an empty log.
        TraceOn();
        // The start-page panel read the save begins with checks the chute and reads the
        // panel; the save's own chute read follows.
        QueueData(c.data);
        QueueData("00 00 00 00 00 00 00 00");
        QueueData(c.data);
        vob.TagSaveFileEx(reinterpret_cast<LONG_PTR>(&DiscardingWriter),
                          reinterpret_cast<LONG_PTR>("app.ini"));
        // The kept status is not the raw chute byte: an open chute (08) is stored as 2 and a
        // closed one (00) as 3.
        EXPECT_EQ(vob.BizChuteStatus.GetLong(0), c.status);
        EXPECT_TRUE(LogLinesWith("CheckBizChuteOpened: passed over").empty());
        ASSERT_FALSE(VobSent().empty());
        EXPECT_EQ(VobSent().front().cdb, Bytes("28 00 8B 00 00 00 00 00 01 00"));
    }
}

}  // namespace

namespace {

// The hardware size detection: READ 0x80 of the rectangle in 1/1200 inch, kept as the side's
// window rectangle and in inches, and the side's area at the scan resolutions.
TEST_F(PaperCommands, TheHardwareDetectionReadsTheRectangleAndGivesTheSidesArea) {
    TestVob& vob = StartVob();
    vob.m_ScanSupport.m_bQor_Front = true;
    // Left 600, top 0, width 10200 and length 13200, in 1/1200 inch. The reply gives a size, while
    // the window rectangle keeps edges, so right becomes 600 + 10200 = 10800.
    QueueData("00 00 02 58 00 00 00 00 00 00 27 D8 00 00 33 90");
    // The qualified call runs the base class's detection and bypasses the model's override, which
    // is called further down for comparison.
    const SideScanArea side = vob.SDK_DRIVERC::SizeDetect(0, 300, 200);
    const std::vector<RecordedCommand> sent = VobSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cdb, Bytes("28 00 80 00 00 00 00 00 10 00"));
    // Each axis uses its own resolution: 10200/1200 inch at 300 dpi is 2550 pixels, and 13200/1200
    // inch at 200 dpi is 2200. The base version reports position 0 although the paper starts at
    // 600.
    EXPECT_EQ((std::vector<LONG>{side.lX, side.lY, side.lWidth, side.lLength, side.lXResolution,
                                 side.lYResolution}),
              (std::vector<LONG>{0, 0, 2550, 2200, 300, 200}));
    EXPECT_TRUE(side.bSizeDetected);
    const WindowRectangle& rectangle = vob.m_Commands.m_WindowRectangle[0];
    EXPECT_EQ(
        (std::vector<LONG>{rectangle.lLeft, rectangle.lTop, rectangle.lRight, rectangle.lBottom}),
        (std::vector<LONG>{600, 0, 10800, 13200}));
    const HardPaperSizeDetect& hardware = vob.m_ScanArea.m_HardPaperSizeDetect;
    EXPECT_TRUE(hardware.bValid);
    EXPECT_EQ(hardware.UpperLeftX, SDKRatC(1, 2));
    EXPECT_EQ(hardware.Width, SDKRatC(17, 2));
    EXPECT_EQ(hardware.Length, SDKRatC(11));
    // The model keeps the hardware's corner as the side's position, without a size notice.
    QueueData("00 00 02 58 00 00 00 00 00 00 27 D8 00 00 33 90");
    const SideScanArea model = vob.SizeDetect(0, 300, 300);
    // The corner of 600/1200 inch at 300 dpi gives 150 pixels.
    EXPECT_EQ(model.lX, 150);
    EXPECT_FALSE(model.bSizeDetected);
}

// The model with the INQUIRY answer of the test's choosing.
class InquiryVob : public TestVob {
public:
    // The answer is copied from m_Inquiry on each call, so a test can change a field between two
    // detections and the next one sees it.
    ScannerInquiryInfo* Inquiry(ScannerInquiryInfo* info, bool) override {
        *info = m_Inquiry;
        return info;
    }
    ScannerInquiryInfo m_Inquiry{};
};

// With TagDeleteHole the other side's rectangle is the paper mirrored across the INQUIRY window
// (its width at the basic resolution, in 1/1200 inch); without a basic resolution, -4463.
TEST_F(PaperCommands, WithHoleDeletionTheOtherSideGetsTheMirroredRectangle) {
    // This model is made outside the fixture's StartVob, so the test has to open and then start it
    // itself.
    auto vob = std::make_unique<InquiryVob>();
    vob->ApplicationOpen();
    vob->ApplicationStart();
    vob->TagDeleteHole.SetLong(0, 1);
    ASSERT_EQ(vob->TagDeleteHole.GetLong(0), 1);
    vob->m_ScanSupport.m_bQor_Front = true;
    vob->m_Inquiry.Basic_X_Resolution = 600;
    // 5102 units at a basic resolution of 600 are 5102 * 1200 / 600 = 10204 in 1/1200 inch, the
    // width the rectangle is mirrored across.
    vob->m_Inquiry.WindowWidth = 5102;
    QueueData("00 00 02 58 00 00 00 64 00 00 27 D8 00 00 33 90");
    HardPaperSizeDetect detected;
    vob->SCSI_SizeDetect(detected);
    const WindowRectangle& back = vob->m_Commands.m_WindowRectangle[1];
    // Mirroring swaps the edges: the front's right edge 10800 becomes the back's left, 10204 -
    // 10800 = -596, and its left edge 600 becomes the right, 9604. A negative left is kept, not
    // clipped. Top and bottom stay at 100 and 100 + 13200.
    EXPECT_EQ((std::vector<LONG>{back.lLeft, back.lTop, back.lRight, back.lBottom}),
              (std::vector<LONG>{10204 - 10800, 100, 10204 - 600, 13300}));
    vob->m_Inquiry.Basic_X_Resolution = 0;
    QueueData("00 00 02 58 00 00 00 64 00 00 27 D8 00 00 33 90");
    try {
        vob->SCSI_SizeDetect(detected);
        ADD_FAILURE();
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_BAD_BASIC_RESOLUTION);
    }
}

TEST_F(PaperCommands, WithDeskewTheDetectionAlsoReadsTheMargins) {
    TestVob& vob = StartVob();
    vob.QorDeskew.SetLong(0, 1);
    ASSERT_EQ(vob.QorDeskew.GetLong(0), 1);
    // The size READ is answered first and the margin READ second; swapping the two replies would
    // feed the margins to the size. 04B0 is 1200, one inch.
    QueueData("00 00 00 00 00 00 00 00 00 00 04 B0 00 00 04 B0");
    QueueData("00 00 00 3C FF FF FF C4 00 00 00 00 00 00 04 B0");
    HardPaperSizeDetect detected;
    vob.SCSI_SizeDetect(detected);
    const std::vector<RecordedCommand> sent = VobSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].cdb, Bytes("28 00 80 00 00 01 00 00 10 00"));
    const HardPaperMargin& margin = vob.m_ScanArea.m_HardPaperMargin;
    // The margins are signed 1/1200 inch kept as exact fractions: 003C is 60, or 1/20 inch, and
    // FFFFFFC4 is -60, or -1/20.
    EXPECT_EQ(margin.Left, SDKRatC(1, 20));
    EXPECT_EQ(margin.Top, SDKRatC(-1, 20));
    EXPECT_EQ(margin.Bottom, SDKRatC(1));
    EXPECT_EQ(detected.Width, SDKRatC(1));
}

// No width or length is the software's error; a READ's failure passes; a size beyond 32-bit
// values is refused; the simulated device always detects the same rectangle.
TEST_F(PaperCommands, TheDetectionRefusesAnEmptyOrOverlargeRectangle) {
    struct Case {
        const char* data;  // null: the READ fails
        LONG thrown;       // 0: the READ's own code
    };
    // In the third row width and length are small, but left 2147483647 plus width 2 passes the
    // largest signed 32-bit value, so the edge sum needs its own check.
    for (const Case& c : {Case{"00 00 00 00 00 00 00 00 00 00 27 D8 00 00 00 00", PIX_ERR_SOFTWARE},
                          Case{"00 00 00 00 00 00 00 00 FF FF FF FF 00 00 00 01", PIX_ERR_PARAM},
                          Case{"7F FF FF FF 00 00 00 00 00 00 00 02 00 00 00 01", PIX_ERR_PARAM},
                          // A width and length whose product is beyond 64 bits (found by
                          // fuzz_model_answers): refused as too large, not multiplied.
                          Case{"00 00 00 00 00 00 00 00 FF FF FF FF FF 00 00 00", PIX_ERR_PARAM},
                          Case{nullptr, 0}}) {
        SCOPED_TRACE(c.data != nullptr ? c.data : "failure");
        TestVob& vob = StartVob();
        if (c.data != nullptr)
            QueueData(c.data);
        else
            QueueFailure();
        try {
            vob.SDK_DRIVERC::SizeDetect(0, 300, 300);
            ADD_FAILURE();
        } catch (LONG code) {
            if (c.thrown != 0)
                EXPECT_EQ(code, c.thrown);
            else
                EXPECT_NE(code, 0);
        }
        // A refused or failed detection must not leave a rectangle marked as valid for later steps
        // to use.
        EXPECT_FALSE(vob.m_ScanArea.m_HardPaperSizeDetect.bValid);
    }
    // The connection is chosen before the start, and no reply is queued because the simulated
    // device supplies the rectangle.
    UseConnection("None");
    TestVob& simulated = StartVob();
    // At 1200 dpi one pixel is one 1/1200 inch unit, so the area shows the simulated width and
    // length unscaled.
    const SideScanArea side = simulated.SDK_DRIVERC::SizeDetect(0, 1200, 1200);
    EXPECT_EQ((std::vector<LONG>{side.lWidth, side.lLength}), (std::vector<LONG>{4700, 2300}));
    EXPECT_EQ(
        simulated.m_Commands.m_WindowRectangle[simulated.m_ScanSupport.m_bQor_Front ? 0 : 1].lLeft,
        1000);
}

}  // namespace
