// The Tovex's add-on page of DEFINE SCAN MODE (its defaults and where each bit lies) and GET
// SCAN MODE's imprinter page (bytes, the text into the caller's storage).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "model/ScanModePages.h"

namespace {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

std::vector<BYTE> BlockBytes(const SDKCmdC& block) {
    return {block.GetBuffer(), block.GetBuffer() + block.GetSize()};
}

TEST(ScanModeAddonPage, DefaultsAndTheBitsOfEachAddOnFunction) {
    VobCommands::DefineScanModeDataAddon page;
    std::vector<BYTE> expected = Bytes("00 00 00 00 30 0E");
    expected.resize(20, 0);
    EXPECT_EQ(BlockBytes(page), expected);
    struct Bit {
        SDKCmdFieldC& (VobCommands::DefineScanModeDataAddon::*field)();
        size_t byte;
        BYTE mask;
    };
    using Page = VobCommands::DefineScanModeDataAddon;
    for (const Bit& bit :
         {Bit{&Page::Imprinter, 6, 0x01}, Bit{&Page::Addon, 6, 0x02}, Bit{&Page::Endorser, 6, 0x04},
          Bit{&Page::DFDlength, 7, 0x01}, Bit{&Page::DFDthickness, 7, 0x02},
          Bit{&Page::DFDultrasonic, 7, 0x04}, Bit{&Page::StapleDetect, 7, 0x10},
          Bit{&Page::Deskew, 7, 0x20}, Bit{&Page::Barcode, 8, 0x01}, Bit{&Page::Patchcode, 8, 0x02},
          Bit{&Page::MICREnable, 8, 0x04}, Bit{&Page::ReSamplingTraditional, 9, 0x01},
          Bit{&Page::VerifyScan, 9, 0x02}, Bit{&Page::AutoNewFile, 9, 0x04},
          Bit{&Page::ReSampling, 9, 0x08}, Bit{&Page::ContinueScan, 9, 0x10}}) {
        SCOPED_TRACE(testing::Message() << bit.byte << " " << static_cast<int>(bit.mask));
        Page one;
        (one.*bit.field)().SetBits(1);
        std::vector<BYTE> withBit = expected;
        withBit[bit.byte] = bit.mask;
        EXPECT_EQ(BlockBytes(one), withBit);
    }
}

class ScanModePages : public ModelTest {};

std::vector<BYTE> ImprinterAnswer(const std::string& text, BYTE fill) {
    std::vector<BYTE> data(90, 0);
    data[4] = 0x34;
    data[5] = 84;
    std::memset(&data[6], fill, 64);
    std::memcpy(&data[6], text.data(), std::min<size_t>(text.size(), 64));
    return data;
}

TEST_F(ScanModePages, TheImprinterTextComesIntoTheCallersStorage) {
    struct Case {
        std::string text;
        BYTE fill;
        size_t room;
        std::string expected;
    };
    for (const Case& c :
         {Case{"PAGE %05d", 0, 65, "PAGE %05d"},
          Case{std::string(64, 'X'), 'X', 65, std::string(64, 'X')},
          Case{std::string(64, 'X'), 'X', 10, std::string(9, 'X')}, Case{"AB", 0, 1, ""}}) {
        SCOPED_TRACE(c.expected);
        TestVob& vob = StartVob();
        ScriptedReply reply;
        reply.data = ImprinterAnswer(c.text, c.fill);
        device->Queue(reply);
        std::vector<char> text(c.room + 8, '#');
        vob.GetScanModeImprinter(text.data(), c.room);
        EXPECT_EQ(std::string(text.data()), c.expected);
        EXPECT_EQ(text[c.room], '#');  // nothing past the caller's room
        const std::vector<RecordedCommand> sent = VobSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].cdb, Bytes("D5 10 34 00 5A 00"));
        EXPECT_EQ(sent[0].dataLength, 90u);
    }
}

TEST_F(ScanModePages, TwoCallersKeepTheirOwnTexts) {
    TestVob& vob = StartVob();
    ScriptedReply first;
    first.data = ImprinterAnswer("FIRST", 0);
    device->Queue(first);
    ScriptedReply second;
    second.data = ImprinterAnswer("SECOND", 0);
    device->Queue(second);
    char a[65] = {};
    char b[65] = {};
    vob.GetScanModeImprinter(a, sizeof a);
    vob.GetScanModeImprinter(b, sizeof b);
    EXPECT_STREQ(a, "FIRST");
    EXPECT_STREQ(b, "SECOND");
}

}  // namespace
