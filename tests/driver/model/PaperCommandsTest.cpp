// The Tovex's paper and scan-condition commands: their bytes (one table), the chute state
// before every OBJECT POSITION, the front side's margin READ, the colour table's side and kind,
// and the chute READ of a driver not yet started.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"

namespace {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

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

struct PaperGolden {
    const char* name;
    std::function<void(TestVob&)> send;
    std::vector<std::string> cdbs;  // the commands sent, in order
    std::string dataOut;            // the last command's data out
    DWORD dataLength;               // the last command's data length
};

TEST_F(PaperCommands, EachCommandSendsItsBytes) {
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
        ASSERT_EQ(sent.size(), golden.cdbs.size());
        for (size_t index = 0; index < sent.size(); ++index)
            EXPECT_EQ(sent[index].cdb, Bytes(golden.cdbs[index])) << index;
        EXPECT_EQ(sent.back().dataOut, Bytes(golden.dataOut));
        EXPECT_EQ(sent.back().dataLength, golden.dataLength);
    }
}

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
    TestVob& vob = BuildVob();
    EXPECT_FALSE(vob.CheckBizChuteOpened());
    EXPECT_TRUE(device->Commands().empty());
    EXPECT_EQ(LogLinesWith("CheckBizChuteOpened").size(), 1u);
    EXPECT_EQ(LogLinesWith("CheckBizChuteOpened Start").size(), 1u);
    EXPECT_TRUE(LogLinesWith("BizChute").size() == 1u);
}

TEST_F(PaperCommands, EveryObjectPositionKeepsTheChuteStateAlsoWhenItFails) {
    TestVob& vob = StartVob();
    QueueData("08");
    vob.ObjectPosition(1);
    EXPECT_TRUE(vob.IsBizChuteOpen());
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
    vob.m_Commands.m_lReSamplingFrontCounter = 3;
    vob.m_Commands.m_lReSamplingBackCounter = 4;
    vob.Scan(false, true);
    EXPECT_EQ(vob.m_Commands.m_lReSamplingFrontCounter, 0);
    EXPECT_EQ(vob.m_Commands.m_lReSamplingBackCounter, 4);
    QueueFailure();
    vob.m_Commands.m_lReSamplingFrontCounter = 3;
    EXPECT_THROW(vob.Scan(true, true), LONG);
    EXPECT_EQ(vob.m_Commands.m_lReSamplingFrontCounter, 3);
}

TEST_F(PaperCommands, TheMarginsAreReadForTheFrontAndZeroedByAFailure) {
    TestVob& vob = StartVob();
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
    QueueFailure();
    EXPECT_THROW(vob.ReadAmountOfMargin(), LONG);
    EXPECT_EQ(vob.m_Commands.m_AmountOfMargin, (std::array<LONG, 4>{}));
}

TEST_F(PaperCommands, AColourTableWithoutOneKindOrWithBothSendsNothing) {
    TestVob& vob = StartVob();
    vob.SendColorTable(1, false, false, 1, 1);
    vob.SendColorTable(1, true, true, 1, 1);
    EXPECT_TRUE(VobSent().empty());
}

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
        TraceOn();
        QueueData(c.data);
        vob.TagSaveFileEx(reinterpret_cast<LONG_PTR>(&DiscardingWriter),
                          reinterpret_cast<LONG_PTR>("app.ini"));
        EXPECT_EQ(vob.BizChuteStatus.GetLong(0), c.status);
        EXPECT_TRUE(LogLinesWith("CheckBizChuteOpened: passed over").empty());
        ASSERT_FALSE(VobSent().empty());
        EXPECT_EQ(VobSent().front().cdb, Bytes("28 00 8B 00 00 00 00 00 01 00"));
    }
}

}  // namespace
