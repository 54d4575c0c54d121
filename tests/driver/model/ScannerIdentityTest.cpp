// The Tovex's identity and units: the vendor page 0xF0 (bytes, record, read once across driver
// objects, nothing before the start, the simulated device), MODE SELECT's units page, the
// transfer limit, the heavier-image rule and the still-image device name.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "commands/ScannerInformation.h"

namespace {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

// A page 0xF0 answer: 1200 by 1200 dpi (steps 1 and 2), 50-600 dpi, standard 300, a window of
// 10205 by 16800 units, function 0x10 and the option bytes.
std::vector<BYTE> InquiryPage(BYTE option3) {
    // The answer is 39 bytes: five header bytes, whose last one, 0x22, counts the 34 that follow.
    // Numbers are big-endian, so 04 B0 is 1200, 02 58 is 600, 01 2C is 300 and 00 00 27 DD is
    // 10205. The single byte 12 holds both resolution steps, 1 in its high half and 2 in its low
    // half.
    return Bytes(
        "06 F0 00 00 22 04 B0 04 B0 12 02 58 02 58 00 32 00 32 01 2C 00 00 27 DD 00 00 41 A0 10 "
        "A5 00 " +
        [&] {
            // Two hex digits and the terminator need three of the four characters. The lambda
            // returns a std::string, so the literals on both sides are joined to it by operator+.
            char hex[4] = {};
            std::snprintf(hex, sizeof hex, "%02X", option3);
            return std::string(hex);
        }() +
        " 00 00 00 00 00 01 00");
}

class ScannerIdentity : public ModelTest {};

// The first read fills the record from the wire and the second must not touch the wire. The
// command allows 0x28 = 40 bytes, one more than the page's 39.
TEST_F(ScannerIdentity, TheVendorPageIsAskedOnceAcrossDriverObjectsAndFillsTheRecord) {
    TestVob& first = StartVob();
    ScriptedReply reply;
    reply.data = InquiryPage(0x80);
    device->Queue(reply);
    ScannerInquiryInfo info{};
    ASSERT_EQ(first.Inquiry(&info, true), &info);
    const std::vector<RecordedCommand> sent = VobSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].cdb, Bytes("12 01 F0 00 28 00"));
    EXPECT_EQ(sent[0].dataLength, 39u);
    EXPECT_EQ(info.Basic_X_Resolution, 1200);
    EXPECT_EQ(info.Basic_Y_Resolution, 1200);
    EXPECT_EQ(info.ResStepX, 1);
    EXPECT_EQ(info.ResStepY, 2);
    EXPECT_EQ(info.Maximum_X_Resolution, 600);
    EXPECT_EQ(info.Minimum_Y_Resolution, 50);
    EXPECT_EQ(info.StandardResolution, 300);
    EXPECT_EQ(info.WindowWidth, 10205u);
    EXPECT_EQ(info.WindowLength, 16800u);
    EXPECT_EQ(info.FunctionFlag, 1);
    EXPECT_EQ(info.InstalledOption, 0xA5);
    EXPECT_EQ(info.OptionFlagA, 1);
    EXPECT_EQ(info.OptionFlagB, 0);
    EXPECT_EQ(info.SpreadCapability, 0);

    // A second driver object asking to read again gets the stored record without a command.
    const size_t before = device->Commands().size();
    // This object is never opened or started, yet it gets the full record: the stored copy belongs
    // to no driver object and is used before the question of a started device comes up.
    TestVob second;
    ScannerInquiryInfo again{};
    second.Inquiry(&again, true);
    EXPECT_EQ(device->Commands().size(), before);
    EXPECT_EQ(std::memcmp(&again, &info, sizeof info), 0);
}

// Bit 0x80 gives OptionFlagA and bit 0x40 gives OptionFlagB. The row 0x3F sets the six other bits
// together and shows that none of them reaches either flag.
TEST_F(ScannerIdentity, TheOptionBitsOfTheThirdByteGiveTheTwoFlags) {
    struct Case {
        BYTE option3;
        std::int32_t panel;
        std::int32_t second;
    };
    for (const Case& c : {Case{0x00, 0, 0}, Case{0x40, 0, 1}, Case{0xC0, 1, 1}, Case{0x3F, 0, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.option3));
        // The record outlives a driver object, so without this call the rows after the first would
        // get the first row's flags and leave their own reply unread.
        ScannerInformation::ForgetInquiryRecord();
        TestVob& vob = StartVob();
        ScriptedReply reply;
        reply.data = InquiryPage(c.option3);
        device->Queue(reply);
        ScannerInquiryInfo info{};
        vob.Inquiry(&info, false);
        EXPECT_EQ(info.OptionFlagA, c.panel);
        EXPECT_EQ(info.OptionFlagB, c.second);
    }
}

// An Inquiry made too early must not store its zeros as the device's record, or the started driver
// below would never ask the scanner.
TEST_F(ScannerIdentity, BeforeTheStartNothingIsSentAndTheRecordStaysZero) {
    TestVob& built = BuildVob();
    ScannerInquiryInfo info{};
    // The 0xAA filler tells a record that the call cleared from one that it left alone.
    std::memset(&info, 0xAA, sizeof info);
    built.Inquiry(&info, false);
    EXPECT_TRUE(device->Commands().empty());
    const ScannerInquiryInfo zero{};
    EXPECT_EQ(std::memcmp(&info, &zero, sizeof info), 0);
    // The next call, once started, reads.
    TestVob& started = StartVob();
    ScriptedReply reply;
    reply.data = InquiryPage(0);
    device->Queue(reply);
    started.Inquiry(&info, false);
    EXPECT_EQ(info.Basic_X_Resolution, 1200);
}

// The values come from the model's own capabilities, so no reply is queued and no command may be
// recorded.
TEST_F(ScannerIdentity, TheSimulatedDeviceShowsTheBaseResolutionTheLargestPageAndEveryOption) {
    UseConnection("None");
    TestVob& vob = StartVob();
    ScannerInquiryInfo info{};
    vob.Inquiry(&info, false);
    EXPECT_TRUE(device->Commands().empty());
    EXPECT_EQ(info.Basic_X_Resolution, 1200);
    EXPECT_EQ(info.Basic_Y_Resolution, 1200);
    // The width in inches is turned into units of 1/1200 inch by multiplying before dividing, in
    // 64 bits so that the product cannot overflow. A width of 17/2 inches would give 17 * 1200 / 2
    // = 10200.
    EXPECT_EQ(info.WindowWidth,
              static_cast<std::uint32_t>(
                  static_cast<std::int64_t>(vob.Capabilities().m_MaxWidth.Numerator()) * 1200 /
                  vob.Capabilities().m_MaxWidth.Denominator()));
    EXPECT_GT(info.WindowLength, info.WindowWidth);
    EXPECT_EQ(info.InstalledOption, 0xFF);
    EXPECT_EQ(info.OptionFlagA, 1);
    EXPECT_EQ(info.OptionFlagB, 1);
}

// The data is a four-byte header of zeros and then page 03 with its length 06; the base resolution
// stands big-endian in bytes 8 and 9. The command's 0C is the size of the whole, 12 bytes.
TEST_F(ScannerIdentity, ModeSelectSendsTheBaseResolutionAsDivisor) {
    struct Case {
        LONG base;
        const char* page;
    };
    for (const Case& c : {Case{1200, "00 00 00 00 03 06 00 00 04 B0 00 00"},
                          Case{600, "00 00 00 00 03 06 00 00 02 58 00 00"}}) {
        SCOPED_TRACE(c.base);
        TestVob& vob = StartVob();
        // The member is changed after the start, so the page has to be built from its value at the
        // time of the call.
        vob.m_Vob.m_lBaseResolution = c.base;
        EXPECT_EQ(vob.ModeSelect(), 0);
        const std::vector<RecordedCommand> sent = VobSent();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].cdb, Bytes("15 10 00 00 0C 00"));
        EXPECT_EQ(sent[0].dataOut, Bytes(c.page));
    }
}

// 0xFFFFFE is 16777214, two bytes below 16 MiB, and is the limit while the probe succeeds. Once it
// fails, the limit comes from the answer to escape 0x8001, whose bytes 00 00 01 00 are read
// little-endian as 65536.
TEST_F(ScannerIdentity, TheLargestTransferStaysBelowSixteenMebibytes) {
    TestVob& vob = StartVob();
    EXPECT_EQ(vob.GetMaxTransferLength(0), 0xFFFFFE);
    device->AnswerProbe(false);
    // The probe's answer is kept by the I/O object of the opened device: open it again.
    vob.Close();
    vob.Open("STI - 0000");
    device->AnswerEscape(0x8001, {0x00, 0x00, 0x01, 0x00});
    EXPECT_EQ(vob.GetMaxTransferLength(0), 65536);
}

// Dither is switched on with a nonzero kind so that a test can see it being cleared. Two of these
// images differ in nothing but what the caller changes.
HEAVYIMAGEINFO Bitonal(std::int32_t resolution) {
    HEAVYIMAGEINFO image{};
    image.lFilled = 1;
    image.lBps = 1;
    image.lSpp = 1;
    image.lXResolution = resolution;
    image.lYResolution = resolution;
    image.bDither = 1;
    image.lDither = 2;
    return image;
}

// Differing resolutions call for the eight-bit image. The 300 dpi expected of it is both the first
// image's resolution and the higher of the two.
TEST_F(ScannerIdentity, ImagesOneScanCannotServeGiveAnEightBitImageWithoutDither) {
    TestVob& vob = BuildVob();
    HEAVYIMAGEINFO result{};
    const HEAVYIMAGEINFO first = Bitonal(300);
    const HEAVYIMAGEINFO second = Bitonal(200);
    ASSERT_TRUE(vob.SelectHeavierImage(&first, &second, &result));
    EXPECT_EQ(result.lBps, 8);
    EXPECT_EQ(result.bDither, 0);
    EXPECT_EQ(result.lDither, 0);
    EXPECT_EQ(result.lXResolution, 300);

    // Images that differ only in their drop-out colour keep the driver class's choice.
    HEAVYIMAGEINFO third = Bitonal(300);
    third.bDropOutFront = 1;
    third.lDropOutFront = 2;
    HEAVYIMAGEINFO generic{};
    // The qualified name calls the base class's version directly, past the model's override, to
    // get the answer the override has to match.
    ASSERT_TRUE(vob.SDK_DRIVERC::SelectHeavierImage(&first, &third, &generic));
    ASSERT_TRUE(vob.SelectHeavierImage(&first, &third, &result));
    EXPECT_EQ(std::memcmp(&result, &generic, sizeof result), 0);
    // Comparing the two results alone would also pass if both had become eight-bit, so the depth
    // is checked by itself.
    EXPECT_EQ(result.lBps, 1);
}

// The name is held in the driver and replaced by NotifyStiDevice. Eighty characters without a
// terminator are cut to 63, which leaves room for the closing zero in 64 bytes.
TEST_F(ScannerIdentity, TheStillImageNameIsReadAtTheNoticeAndEndsWithinItsBytes) {
    TestVob& vob = StartVob();
    EXPECT_EQ(std::string(vob.StiDeviceName()), device->PortName());
    device->AnswerPortName(std::vector<BYTE>(80, 'A'));
    vob.NotifyStiDevice();
    EXPECT_EQ(std::string(vob.StiDeviceName()), std::string(63, 'A'));
    // A failed query empties the name; the 63 characters from the notice before must not survive
    // it.
    device->AnswerPortName({}, E_FAIL);
    vob.NotifyStiDevice();
    EXPECT_STREQ(vob.StiDeviceName(), "");
}

}  // namespace
