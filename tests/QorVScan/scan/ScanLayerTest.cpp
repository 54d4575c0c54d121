// The scan layer with the driver's call-backs playing the scanner: stored and forwarded
// settings, whole batches from SCAN through both threads to READ (byte for byte with
// pass-through settings, through the feeder's grey curve with the defaults), the page limit and
// the look-ahead, errors inside the thread, a READ that never writes beyond its buffer, and a
// SCAN whose edit thread cannot start.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ScannerHost.h"
#include "files/CRegistryKey.h"
#include "tovex/paths.h"
#include "scan/CQorVSScan.h"
#include "settings/VSSettings.h"
#include "support/TemporaryMachine.h"

using qorvs_test::Page32;
using qorvs_test::ReadCommand;
using qorvs_test::ScannerHost;
using qorvs_test::Window;
using tovex::test::MachineTest;

namespace {

constexpr DWORD kPageWidth = 1278;  // 10224 units at 150 dpi
constexpr DWORD kPageLines = 50;    // 400 units at 150 dpi

std::vector<BYTE> ScanPattern(int salt) {
    std::vector<BYTE> page(kPageWidth * kPageLines);
    for (DWORD y = 0; y < kPageLines; ++y)
        for (DWORD x = 0; x < kPageWidth; ++x)
            page[y * kPageWidth + x] = static_cast<BYTE>(x + 3 * y + 7 * salt);
    return page;
}

// One page as the host received it. Bytes that came before a failing read stay in it, so a test
// can look at the result and the data separately.
struct PageRead {
    std::vector<BYTE> bytes;
    int result = 0;     // 0 when the page ended with the short read
    BYTE senseKey = 0;  // of the last read's sense data
    BYTE asc = 0;
};

class ScanLayer : public MachineTest {
protected:
    // The name format has to be in place before SetFilterValue writes a setting, because the
    // settings key is named from it.
    void SetUp() override {
        MachineTest::SetUp();
        qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
    }
    void TearDown() override { qorvs::SetKeyNameFormat(""); }

    // Connects the scan object with the scripted host; the tests call it before they send any
    // command. The sense hook holds a reference to the scan object, so the host must not use it
    // once the test body has ended. A failed ASSERT leaves only this helper, not the test that
    // called it.
    void Attach(CQorVSScan& scan) {
        host_.setSense = [&scan](const BYTE* data, DWORD length) {
            return scan.SetSenseData(data, length);
        };
        VSInformation record = host_.Record();
        ASSERT_TRUE(scan.SetDriverInformation(&record));
        ASSERT_TRUE(scan.Init());
        scan.SetNotifyErrorInfo(&ScannerHost::Notify, &host_);
    }
    // The tests store their filter values before they construct the scan object, so the values are
    // there whenever it reads its settings.
    static void SetFilterValue(const char* name, DWORD value) {
        ASSERT_TRUE(qorvs::WriteSetting(qorvs::SettingsKey::Filter, name, value));
    }
    // Sends copies of the command block and the data, since ExecWrite gets pointers it could write
    // through, and shared constants such as kSetWindow must stay as they are for the next call.
    static int Write(CQorVSScan& scan, const std::vector<BYTE>& command, std::vector<BYTE> data) {
        std::vector<BYTE> block = command;
        return scan.ExecWrite(block.data(), data.data(), static_cast<DWORD>(data.size()));
    }
    // Sets the windows, the page 0x32 and starts the batch.
    int Start(CQorVSScan& scan, const std::vector<Window>& windows,
              const std::vector<BYTE>& page32) {
        // The order matters: SCAN works on the windows and the page stored before it. A failure in
        // these steps is recorded by EXPECT, but SCAN is still sent and only its answer is
        // returned.
        for (const Window& window : windows)
            EXPECT_EQ(Write(scan, qorvs_test::kSetWindow, window.Bytes()), 0);
        EXPECT_EQ(Write(scan, qorvs_test::kDefineScanMode, page32), 0);
        // The SCAN data is one identifier byte for each window, in the order given: {0, 1} asks
        // for front and back.
        std::vector<BYTE> list;
        for (const Window& window : windows)
            list.push_back(window.identifier);
        return Write(scan, qorvs_test::kScan, list);
    }
    // READ(10) in pieces until the page ends with the short read (or another answer).
    static PageRead ReadPage(CQorVSScan& scan, DWORD piece = 20000) {
        PageRead page;
        for (;;) {
            std::vector<BYTE> buffer(piece);
            std::vector<BYTE> block = ReadCommand(0, piece);
            const int result = scan.ExecRead(block.data(), buffer.data(), piece);
            // Stops a page that never ends. The bound is 16 * 1278 * 50 = 1022400 bytes; in pieces
            // of 20000 it is passed after 52 reads (1040000 bytes), so the 53rd full read is
            // dropped and the result becomes 1.
            if (result == 0 && page.bytes.size() > 16 * kPageWidth * kPageLines) {
                page.result = 1;  // far more than any page: stop
                return page;
            }
            // A result of 0 means the whole piece was filled, so all of the buffer belongs to the
            // page.
            if (result == 0) {
                page.bytes.insert(page.bytes.end(), buffer.begin(), buffer.end());
                continue;
            }
            BYTE sense[14] = {};
            scan.GetSenseData(sense, sizeof sense);
            page.senseKey = sense[2] & 0x0F;
            page.asc = sense[12];
            // The count of bytes not delivered, high byte first. A page of 63900 bytes read in
            // pieces of 20000 gives three full reads and then one with 16100 missing, of which
            // 3900 bytes are kept.
            const DWORD missing = (DWORD{sense[3]} << 24) | (DWORD{sense[4]} << 16) |
                                  (DWORD{sense[5]} << 8) | DWORD{sense[6]};
            // Only a check condition with the length flag and sense key 0 is the normal end of a
            // page. The limit on the missing count keeps the end of the insert inside the buffer;
            // a count equal to the piece adds nothing.
            if (result == VS_RESULT_CHECK_CONDITION && (sense[2] & 0x20) != 0 &&
                page.senseKey == 0 && missing <= piece) {
                page.bytes.insert(page.bytes.end(), buffer.begin(), buffer.end() - missing);
                return page;
            }
            // Any other answer, such as a sequence error, goes to the test together with its sense
            // key and code.
            page.result = result;
            return page;
        }
    }

    // A fixture member, so it outlives the scan object that each test keeps as a local variable
    // and that calls back into it.
    ScannerHost host_;
};

// All other values keep the defaults of Window. Identifiers 0 and 1 are the front and back scan
// windows, 2 and 3 the re-scan windows of the same sides.
Window GreyWindow(BYTE identifier) {
    Window window;
    window.identifier = identifier;
    return window;
}

}  // namespace

TEST_F(ScanLayer, StoresRescanWindowsAndRenewalPagesWithoutForwarding) {
    CQorVSScan scan;
    Attach(scan);
    Window rescan = GreyWindow(3);
    rescan.width = 5000;
    EXPECT_EQ(Write(scan, qorvs_test::kSetWindow, rescan.Bytes()), 0);
    // The last argument marks the page as a renewal. It must land in its own slot with its limit
    // of 7 and leave the received page empty, as checked below.
    EXPECT_EQ(Write(scan, qorvs_test::kDefineScanMode, Page32(2, true, 7, false, false, true)), 0);
    EXPECT_EQ(host_.writes, 0);
    EXPECT_EQ(scan.ScanSetting()
                  .Window(CQorScanSettings::RESCAN, 1)
                  .GetDataContent(CQorWindowData::WindowWidth),
              5000u);
    EXPECT_EQ(GetScanModeField(scan.ScanSetting().Page32(CQorScanSettings::PAGE_RENEWAL),
                               SM_MaximumNumberOfDocumentsInBatchMode),
              7u);
    EXPECT_EQ(scan.ScanSetting().Page32(CQorScanSettings::PAGE_RECEIVED).GetSize(), 0u);

    // A front window is forwarded as received, and kept full width at 8 bits as adjusted.
    ASSERT_EQ(scan.PrepareScanSettings(), 0);
    // A narrow one-bit window shows the difference between what is forwarded and what is kept:
    // 4000 units become the full 10224, and 1 bit becomes 8.
    Window front = GreyWindow(0);
    front.width = 4000;
    front.composition = 0;
    front.bits = 1;
    EXPECT_EQ(Write(scan, qorvs_test::kSetWindow, front.Bytes()), 0);
    EXPECT_EQ(host_.writes, 1);
    CQorWindowData& adjusted = scan.ScanSetting().Window(CQorScanSettings::ADJUSTED, 0);
    EXPECT_EQ(adjusted.GetDataContent(CQorWindowData::WindowWidth), 10224u);
    EXPECT_EQ(adjusted.GetDataContent(CQorWindowData::BitsPerPixel), 8u);
    // Wider than the scanner: refused.
    front.width = 10225;
    // 10225 is one unit more than the full width, so this checks the exact edge.
    EXPECT_EQ(Write(scan, qorvs_test::kSetWindow, front.Bytes()), VS_RESULT_NOT_SUPPORTED);
}

TEST_F(ScanLayer, ModeSelectWithAZeroDivisorIsRefused) {
    CQorVSScan scan;
    Attach(scan);
    // Byte 4 announces 12 bytes of data. The divisor is in data bytes 8 and 9, high byte first.
    const std::vector<BYTE> modeSelect = {0x15, 0x10, 0, 0, 12, 0};
    EXPECT_EQ(Write(scan, modeSelect, {0, 0, 0, 0, 3, 6, 0, 0, 0, 0, 0, 0}),
              VS_RESULT_NOT_SUPPORTED);
    // The refused page must change nothing: the divisor stays at 1200 and the scanner gets no
    // write.
    EXPECT_EQ(scan.ScanSetting().UnitDivisor(), 1200u);
    EXPECT_EQ(host_.writes, 0);
    // 0x02 0x58 is 2 * 256 + 88 = 600, the same page with a divisor that can be used.
    EXPECT_EQ(Write(scan, modeSelect, {0, 0, 0, 0, 3, 6, 0, 0, 0x02, 0x58, 0, 0}), 0);
    EXPECT_EQ(scan.ScanSetting().UnitDivisor(), 600u);
}

TEST_F(ScanLayer, DuplexBatchArrivesByteForByteWithPassThroughSettings) {
    SetFilterValue("CancelGamma", 1);
    CQorVSScan scan;
    Attach(scan);
    for (int i = 0; i < 4; ++i)
        host_.pages.push_back(ScanPattern(i));
    // The limit counts sheets, not sides: 2 sheets in duplex use up all four scripted pages.
    ASSERT_EQ(Start(scan, {GreyWindow(0), GreyWindow(1)}, Page32(2, true, 2)), 0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const PageRead page = ReadPage(scan);
        ASSERT_EQ(page.result, 0);
        EXPECT_EQ(page.bytes, ScanPattern(i));  // front, back, front, back; no line cut off
    }
    const PageRead after = ReadPage(scan);
    // With the batch used up, a further READ must give an error at once instead of waiting for a
    // page that will not come. Key 5 with 0x2C is the sequence error.
    EXPECT_EQ(after.result, VS_RESULT_CHECK_CONDITION);
    EXPECT_EQ(after.senseKey, 5);
    EXPECT_EQ(after.asc, 0x2C);
    EXPECT_EQ(host_.pagesStarted, 4);
}

TEST_F(ScanLayer, APageLongerThanOneTransferIsReadInBandsOfOneTransfersLines) {
    SetFilterValue("CancelGamma", 1);
    CQorVSScan scan;
    Attach(scan);  // a maximum transfer of 65536 bytes: 51 lines of 1278
    // 65536 / 1278 gives 51 whole lines in a transfer, so 150 lines are read as 51 + 51 + 48. The
    // last band still asks for 51 lines and ends short.
    constexpr DWORD kLines = 150;
    std::vector<BYTE> source(kPageWidth * kLines);
    // The i / 1000 part keeps the bytes from repeating every 256, so a band put in the wrong place
    // cannot match by chance.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = static_cast<BYTE>(i * 7 + i / 1000);
    host_.pages.push_back(source);
    Window window = GreyWindow(0);
    window.length = kLines * 8;  // 1/1200 inch at 150 dpi
    ASSERT_EQ(Start(scan, {window}, Page32(0, false, 0)), 0);
    const PageRead page = ReadPage(scan);
    ASSERT_EQ(page.result, 0);
    EXPECT_EQ(page.bytes, source);
    // Three bands of 51 lines, the third ended by the short read; ten reads' worth of lines
    // (510) would have been one band read in pieces of 65536 bytes.
    EXPECT_EQ(host_.imageReadLengths, std::vector<DWORD>(3, 51 * kPageWidth));
}

TEST_F(ScanLayer, DefaultSettingsMapGreyThroughTheFeederCurve) {
    CQorVSScan scan;
    Attach(scan);
    // CancelGamma is not set here, so the curve applies. It brightens the middle levels (64
    // becomes 131) and is already at 255 for an input of 192.
    const BYTE levels[5] = {0, 64, 128, 192, 255};
    const BYTE expected[5] = {9, 131, 226, 255, 255};
    std::vector<BYTE> source(kPageWidth * kPageLines);
    // A line of 1278 samples is no multiple of 5, so the levels move sideways from line to line
    // and each one meets many columns.
    for (std::size_t i = 0; i < source.size(); ++i)
        source[i] = levels[i % 5];
    host_.pages.push_back(source);
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, false, 0)), 0);
    const PageRead page = ReadPage(scan);
    ASSERT_EQ(page.result, 0);
    ASSERT_EQ(page.bytes.size(), source.size());
    // ASSERT ends the test at the first wrong sample instead of reporting up to 63900 of them.
    for (std::size_t i = 0; i < page.bytes.size(); ++i)
        ASSERT_EQ(page.bytes[i], expected[i % 5]) << i;
}

TEST_F(ScanLayer, APageLimitOfThreeEndsTheBatchAfterTheThirdPage) {
    SetFilterValue("CancelGamma", 1);
    CQorVSScan scan;
    Attach(scan);
    // Five pages are offered for a limit of three, so the look-ahead has the chance to take one
    // too many.
    for (int i = 0; i < 5; ++i)
        host_.pages.push_back(ScanPattern(i));
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, true, 3)), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadPage(scan).bytes, ScanPattern(i));
    const PageRead after = ReadPage(scan);
    EXPECT_EQ(after.result, VS_RESULT_CHECK_CONDITION);
    EXPECT_EQ(after.asc, 0x2C);
    EXPECT_EQ(host_.pagesStarted, 3);
    // The two pages left in the host prove that the reading thread did not fetch past the limit.
    EXPECT_EQ(host_.pages.size(), 2u);
}

TEST_F(ScanLayer, BackRescanAfterAFrontOnlyBatchIsASequenceError) {
    CQorVSScan scan;
    Attach(scan);
    host_.pages.push_back(ScanPattern(0));
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, false, 0)), 0);
    // The RESCAN command: byte 8 holds the length of its data, a single byte that names the side.
    std::vector<BYTE> rescan = {0xC3, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    BYTE back = 1;
    // The batch has no back side, so the command must be refused at once and not wait for one.
    EXPECT_EQ(scan.ExecWrite(rescan.data(), &back, 1), VS_RESULT_CHECK_CONDITION);
    BYTE sense[14] = {};
    scan.GetSenseData(sense, sizeof sense);
    EXPECT_EQ(sense[2] & 0x0F, 5);
    EXPECT_EQ(sense[12], 0x2C);
    EXPECT_EQ(sense[13], 0x00);
    // Without re-sampling no image is kept for a front RESCAN either.
    BYTE front = 0;
    EXPECT_EQ(scan.ExecWrite(rescan.data(), &front, 1), VS_RESULT_OUT_OF_MEMORY);
    // The refused commands leave the batch intact: its page can still be read to the end.
    EXPECT_EQ(ReadPage(scan).result, 0);
}

TEST_F(ScanLayer, ReSampledPagesComeWithRescanAndAgainFromTheKeptImage) {
    SetFilterValue("CancelGamma", 1);
    CQorVSScan scan;
    Attach(scan);
    host_.pages.push_back(ScanPattern(0));
    // Re-sampling needs both the re-scan window of the side and the page 0x30 that turns it on,
    // sent before SCAN.
    Window rescan = GreyWindow(2);
    ASSERT_EQ(Write(scan, qorvs_test::kSetWindow, rescan.Bytes()), 0);
    ASSERT_EQ(Write(scan, qorvs_test::kDefineScanMode, qorvs_test::Page30(true)), 0);
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, false, 0)), 0);
    // Before RESCAN there is nothing to read.
    const PageRead early = ReadPage(scan);
    EXPECT_EQ(early.result, VS_RESULT_CHECK_CONDITION);
    EXPECT_EQ(early.asc, 0x2C);
    std::vector<BYTE> rescanCommand = {0xC3, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    // The host has a single page, so the second round can only be served from the image kept after
    // the first.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        BYTE front = 0;
        ASSERT_EQ(scan.ExecWrite(rescanCommand.data(), &front, 1), 0);
        const PageRead page = ReadPage(scan);
        ASSERT_EQ(page.result, 0);
        EXPECT_EQ(page.bytes, ScanPattern(0));  // the re-scan window is the window asked for
    }
    std::vector<BYTE> discard = {0xC4, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    BYTE front = 0;
    EXPECT_EQ(scan.ExecWrite(discard.data(), &front, 1), 0);
    // The first discard removed the kept image, so the second finds nothing and is refused.
    EXPECT_EQ(scan.ExecWrite(discard.data(), &front, 1), VS_RESULT_NOT_SUPPORTED);
}

TEST_F(ScanLayer, ReSampledDuplexSidesComeWithRescanWhileTheyArrive) {
    SetFilterValue("CancelGamma", 1);
    CQorVSScan scan;
    Attach(scan);
    host_.pages.push_back(ScanPattern(0));
    host_.pages.push_back(ScanPattern(1));
    // Each side of a duplex batch needs its own re-scan window: 2 for the front, 3 for the back.
    for (BYTE identifier : {2, 3})
        ASSERT_EQ(Write(scan, qorvs_test::kSetWindow, GreyWindow(identifier).Bytes()), 0);
    ASSERT_EQ(Write(scan, qorvs_test::kDefineScanMode, qorvs_test::Page30(true)), 0);
    ASSERT_EQ(Start(scan, {GreyWindow(0), GreyWindow(1)}, Page32(2, true, 1)), 0);
    std::vector<BYTE> rescanCommand = {0xC3, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    // The test does not wait for the pages before RESCAN, so a side may be asked for while it is
    // still arriving. The side number is also the salt of its pattern.
    for (BYTE side : {0, 1}) {
        SCOPED_TRACE(int(side));
        ASSERT_EQ(scan.ExecWrite(rescanCommand.data(), &side, 1), 0);
        const PageRead page = ReadPage(scan);
        ASSERT_EQ(page.result, 0);
        EXPECT_EQ(page.bytes, ScanPattern(side));
    }
}

TEST_F(ScanLayer, APageWithADarkBorderGivesItsContentRectangleInUnits) {
    // The size detector of the scripted image-processing library finds the light samples.
    CRegistryKey shared;
    // The library is found through this registry value, so it is written before the scan object
    // exists.
    ASSERT_EQ(shared.CreateLocalMachine("SOFTWARE\\Varkon Electronics Inc.\\Shared Files"),
              ERROR_SUCCESS);
    ASSERT_EQ(
        shared.SetString(tovex::platform::WindowsPath(QORVSCAN_FIXTURE_QORIP).c_str(), "qorip.dll"),
        ERROR_SUCCESS);
    CQorVSScan scan;
    Attach(scan);
    std::vector<BYTE> page(kPageWidth * kPageLines, 0);
    for (DWORD y = 10; y < 30; ++y)
        std::fill_n(page.begin() + y * kPageWidth + 100, 300, BYTE{230});
    host_.pages.push_back(page);
    // The last argument turns the size detection on; the other tests leave it off.
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, false, 0, false, true)), 0);
    std::vector<BYTE> result(16, 0xEE);
    // Type 0x80 returns the detected rectangle as four words of 4 bytes, high byte first: left,
    // top, width and length.
    std::vector<BYTE> sizeRead = ReadCommand(0x80, 16, 0);
    ASSERT_EQ(scan.ExecRead(sizeRead.data(), result.data(), 16), 0);
    auto word = [&result](int at) {
        return (DWORD{result[at]} << 24) | (DWORD{result[at + 1]} << 16) |
               (DWORD{result[at + 2]} << 8) | DWORD{result[at + 3]};
    };
    // 1200 units per inch from 150 dpi: 8 units a pixel.
    EXPECT_EQ(word(0), 800u);
    EXPECT_EQ(word(4), 80u);
    EXPECT_EQ(word(8), 2400u);
    EXPECT_EQ(word(12), 160u);
    // The size is only reported. The page is not cropped to it, and reading the size uses up none
    // of the image.
    EXPECT_EQ(ReadPage(scan).bytes.size(), page.size());
}

TEST_F(ScanLayer, WithoutTheImageLibraryAOneBitPageEndsInAnInnerError) {
    CQorVSScan scan;
    Attach(scan);
    host_.pages.push_back(ScanPattern(0));
    // The scanner is asked for 8 bits even when the host wants one, so the page has to be
    // converted, and that step needs the library. SCAN itself succeeds and the error comes with
    // the first READ.
    Window oneBit = GreyWindow(0);
    oneBit.composition = 0;
    oneBit.bits = 1;
    ASSERT_EQ(Start(scan, {oneBit}, Page32(0, false, 0)), 0);
    const PageRead page = ReadPage(scan);
    EXPECT_EQ(page.result, VS_RESULT_CHECK_CONDITION);
    EXPECT_EQ(page.senseKey, 7);
    EXPECT_EQ(page.asc, 0x01);
}

TEST_F(ScanLayer, AnImageReadNeverWritesBeyondItsBuffer) {
    SetFilterValue("CancelGamma", 1);
    CQorVSScan scan;
    Attach(scan);
    host_.pages.push_back(ScanPattern(0));
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, false, 0)), 0);
    // The command asks for 5000 bytes; the buffer holds 100.
    std::vector<BYTE> buffer(300, 0xEE);
    std::vector<BYTE> block = ReadCommand(0, 5000);
    // The buffer length wins over the length in the command. The 200 bytes behind the first 100
    // are there to catch a write that goes too far.
    EXPECT_EQ(scan.ExecRead(block.data(), buffer.data(), 100), 0);
    const std::vector<BYTE> source = ScanPattern(0);
    EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 100, source.begin()));
    EXPECT_TRUE(std::all_of(buffer.begin() + 100, buffer.end(), [](BYTE b) { return b == 0xEE; }));
}

TEST_F(ScanLayer, AWindowBeyondTheCeilingIsRefusedAtScan) {
    CQorVSScan scan;
    Attach(scan);
    // At 65535 dpi the length alone comes to more than 100000 million lines, far beyond 32 bits.
    // SET WINDOW still accepts the window; the size is refused when SCAN is to start.
    Window huge = GreyWindow(0);
    huge.yResolution = 65535;
    huge.xResolution = 65535;
    huge.length = 0x7FFFFFFF;
    EXPECT_EQ(Start(scan, {huge}, Page32(0, false, 0)), VS_RESULT_OUT_OF_MEMORY);
    EXPECT_FALSE(scan.IsScanThreadAlive());
}

namespace {

// Leaves the reading thread no room for a page, so it has to end the batch without asking the
// scanner for an image.
class NoLookAhead : public CQorVSScan {
public:
    LONG PagesAhead() override { return 0; }
};

// Fails inside the scan thread. The exception has to be caught there, because one that leaves a
// thread ends the process.
class ThrowingReader : public CQorVSScan {
public:
    void ReadImageProcess() override { throw std::runtime_error("reader failed"); }
};

// Lets the scan thread start but not its partner, so the start has to be undone halfway.
class NoEditThread : public CQorVSScan {
public:
    bool StartEditImageThread() override { return false; }
};

// Empties the queue without waiting and deletes each message, so it owns what it pops. Call it
// after the threads have ended, or later messages are missed. An error adds two numbers: its code,
// then key * 0x10000 + sense code, so key 7 with 0x0100 gives 0x70100.
std::vector<int> QueueCodes(CQorMsgQueue& queue) {
    std::vector<int> codes;
    CQorMsg* message = nullptr;
    while (queue.Pop(&message, 0)) {
        codes.push_back(message->GetCode());
        if (message->GetCode() == QOR_MSG_ERROR) {
            DWORD key = 0;
            WORD code = 0;
            // The cast relies on the code: a message with QOR_MSG_ERROR is a CQorErrMsg.
            static_cast<CQorErrMsg*>(message)->Sense().GetSenseKeyAndCode(&key, &code);
            codes.push_back(static_cast<int>(key * 0x10000 + code));
        }
        delete message;
    }
    return codes;
}

}  // namespace

TEST_F(ScanLayer, NoLookAheadReadsNoPage) {
    NoLookAhead scan;
    Attach(scan);
    host_.pages.push_back(ScanPattern(0));
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, true, 0)), 0);
    // The queue is complete only after both threads have ended.
    scan.JoinScanThreads(INFINITE);
    EXPECT_EQ(host_.imageReads, 0);
    // Even a batch without pages is framed by its start and its end.
    EXPECT_EQ(QueueCodes(scan.EditedImageQueue()),
              (std::vector<int>{QOR_MSG_BATCH_START, QOR_MSG_BATCH_DONE}));
}

TEST_F(ScanLayer, AnExceptionInTheThreadGivesOneErrorAndOneBatchEnd) {
    ThrowingReader scan;
    Attach(scan);
    ASSERT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, true, 0)), 0);
    scan.JoinScanThreads(INFINITE);
    // The error comes before the end of the batch, and the end comes once, so a host reading the
    // queue is not left waiting.
    EXPECT_EQ(QueueCodes(scan.EditedImageQueue()),
              (std::vector<int>{QOR_MSG_BATCH_START, QOR_MSG_ERROR, 0x70100, QOR_MSG_BATCH_DONE}));
}

TEST_F(ScanLayer, AScanWhoseEditThreadCannotStartIsStoppedAndRefused) {
    SetFilterValue("CancelGamma", 1);
    NoEditThread scan;
    Attach(scan);
    // More bands than the scan-image queue holds: nobody pops them.
    for (int i = 0; i < 30; ++i)
        host_.pages.push_back(ScanPattern(i));
    // By now the scan thread may be blocked on a full queue. The refusal must wake and end it,
    // empty the queue and release the command lock, which the three checks below confirm.
    EXPECT_EQ(Start(scan, {GreyWindow(0)}, Page32(0, true, 0)), VS_RESULT_NOT_SUPPORTED);
    EXPECT_FALSE(scan.IsScanThreadAlive());
    EXPECT_TRUE(QueueCodes(scan.ScanImageQueue()).empty());
    EXPECT_TRUE(scan.IsCommandLockFree());
}
