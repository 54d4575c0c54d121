// The Tovex's DEFINE SCAN MODE (its pages and colour tables for the settings and the scan's
// state, one table), its add-on page (defaults and where each bit lies) and GET SCAN MODE's
// imprinter page (bytes, the text into the caller's storage).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "support/ParameterNames.h"
#include "model/ScanModePages.h"

namespace {

using tovex::test::RecordedCommand;
using tovex::test::ScriptedReply;

// Copies the block's bytes out, so the comparison covers its whole size and a block that is too
// short or too long fails as well. The braces pick the vector's iterator-pair constructor, because
// two pointers cannot be taken as a list of BYTE values.
std::vector<BYTE> BlockBytes(const SDKCmdC& block) {
    return {block.GetBuffer(), block.GetBuffer() + block.GetSize()};
}

// The default page is 20 bytes: byte 4 holds the page code 0x30 and byte 5 holds 0x0E, which
// equals the 14 bytes that follow it. Each function is then set by itself and compared with this
// default page, which shows both where its bit lies and that nothing else in the page moved.
TEST(ScanModeAddonPage, DefaultsAndTheBitsOfEachAddOnFunction) {
    VobCommands::DefineScanModeDataAddon page;
    std::vector<BYTE> expected = Bytes("00 00 00 00 30 0E");
    expected.resize(20, 0);
    EXPECT_EQ(BlockBytes(page), expected);
    struct Bit {
        // A pointer to the member function that returns the field, so one loop can reach the
        // differently named fields on whichever page object it is given.
        SDKCmdFieldC& (VobCommands::DefineScanModeDataAddon::*field)();
        size_t byte;
        BYTE mask;
    };
    using Page = VobCommands::DefineScanModeDataAddon;
    // Byte is the index in the 20-byte page and mask is the value expected there. Bytes 7 and 9
    // are the two that AddonPage below takes as parameters, so a bit moved here also changes the
    // expectations of the DefineScanMode cases.
    for (const Bit& bit :
         {Bit{&Page::Imprinter, 6, 0x01}, Bit{&Page::Addon, 6, 0x02}, Bit{&Page::Endorser, 6, 0x04},
          Bit{&Page::DFDlength, 7, 0x01}, Bit{&Page::DFDthickness, 7, 0x02},
          Bit{&Page::DFDultrasonic, 7, 0x04}, Bit{&Page::StapleDetect, 7, 0x10},
          Bit{&Page::Deskew, 7, 0x20}, Bit{&Page::Barcode, 8, 0x01}, Bit{&Page::Patchcode, 8, 0x02},
          Bit{&Page::MICREnable, 8, 0x04}, Bit{&Page::ReSamplingTraditional, 9, 0x01},
          Bit{&Page::VerifyScan, 9, 0x02}, Bit{&Page::AutoNewFile, 9, 0x04},
          Bit{&Page::ReSampling, 9, 0x08}, Bit{&Page::ContinueScan, 9, 0x10}}) {
        // The cast makes the mask print as a number; a BYTE would be streamed as a character.
        SCOPED_TRACE(testing::Message() << bit.byte << " " << static_cast<int>(bit.mask));
        // A fresh page for each bit keeps those set in earlier rounds from piling up.
        Page one;
        (one.*bit.field)().SetBits(1);
        std::vector<BYTE> withBit = expected;
        // Plain assignment is enough, because bytes 6 to 9 are zero in the default page.
        withBit[bit.byte] = bit.mask;
        EXPECT_EQ(BlockBytes(one), withBit);
    }
}

class ScanModePages : public ModelTest {};

// Builds the 90-byte reply: 6 leading bytes, with the page code at 4 and the remaining 84 (90 - 6)
// at 5, then a 64-byte text field from byte 6. The fill covers the field before the text is laid
// over it, so fill 0 ends a short text with a null, while a 64-character text leaves no terminator
// inside the field. Longer texts are cut at 64.
std::vector<BYTE> ImprinterAnswer(const std::string& text, BYTE fill) {
    std::vector<BYTE> data(90, 0);
    data[4] = 0x34;
    data[5] = 84;
    std::memset(&data[6], fill, 64);
    std::memcpy(&data[6], text.data(), std::min<size_t>(text.size(), 64));
    return data;
}

// The room includes the terminating null. A room of 65 takes the full 64 characters, a room of 10
// takes 9 of them, and a room of 1 leaves just the null, which reads as an empty string.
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
        // The reply has to be queued before the call, which fetches its answer from the simulated
        // device.
        device->Queue(reply);
        // Eight marker bytes follow the room that the method is told about, so a terminator
        // written one place too far lands on a '#' that is checked below instead of outside the
        // vector.
        std::vector<char> text(c.room + 8, '#');
        vob.GetScanModeImprinter(text.data(), c.room);
        EXPECT_EQ(std::string(text.data()), c.expected);
        EXPECT_EQ(text[c.room], '#');  // nothing past the caller's room
        const std::vector<RecordedCommand> sent = VobSent();
        ASSERT_EQ(sent.size(), 1u);
        // Byte 2 asks for page 0x34 and byte 4 gives the reply length, 0x5A = 90, the size that
        // ImprinterAnswer builds.
        EXPECT_EQ(sent[0].cdb, Bytes("D5 10 34 00 5A 00"));
        EXPECT_EQ(sent[0].dataLength, 90u);
    }
}

// Both buffers are compared after the second call. If the text were kept in storage shared between
// calls, the first caller would by then read SECOND.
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

// The 20 bytes of page 0x32: renewal and page code, sides, the flag byte, the documents and the
// separation byte.
std::string ModePage(BYTE code, BYTE side, BYTE flags, WORD documents, BYTE separation) {
    // Twenty bytes in hex with blanks between them take 59 characters and the null, so 80 is
    // enough; adding bytes to the format must keep within it.
    char hex[80];
    // The document count goes out high byte first, at bytes 12 and 13: 4 becomes 00 04. The flags
    // are byte 10 and the separation is byte 14, the index that the separation test reads
    // directly.
    std::snprintf(hex, sizeof hex,
                  "00 00 00 00 %02X 0E %02X 01 00 00 %02X 00 %02X %02X %02X 00 00 00 00 00", code,
                  side, flags, documents >> 8, documents & 0xFF, separation);
    return hex;
}

// The 20 bytes of page 0x36: renewal and page code, edge emphasis 3, ASC level 0 and the four
// colours (front and back drop-out, front and back emphasis).
std::string DropOutPage(BYTE code, BYTE frontDrop, BYTE backDrop, BYTE frontEmph, BYTE backEmph) {
    char hex[80];
    // The 03 at byte 7 is fixed and matches the edge emphasis that StartForMode sets; changing one
    // without the other breaks the cases that use this page. The four colours are bytes 11 to 14.
    std::snprintf(hex, sizeof hex,
                  "00 00 00 00 %02X 0E 00 03 00 00 00 %02X %02X %02X %02X 00 00 00 00 00", code,
                  frontDrop, backDrop, frontEmph, backEmph);
    return hex;
}

// The 20 bytes of page 0x30 with the double-feed byte and the function byte.
std::string AddonPage(BYTE detection, BYTE functions) {
    char hex[80];
    // Detection is byte 7 and functions is byte 9, with the masks listed in the add-on page test
    // above: 0x01 in detection is DFDlength, for example.
    std::snprintf(hex, sizeof hex,
                  "00 00 00 00 30 0E 00 %02X 00 %02X 00 00 00 00 00 00 00 00 00 00", detection,
                  functions);
    return hex;
}

// One row of the table: settings is applied on top of StartForMode's state, arguments go to
// DefineScanMode in their order, and sent is the exact list of commands expected, in sequence.
struct ModeCase {
    const char* title;
    std::function<void(TestVob&)> settings;
    // Zero leaves a value to the settings, as the custom emphasis case shows: range 0 sends the
    // tag's 10. A drop-out colour given here overrides the tags for both sides, and its number is
    // one above the page's: 5 arrives as 4.
    std::array<LONG, 6> arguments;  // batch, samples, bits, drop-out colour, RGB value, range
    // Each command: its command block and its data out.
    std::vector<std::pair<std::string, std::string>> sent;
};

// Byte 4 is the data length, 0x14 = 20, which is the size of the pages built above.
constexpr const char* ModeCdb = "D6 10 00 00 14 00";

// The fixture serves the table and the single tests further down. Those written with TEST_F have
// no parameter, so GetParam must not be called from them or from StartForMode.
class VobDefineScanMode : public ModelTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    // Grey, one side (the front), four scan-ahead pages, one window a side, edge emphasis 3.
    TestVob& StartForMode() {
        TestVob& v = StartVob();
        v.SamplesPerPixel.SetLong(0, 1);
        v.BitsPerSample.SetLong(0, 8);
        v.EdgeEmphasisIntensity.SetLong(0, 3);
        v.FilterAscBrightness.SetLong(0, 0);
        v.WindowCountFront.SetLong(0, 1);
        v.WindowCountBack.SetLong(0, 1);
        v.TagAutoSizeOption.SetLong(0, 0);
        // This becomes the document count of page 0x32, divided by the sides: 4 for one side, 4 /
        // 2 = 2 when the scan is duplex.
        v.m_ScanFlow.m_lPagesAhead = 4;
        // The front page is in work (FrontBack's default, 0, leaves the back side).
        v.FrontBack.SetLong(0, 1);
        return v;
    }
};

TEST_P(VobDefineScanMode, ThePagesAndColourTablesFollowTheSettingsAndTheScan) {
    const ModeCase& c = GetParam();
    TestVob& vob = StartForMode();
    // Tracing is switched on before the call because the last check counts the lines that the call
    // writes to the log.
    TraceOn();
    c.settings(vob);
    const auto& a = c.arguments;
    EXPECT_EQ(vob.DefineScanMode(a[0], a[1], a[2], a[3], a[4], a[5]), 0);
    const std::vector<RecordedCommand> sent = VobSent();
    // An assertion rather than an expectation, since the loop indexes the expected list by the
    // number of commands sent.
    ASSERT_EQ(sent.size(), c.sent.size());
    for (size_t index = 0; index < sent.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(sent[index].cdb, Bytes(c.sent[index].first));
        EXPECT_EQ(sent[index].dataOut, Bytes(c.sent[index].second));
    }
    // The search for DefineScanMode also finds the lines for DefineScanModeCDB and
    // DefineScanModeData. Taking those two counts away leaves the call's own line, which must
    // appear once however many pages were sent.
    EXPECT_EQ(LogLinesWith("DefineScanMode").size() - LogLinesWith("DefineScanModeCDB").size() -
                  LogLinesWith("DefineScanModeData").size(),
              1u);
}

const auto Unchanged = [](TestVob&) {};
// Asks for a batch and leaves samples, bits and colours to the settings.
constexpr std::array<LONG, 6> Batch{1, 0, 0, 0, 0, 0};

// The expected order is page 0x32, page 0x36, the add-on page 0x30 and then the colour tables,
// front before back. The tests on failure and separation rely on page 0x32 being the first.
INSTANTIATE_TEST_SUITE_P(
    Cases, VobDefineScanMode,
    ::testing::Values(
        ModeCase{"GreyBatchOfOneSide",
                 Unchanged,
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}},
        ModeCase{"APrescanFeedsOneDocumentWithoutBatch",
                 [](TestVob& v) {
                     v.ShowScanPanelWindow();
                     // The prescan wins over the batch argument: the 0x40 flag is gone and one
                     // document is sent instead of four.
                     v.TagPreScan.SetLong(0, 1);
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x00, 1, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}},
        ModeCase{"WhileScanningBothPagesRenewTheFirstBatchModeAndNoAddOnPageGoes",
                 [](TestVob& v) {
                     // A running scan adds 0x80 to the page codes, so 0x32 becomes 0xB2 and 0x36
                     // becomes 0xB6, and the add-on page is left out.
                     v.m_Commands.m_ScannerState.bScan = true;
                     // The batch argument of this case is 0, yet 0x40 is still expected: during
                     // the scan the remembered batch mode counts.
                     v.m_Commands.m_bBatchMode = true;
                 },
                 {0, 0, 0, 0, 0, 0},
                 {{ModeCdb, ModePage(0xB2, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0xB6, 0, 0, 0, 0)}}},
        ModeCase{"ColourSendsNoColoursWhateverTheSettingsSay",
                 [](TestVob& v) {
                     v.SamplesPerPixel.SetLong(0, 3);
                     // With three samples per pixel the drop-out colour is ignored, so the page
                     // carries 0 and no colour table follows.
                     v.DropOutFront.SetLong(0, 4);
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}},
        ModeCase{"ACustomFrontDropOutFollowsAsAColourTable",
                 [](TestVob& v) {
                     // A model with the custom colour.
                     v.m_Caps.m_bDropOutRGB = true;
                     // Colour 4 is the custom one: it is sent in the page and also calls for a
                     // table. The table holds the RGB value in bytes 1 to 3, red first, and the
                     // range in the last byte, so 0x00FF00 with range 10 gives 00 FF 00 and 0A.
                     v.DropOutFront.SetLong(0, 4);
                     v.DropOutRGB.SetLong(0, 0x00FF00);
                     v.DropOutRange.SetLong(0, 10);
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 4, 0, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)},
                  {"2A 00 03 00 9D 00 00 00 08 00", "00 00 FF 00 00 00 00 0A"}}},
        ModeCase{"TwoSidesFillBothColours",
                 [](TestVob& v) {
                     v.m_Scan.m_bDuplex = true;
                     v.DropOutFront.SetLong(0, 1);
                     v.DropOutBack.SetLong(0, 2);
                     v.ColorEmphasisFront.SetLong(0, 3);
                     v.ColorEmphasisBack.SetLong(0, 1);
                 },
                 Batch,
                 // Drop-out hides the emphasis of its window.
                 {{ModeCdb, ModePage(0x32, 2, 0x40, 2, 0)},
                  {ModeCdb, DropOutPage(0x36, 1, 2, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}},
        ModeCase{"TheBackAloneFillsTheBackColours",
                 [](TestVob& v) {
                     // With the front not in work, the front settings 1 and 3 must not appear in
                     // the page. The back drop-out 2 is sent and hides the back emphasis 1.
                     v.m_ScanSupport.m_bQor_Front = false;
                     v.DropOutFront.SetLong(0, 1);
                     v.DropOutBack.SetLong(0, 2);
                     v.ColorEmphasisFront.SetLong(0, 3);
                     v.ColorEmphasisBack.SetLong(0, 1);
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 2, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}},
        ModeCase{"ADropOutArgumentSetsBothSidesAndItsTables",
                 [](TestVob& v) { v.m_Scan.m_bDuplex = true; },
                 {1, 0, 0, 5, 0x112233, 7},
                 {{ModeCdb, ModePage(0x32, 2, 0x40, 2, 0)},
                  {ModeCdb, DropOutPage(0x36, 4, 4, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)},
                  {"2A 00 03 00 9D 00 00 00 08 00", "00 11 22 33 00 00 00 07"},
                  {"2A 00 03 00 DD 00 00 00 08 00", "00 11 22 33 00 00 00 07"}}},
        ModeCase{"ACustomBackEmphasisTakesTheSettingsRangeAndTheBackTable",
                 [](TestVob& v) {
                     v.m_ScanSupport.m_bQor_Front = false;
                     // A model with the custom emphasis colour; ranges go in steps of 2.
                     v.m_Caps.m_bColorEmphasisCustom = true;
                     v.ColorEmphasisBack.SetLong(0, 4);
                     v.DropOutRange.SetLong(0, 10);
                 },
                 {1, 0, 0, 0, 0x0000FF, 0},
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 4)},
                  {ModeCdb, AddonPage(0, 0)},
                  {"2A 00 03 00 FC 00 00 00 08 00", "00 00 00 FF 00 00 00 0A"}}},
        // The detection tags take 0 or 1 and a detection the model does not offer reads 0:
        // the 2 and 3 are refused, staple and count checks and the thickness detection (not
        // offered by this model) send 0.
        ModeCase{"TheAddOnPageTakesWhatTheDetectionTagsAllow",
                 [](TestVob& v) {
                     v.DetectDoubleFeedLength.SetLong(0, 2);
                     v.DetectDoubleFeedThickness.SetLong(0, 1);
                     v.DetectDoubleFeedUltrasonic.SetLong(0, 3);
                     v.DetectStaple.SetLong(0, 1);
                     v.VerifyCount.SetLong(0, 1);
                     v.FeederJamless.SetLong(0, 1);
                     // The expected function byte 0x18 is ReSampling 0x08 plus ContinueScan 0x10;
                     // VerifyScan's 0x02 stays clear although VerifyCount was set.
                     v.m_Commands.m_ReSamplingState = {1, 1};
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0x00, 0x18)}}},
        // The model detects a double feed by length only: that one sends its 1.
        ModeCase{"TheModelDetectsADoubleFeedByLengthOnly",
                 [](TestVob& v) {
                     v.DetectDoubleFeedLength.SetLong(0, 1);
                     v.DetectDoubleFeedThickness.SetLong(0, 1);
                     v.DetectDoubleFeedUltrasonic.SetLong(0, 1);
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0x01, 0x00)}}},
        ModeCase{"TheFlatbedAndAnAutomaticSizeNotYetKnown",
                 [](TestVob& v) {
                     // The flag byte 0x70 is the batch's 0x40, the 0x20 that the next case shows
                     // for the automatic size without this place, and 0x10 for the document place.
                     v.m_Commands.m_lRememberedDocumentPlace = 1;
                     v.TagAutoSize.SetLong(0, 1);
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x70, 4, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}},
        ModeCase{"AnAutomaticSizeOfOneSheetFeedsOneDocument",
                 [](TestVob& v) {
                     // The model offers no automatic-size option: the case offers it.
                     v.m_Caps.m_bAutoSizeOptionOffered = true;
                     v.TagAutoSize.SetLong(0, 1);
                     // This option turns the batch off despite the argument: 0x40 is missing, 0x20
                     // remains and the count is 1.
                     v.TagAutoSizeOption.SetLong(0, 1);
                 },
                 Batch,
                 {{ModeCdb, ModePage(0x32, 0, 0x20, 1, 0)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}},
        ModeCase{"EnhancedColourForEightBitColour",
                 [](TestVob& v) {
                     // Enhanced colour is a colour image's.
                     v.Mode.SetLong(0, 0x308);
                     // Enhanced colour sets 0x40 in byte 14, the same byte in which a separation
                     // sets 0x80.
                     v.FilterEnhancedColorInternal.SetLong(0, 1);
                 },
                 {1, 3, 8, 0, 0, 0},
                 {{ModeCdb, ModePage(0x32, 0, 0x40, 4, 0x40)},
                  {ModeCdb, DropOutPage(0x36, 0, 0, 0, 0)},
                  {ModeCdb, AddonPage(0, 0)}}}),
    tovex::test::TitleName());

// The model with an operation panel whose separation key is pressed.
class PanelVob : public TestVob {
public:
    // Answers from m_Record without sending a command, so panel traffic does not add to the
    // device's command count.
    void ReadOperationPanel(OperationPanelRecord* record) override {
        *record = m_Record;
        ++m_nReads;
    }
    void WriteOperationPanel(OperationPanelRecord* record) override {
        m_Record = *record;
        // Remembers how many data blocks had gone out when the panel was written, which lets the
        // test prove the order of the two.
        m_nPagesSentBeforeWrite = m_nPages;
    }
    void ExecuteWriteData(SDKCmdC* cdb, SDKCmdC* data, LONG length) override {
        // Counts before passing the write on, so a write that throws is counted too.
        ++m_nPages;
        TestVob::ExecuteWriteData(cdb, data, length);
    }
    OperationPanelRecord m_Record{};
    int m_nReads = 0;
    int m_nPages = 0;
    // Stays -1 until the panel is written, which keeps "no write" apart from 0, "written before
    // the first page".
    int m_nPagesSentBeforeWrite = -1;
};

TEST_F(VobDefineScanMode, ASeparationAtThisPageGivesThePanelKeyBackAndMarksThePage) {
    auto panel = std::make_unique<PanelVob>();
    panel->ApplicationOpen();
    panel->ApplicationStart();
    panel->SamplesPerPixel.SetLong(0, 1);
    panel->m_Record.SeparationKey = 1;
    // A value the call has no reason to touch: finding it unchanged shows that the record is read,
    // altered in one field and written back whole.
    panel->m_Record.StartLED = 1;
    panel->m_ScanSupport.m_ScannerSeparation.SetThisPage();
    // Opening and starting may already have sent commands, so the checks index from this count.
    const size_t before = device->Commands().size();
    EXPECT_EQ(panel->DefineScanMode(1, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(panel->m_nReads, 1);
    EXPECT_EQ(panel->m_nPagesSentBeforeWrite, 0);
    EXPECT_EQ(panel->m_Record.SeparationKey, 0);
    EXPECT_EQ(panel->m_Record.StartLED, 1);
    // The mark is used up by the call, which is why the second call below sends a 0 separation
    // byte.
    EXPECT_EQ(panel->m_ScanSupport.m_ScannerSeparation.State(), ScannerSeparation::None);
    const std::vector<RecordedCommand> sent = device->Commands();
    ASSERT_EQ(sent.size(), before + 3);
    EXPECT_EQ(sent[before].dataOut[14], 0x80);
    // Without a separation the panel is not asked.
    panel->m_nReads = 0;
    panel->DefineScanMode(1, 0, 0, 0, 0, 0);
    EXPECT_EQ(panel->m_nReads, 0);
    // The first call sent three pages, so this index is page 0x32 of the second call.
    EXPECT_EQ(device->Commands()[before + 3].dataOut[14], 0x00);
}

TEST_F(VobDefineScanMode, AFailingPageStopsTheRestAndKeepsWhatWasWritten) {
    TestVob& vob = StartForMode();
    vob.DropOutFront.SetLong(0, 4);
    // Queued for the next command, which is the first page of the call below.
    QueueCheckCondition(0x04, 0x4400);
    EXPECT_THROW(vob.DefineScanMode(1, 0, 0, 0, 0, 0), LONG);
    // Page 0x32 alone (and the sense of its failure): no further page, no colour table.
    const std::vector<RecordedCommand> sent = VobSent();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0].dataOut, Bytes(ModePage(0x32, 0, 0x40, 4, 0)));
    // Other commands may follow the failure, such as fetching the sense; what must not follow is
    // another DEFINE SCAN MODE.
    for (size_t index = 1; index < sent.size(); ++index)
        EXPECT_NE(sent[index].cdb, Bytes(ModeCdb)) << index;
    // The document count and batch mode are stored before the page is sent, so they keep the new
    // values even though the call throws. A later call during a scan reads that batch mode.
    EXPECT_EQ(vob.m_Commands.m_wBatchDocuments, 4);
    EXPECT_TRUE(vob.m_Commands.m_bBatchMode);
}

// A new file applied at the last page finish is done with at the next DEFINE SCAN MODE; one
// still asked for the next page stays asked.
TEST_F(VobDefineScanMode, ANewFileAppliedIsClearedAndOneAskedForStays) {
    TestVob& vob = StartForMode();
    for (const auto& [before, after] :
         {std::pair{DriverScanSupport::NewFileApplied, DriverScanSupport::NoNewFile},
          std::pair{DriverScanSupport::NewFileNextPage, DriverScanSupport::NewFileNextPage},
          std::pair{DriverScanSupport::NoNewFile, DriverScanSupport::NoNewFile}}) {
        // The same driver serves the three rounds, so the state is set anew before each call. The
        // last pair checks that a call does not bring up a new file by itself.
        vob.m_ScanSupport.m_NewFile = before;
        EXPECT_EQ(vob.DefineScanMode(1, 0, 0, 0, 0, 0), 0);
        EXPECT_EQ(vob.m_ScanSupport.m_NewFile, after) << before;
    }
}

}  // namespace
