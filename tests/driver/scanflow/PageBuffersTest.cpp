// The held pages on a started driver whose scanner's READs the test scripts: a held page is
// replayed as data messages (whole lines padded to the transfer's pitch, compressed pages in
// pieces of 1 MiB) and then ends with PIX_ERR_ENDZONE once; a page read into the page buffers
// arrives whole, is read once while it is held, and a read that fails leaves nothing behind; two
// sides in one stream are split into the front and the back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <numeric>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "commands/SenseAnalysis.h"
#include "image/CImageInfo.h"
#include "messages/SDKMsgDataC.h"
#include "queues/MaxCountSemaphore.h"
#include "scanflow/TransferPlan.h"
#include "support/ParameterNames.h"

namespace {

constexpr DWORD Megabyte = 1048576;
constexpr LONG Compressed = 128;

// A driver whose scanner sends the scripted pages: each READ hands out the next bytes of the
// page; the READ that reaches the page's end is short (an incorrect length) or fails with the
// scripted code.
class HeldPageDriver : public TestMakerDriver {
public:
    HeldPageDriver() : TestMakerDriver(TestModel()) {}

    LONG ReadImage(BYTE* buffer, LONG length, LONG* error) override {
        ++reads;
        if (failAtRead != 0 && reads == failAtRead) {
            *error = failure;
            return 1;
        }
        const size_t left = page.size() - sent;
        const size_t now = std::min(left, static_cast<size_t>(length));
        std::copy_n(page.begin() + static_cast<std::ptrdiff_t>(sent), now, buffer);
        sent += now;
        if (now == static_cast<size_t>(length) && sent < page.size())
            return 0;
        m_Commands.m_lResidualByteCount = static_cast<LONG>(length - static_cast<LONG>(now));
        *error = PIX_ERR_SHORT_TRANSFER;
        return 1;
    }
    TranStatus ReadTransferByteCalc(DWORD, LONG, BYTE, BYTE, LONG, LONG) override {
        return TranStatus{readBytes / lineBytes, lineBytes, static_cast<DWORD>(readBytes)};
    }
    LONG GetTransferLineAlignment() override { return alignment; }
    LONG GetPageHandlingKind() override { return interleave; }
    LONG GetByteSyncDefault(LONG, BYTE front, BYTE, LONG) override {
        return front != 0 ? frontLineBytes : backLineBytes;
    }
    // A new page on the scanner.
    void Load(std::vector<BYTE> bytes) {
        page = std::move(bytes);
        sent = 0;
    }
    // Holds `bytes` in the front buffer as a page of `lines` bytes a line.
    void Hold(const std::vector<BYTE>& bytes, LONG line) {
        PageImageBuffer& buffer = m_ScanSupport.m_pPageFrontImageBuffer;
        buffer.Buffer().Write(bytes.data(), static_cast<DWORD>(bytes.size()), true);
        buffer.SetLineBytes(line);
        buffer.SetPagePresent(true);
    }
    std::vector<BYTE> Held(PageImageBuffer& buffer) {
        std::vector<BYTE> bytes(buffer.Buffer().GetSize());
        buffer.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
        if (!bytes.empty())
            buffer.Buffer().Read(bytes.data(), static_cast<DWORD>(bytes.size()));
        buffer.Buffer().SetPointer(0, nullptr, FILE_BEGIN);
        return bytes;
    }
    // The data messages the scan queue holds, oldest first.
    std::vector<std::vector<BYTE>> Queued() {
        std::vector<std::vector<BYTE>> messages;
        while (!ScanQueue().IsEmpty()) {
            std::unique_ptr<SDKMsgC> message(ScanQueue().GetBuffer(1, nullptr, 0));
            auto* data = dynamic_cast<SDKMsgDataBaseC*>(message.get());
            if (data != nullptr)
                messages.emplace_back(data->GetPtr(), data->GetPtr() + data->GetSize());
        }
        return messages;
    }
    // One read call of the framework: 0, or the code it ended with.
    LONG ReadOnce() {
        try {
            _ScanReadData(nullptr, 0);
        } catch (LONG code) {
            return code;
        }
        return 0;
    }

    using SDK_DRIVERC::ReadPageData;
    using SDK_DRIVERC::SplitDuplexData;
    using SDK_DRIVERC::TakeBufferedBlock;

    std::vector<BYTE> page;
    size_t sent = 0;
    int reads = 0;
    int failAtRead = 0;
    LONG failure = 0;
    LONG readBytes = 4000;
    LONG lineBytes = 40;
    LONG alignment = 1;
    LONG interleave = 4;
    LONG frontLineBytes = 0;
    LONG backLineBytes = 0;
};

std::vector<BYTE> Counting(size_t size) {
    std::vector<BYTE> bytes(size);
    for (size_t index = 0; index < size; ++index)
        bytes[index] = static_cast<BYTE>(index * 7 + 1);
    return bytes;
}

class PageBuffers : public MakerDriverTest {
protected:
    HeldPageDriver& Started() {
        auto made = std::make_unique<HeldPageDriver>();
        HeldPageDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.m_ScanSupport.m_bQor_Front = true;
        started.m_ScanSupport.m_bBackSide = false;
        started.m_Commands.m_MaxTransferBytes = 65536;
        // No reader takes the data: they stay queued for the test.
        started.ScanQueue().SetMaxBytes(MaxCountSemaphore::NoLimit);
        return started;
    }
    void TearDown() override {
        if (driver != nullptr)
            static_cast<HeldPageDriver&>(*driver).ApplicationClose();
        MakerDriverTest::TearDown();
    }
};

// ---------------------------------------------------------------------------------------------
// The replay of a held page

struct ReplayCase {
    const char* title;
    LONG compression;
    LONG lineBytes;
    LONG alignment;
    LONG samples;
    size_t pageBytes;
    std::vector<size_t> messageSizes;  // the last one comes with the end of the page
};

void PrintTo(const ReplayCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HeldPageReplay : public PageBuffers, public ::testing::WithParamInterface<ReplayCase> {};

TEST_P(HeldPageReplay, GivesItsBlocksThenEndsThePageOnce) {
    const ReplayCase& test = GetParam();
    HeldPageDriver& maker = Started();
    maker.m_Commands.m_lLastWindowCompressionType = test.compression;
    maker.alignment = test.alignment;
    maker.SamplesPerPixel.SetLong(0, test.samples);
    const std::vector<BYTE> page = Counting(test.pageBytes);
    maker.Hold(page, test.lineBytes);
    const LONG pagesBefore = maker.m_ScanSupport.m_FirstCheck.lPageCount.load();
    std::vector<LONG> ends;
    for (size_t call = 0; call < test.messageSizes.size(); ++call)
        ends.push_back(maker.ReadOnce());
    std::vector<LONG> expectedEnds(test.messageSizes.size(), 0);
    expectedEnds.back() = PIX_ERR_ENDZONE;
    EXPECT_EQ(ends, expectedEnds);
    const std::vector<std::vector<BYTE>> messages = maker.Queued();
    std::vector<size_t> sizes;
    std::vector<BYTE> joined;
    for (const std::vector<BYTE>& message : messages) {
        sizes.push_back(message.size());
        joined.insert(joined.end(), message.begin(), message.end());
    }
    EXPECT_EQ(sizes, test.messageSizes);
    // Every line in its slot of the pitch, the pad bytes zero.
    const size_t line = test.compression == Compressed ? page.size() : test.lineBytes;
    const size_t pitch = test.compression == Compressed
                             ? line
                             : (line + test.alignment - 1) / test.alignment * test.alignment;
    std::vector<BYTE> expected;
    for (size_t start = 0; start + line <= page.size(); start += line) {
        expected.insert(expected.end(), page.begin() + static_cast<std::ptrdiff_t>(start),
                        page.begin() + static_cast<std::ptrdiff_t>(start + line));
        expected.resize(expected.size() + pitch - line, 0);
    }
    EXPECT_EQ(joined, expected);
    // The page ended once: the buffers are empty and it counts one page.
    EXPECT_FALSE(maker.m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent());
    EXPECT_EQ(maker.m_ScanSupport.m_pPageFrontImageBuffer.Buffer().GetSize(), 0u);
    EXPECT_EQ(maker.m_ScanSupport.m_FirstCheck.lPageCount.load(), pagesBefore + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeldPageReplay,
    ::testing::Values(
        ReplayCase{"three lines padded to their pitch", 0, 10, 4, 1, 30, {36}},
        ReplayCase{"lines that fill their pitch", 0, 16, 4, 1, 48, {48}},
        // 1 MiB holds 8,738 groups of three sample lines, each padded from 39 to 40 bytes.
        ReplayCase{"sample lines beyond a message",
                   0,
                   39,
                   4,
                   3,
                   39 * 80000,
                   {26214 * 40, 26214 * 40, 26214 * 40, 1358 * 40}},
        ReplayCase{"a compressed page beyond a message",
                   Compressed,
                   0,
                   1,
                   1,
                   Megabyte + 1000,
                   {Megabyte, 1000}}),
    tovex::test::TitleName());

struct RefusedReplayCase {
    const char* title;
    LONG compression;
    LONG lineBytes;
    LONG alignment;
    LONG thrown;
};

void PrintTo(const RefusedReplayCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class RefusedReplay : public PageBuffers,
                      public ::testing::WithParamInterface<RefusedReplayCase> {};

// A page the replay cannot cut into messages ends the page with its code and queues nothing.
TEST_P(RefusedReplay, QueuesNothing) {
    const RefusedReplayCase& test = GetParam();
    HeldPageDriver& maker = Started();
    maker.m_Commands.m_lLastWindowCompressionType = test.compression;
    maker.alignment = test.alignment;
    maker.Hold(Counting(300), test.lineBytes);
    EXPECT_EQ(maker.ReadOnce(), test.thrown);
    EXPECT_TRUE(maker.Queued().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RefusedReplay,
    ::testing::Values(RefusedReplayCase{"an unknown transfer compression", 6, 10, 1, -4433},
                      RefusedReplayCase{"a line of no byte", 0, 0, 1, -4433},
                      RefusedReplayCase{"a line larger than a message", 0,
                                        static_cast<LONG>(Megabyte) + 2, 4, -4433},
                      RefusedReplayCase{"a pitch beyond 32 bits", 0, 0x7FFFFFF0, 0x100, -4433}),
    tovex::test::TitleName());

// The scanner's read of a held page hands out the held page instead, its lines as long as the
// scanner's line sync of the side says, and reads nothing.
struct HeldReadCase {
    const char* title;
    LONG compression;
    bool back;  // the page is held on the back
    size_t pageBytes;
    std::vector<size_t> blockSizes;  // the last one comes with PIX_ERR_ENDZONE
};

void PrintTo(const HeldReadCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class HeldPageRead : public PageBuffers, public ::testing::WithParamInterface<HeldReadCase> {};

TEST_P(HeldPageRead, GivesTheHeldBlocksThenTheEndOnce) {
    const HeldReadCase& test = GetParam();
    HeldPageDriver& maker = Started();
    maker.m_Commands.m_lLastWindowCompressionType = test.compression;
    maker.alignment = 4;
    maker.frontLineBytes = 10;
    maker.backLineBytes = 6;
    const std::vector<BYTE> page = Counting(test.pageBytes);
    maker.Hold(page, 5);
    if (test.back) {
        PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
        PageImageBuffer& back = maker.m_ScanSupport.m_pPageBackImageBuffer;
        back.Buffer().Write(page.data(), static_cast<DWORD>(page.size()), true);
        back.SetPagePresent(true);
        front.Clear();
    }
    std::vector<LONG> results;
    std::vector<size_t> sizes;
    for (size_t pass = 0; pass < test.blockSizes.size(); ++pass) {
        std::unique_ptr<SDKMsgDataBaseC> block;
        results.push_back(maker.ReadPageData(block));
        ASSERT_NE(block, nullptr);
        sizes.push_back(block->GetSize());
    }
    std::vector<LONG> expected(test.blockSizes.size(), 0);
    expected.back() = PIX_ERR_ENDZONE;
    EXPECT_EQ(results, expected);
    EXPECT_EQ(sizes, test.blockSizes);
    EXPECT_EQ(maker.reads, 0);
    PageImageBuffer& held = test.back ? maker.m_ScanSupport.m_pPageBackImageBuffer
                                      : maker.m_ScanSupport.m_pPageFrontImageBuffer;
    EXPECT_EQ(held.GetLineBytes(), test.back ? 6 : 10);
    // The end is told once: the flag is down again.
    EXPECT_FALSE(held.IsEndOfPage());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, HeldPageRead,
    ::testing::Values(
        // Three lines of the scanner's 10 bytes, each padded to 12.
        HeldReadCase{"front lines of the scanner's line sync", 0, false, 30, {36}},
        // Five lines of 6 bytes, each padded to 8.
        HeldReadCase{"back lines of the scanner's line sync", 0, true, 30, {40}},
        HeldReadCase{"a compressed page beyond a message",
                     Compressed,
                     false,
                     Megabyte + 1000,
                     {Megabyte, 1000}}),
    tovex::test::TitleName());

TEST_F(PageBuffers, TheReplayRefusesAMissingBufferOrMessage) {
    HeldPageDriver& maker = Started();
    SDKMsgDataBaseC* message = nullptr;
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] { maker.TakeBufferedBlock(nullptr, &message); });
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] {
        maker.TakeBufferedBlock(&maker.m_ScanSupport.m_pPageFrontImageBuffer, nullptr);
    });
    EXPECT_EQ(message, nullptr);
}

// ---------------------------------------------------------------------------------------------
// A page read into the page buffers

TEST_F(PageBuffers, APageReadIntoTheBuffersArrivesWholeAndIsReadOnceWhileHeld) {
    HeldPageDriver& maker = Started();
    // Three READs of 4000 bytes, the last one short: 10,000 bytes of 40-byte lines.
    const std::vector<BYTE> page = Counting(10000);
    maker.Load(page);
    DriverLogCapture log;
    ExpectIsisFailure(PIX_ERR_ENDZONE, [&] { maker.PrescanBlankSkipPage(5, 0, 0, 0); });
    EXPECT_EQ(maker.reads, 3);
    PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
    EXPECT_TRUE(front.IsPagePresent());
    EXPECT_FALSE(maker.m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent());
    EXPECT_EQ(front.GetLineBytes(), 40);
    EXPECT_EQ(maker.Held(front), page);
    EXPECT_EQ(log.CountLinesWith("PreScanAndBlankSkip(791) : delete pTemp"), 3);
    // While the page is held a second read sends nothing.
    maker.PrescanBlankSkipPage(5, 0, 0, 0);
    EXPECT_EQ(maker.reads, 3);
    // The application gets it from the buffer.
    EXPECT_EQ(maker.ReadOnce(), PIX_ERR_ENDZONE);
    const std::vector<std::vector<BYTE>> messages = maker.Queued();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], page);
    EXPECT_EQ(maker.reads, 3);
}

TEST_F(PageBuffers, APageCutShortLeavesNothingForTheNextPageToFollow) {
    HeldPageDriver& maker = Started();
    maker.Load(Counting(10000));
    maker.failAtRead = 2;
    maker.failure = -4426;
    ExpectIsisFailure(-4426, [&] { maker.PrescanBlankSkipPage(5, 0, 0, 0); });
    PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
    EXPECT_FALSE(front.IsPagePresent());
    EXPECT_EQ(front.Buffer().GetSize(), 0u);
    // The next sheet's page is that page alone.
    std::vector<BYTE> next(2000, 0x5A);
    maker.Load(next);
    maker.failAtRead = 0;
    ExpectIsisFailure(PIX_ERR_ENDZONE, [&] { maker.PrescanBlankSkipPage(5, 0, 0, 0); });
    EXPECT_EQ(maker.Held(front), next);
}

TEST_F(PageBuffers, OnlyTheScannersPageBuffersCanBeFilled) {
    HeldPageDriver& maker = Started();
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { maker.PrescanBlankSkipPage(11, 0, 0, 0); });
    EXPECT_EQ(maker.reads, 0);
}

// ---------------------------------------------------------------------------------------------
// A re-scanned page read into a caller's buffer

struct CallerBufferCase {
    const char* title;
    size_t pageBytes;
    bool keepSize;
    int failAtRead;
    LONG code;
    int reads;
    size_t heldBytes;  // of the page's first bytes; 0: the buffer holds nothing
};

void PrintTo(const CallerBufferCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class CallerBuffer : public PageBuffers, public ::testing::WithParamInterface<CallerBufferCase> {};

// READs of 4000 bytes of 40-byte lines into a buffer of the caller's; the scanner's own page
// buffers stay empty.
TEST_P(CallerBuffer, HoldsTheWholePageOrNothing) {
    const CallerBufferCase& c = GetParam();
    HeldPageDriver& maker = Started();
    const std::vector<BYTE> page = Counting(c.pageBytes);
    maker.Load(page);
    maker.failAtRead = c.failAtRead;
    maker.failure = -4426;
    PageImageBuffer target;
    DriverLogCapture log;
    ExpectIsisFailure(c.code, [&] { maker.ReceivePageIntoBuffer(target, c.keepSize); });
    EXPECT_EQ(maker.reads, c.reads);
    EXPECT_EQ(target.IsPagePresent(), c.heldBytes > 0);
    EXPECT_EQ(maker.Held(target), std::vector<BYTE>(page.begin(), page.begin() + c.heldBytes));
    if (c.heldBytes > 0)
        EXPECT_EQ(target.GetLineBytes(), 40);
    EXPECT_FALSE(maker.m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent());
    EXPECT_EQ(maker.m_ScanSupport.m_pPageFrontImageBuffer.Buffer().GetSize(), 0u);
    EXPECT_FALSE(maker.m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent());
    // Every READ's block is freed, the failing one with its own line.
    EXPECT_EQ(log.CountLinesWith("PreScanAndBlankSkip(791) : delete pTemp") +
                  log.CountLinesWith("PreScanAndBlankSkip(609) : delete pTemp"),
              c.reads);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CallerBuffer,
    ::testing::Values(
        CallerBufferCase{"a page of whole lines", 10000, false, 0, PIX_ERR_ENDZONE, 3, 10000},
        CallerBufferCase{"a last line cut short is dropped", 10010, false, 0, PIX_ERR_ENDZONE, 3,
                         10000},
        CallerBufferCase{"a page whose size is kept", 10010, true, 0, PIX_ERR_ENDZONE, 3, 10010},
        CallerBufferCase{"a read that fails leaves nothing", 10000, false, 2, -4426, 2, 0}),
    tovex::test::TitleName());

// The cancel's reset of the scan variables forgets both held pages, their images and flags.
TEST_F(PageBuffers, ACancelLeavesBothPageBuffersEmpty) {
    HeldPageDriver& maker = Started();
    maker.Hold(Counting(400), 40);
    PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& back = maker.m_ScanSupport.m_pPageBackImageBuffer;
    front.SetImage(new CImageInfo(8, 8, 8, 1, LINE_ORDER));
    front.SetImageFiltered(true);
    front.SetPrescanned(true);
    back.Buffer().Write(Counting(80).data(), 80, true);
    back.SetPagePresent(true);
    back.SetBlankTested(true);
    back.SetImage(new CImageInfo(8, 8, 8, 1, LINE_ORDER));
    maker.m_ScanFlow.m_bBlankTestDone[0] = true;
    DriverLogCapture log;
    maker.ScanCancelCommon();
    for (PageImageBuffer* buffer : {&front, &back}) {
        EXPECT_FALSE(buffer->IsPagePresent());
        EXPECT_EQ(buffer->Buffer().GetSize(), 0u);
        EXPECT_EQ(buffer->Buffer().GetPointer(), 0u);
        EXPECT_EQ(buffer->GetImage(), nullptr);
        EXPECT_FALSE(buffer->IsImageFiltered());
        EXPECT_FALSE(buffer->IsPrescanned());
        EXPECT_FALSE(buffer->IsBlankTested());
    }
    EXPECT_FALSE(maker.m_ScanFlow.m_bBlankTestDone[0]);
    EXPECT_EQ(log.CountLinesWith("Sdk_Qor_Define(1144) : delete pPage"), 2);
}

// ---------------------------------------------------------------------------------------------
// Two sides in one stream

struct SplitCase {
    const char* title;
    LONG interleave;
    LONG kind;      // 3 front and back, 4 back and front; 0 from TagReadPage
    LONG readPage;  // TagReadPage (2: front and back)
    std::vector<BYTE> stream;
    std::vector<BYTE> front;
    std::vector<BYTE> back;
};

void PrintTo(const SplitCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

class SidesOfOneStream : public PageBuffers, public ::testing::WithParamInterface<SplitCase> {};

// Lines of 2 front and 2 back bytes (whole lines), or bytes alternating.
TEST_P(SidesOfOneStream, SplitIntoTheFrontAndTheBackBuffer) {
    const SplitCase& test = GetParam();
    HeldPageDriver& maker = Started();
    maker.interleave = test.interleave;
    maker.frontLineBytes = 2;
    maker.backLineBytes = 2;
    maker.TagReadPage.SetLong(0, test.readPage);
    SDKMsgDataBaseC* message = SDKMsgDataVarC::Create(static_cast<DWORD>(test.stream.size()));
    ASSERT_NE(message, nullptr);
    std::copy(test.stream.begin(), test.stream.end(), message->GetPtr());
    DriverLogCapture log;
    maker.SplitSides(&message, false, true, true, test.kind);
    std::unique_ptr<SDKMsgDataBaseC> kept(message);
    EXPECT_EQ(maker.Held(maker.m_ScanSupport.m_pPageFrontImageBuffer), test.front);
    EXPECT_EQ(maker.Held(maker.m_ScanSupport.m_pPageBackImageBuffer), test.back);
    EXPECT_EQ(maker.m_ScanSupport.m_pPageFrontImageBuffer.GetLineBytes(), 2);
    EXPECT_EQ(maker.m_ScanSupport.m_pPageBackImageBuffer.GetLineBytes(), 2);
    ASSERT_NE(kept, nullptr);
    // The message keeps the first part: the front's with kind 3, the back's with kind 4.
    const std::vector<BYTE>& first = test.kind == 4 ? test.back : test.front;
    EXPECT_EQ(std::vector<BYTE>(kept->GetPtr(), kept->GetPtr() + kept->GetSize()), first);
    EXPECT_EQ(log.CountLinesWith("delete pSourceImageData"), 1);
    EXPECT_EQ(log.CountLinesWith("delete p2ndImageData"), 1);
}

INSTANTIATE_TEST_SUITE_P(Streams, SidesOfOneStream,
                         ::testing::Values(SplitCase{"whole lines, front first",
                                                     1,
                                                     3,
                                                     0,
                                                     {1, 2, 9, 8, 3, 4, 7, 6},
                                                     {1, 2, 3, 4},
                                                     {9, 8, 7, 6}},
                                           SplitCase{"whole lines, back first",
                                                     1,
                                                     4,
                                                     0,
                                                     {1, 2, 9, 8, 3, 4, 7, 6},
                                                     {1, 2, 3, 4},
                                                     {9, 8, 7, 6}},
                                           SplitCase{
                                               "bytes alternating, the kind from the page setting",
                                               2,
                                               0,
                                               2,
                                               {1, 9, 2, 8, 3, 7, 4, 6},
                                               {1, 2, 3, 4},
                                               {9, 8, 7, 6}}),
                         tovex::test::TitleName());

// A duplex page read into the page buffers from one stream of whole lines (20 front bytes, then
// 20 back bytes) is held as two pages, which the application then gets front first.
TEST_F(PageBuffers, BothSidesOfOneStreamAreHeldApartAndReplayedFrontFirst) {
    HeldPageDriver& maker = Started();
    maker.ScanType.SetLong(0, 4);
    ASSERT_EQ(maker.TagReadPage.GetLong(0), 2);
    maker.m_ScanSupport.m_bBackSide = true;
    maker.interleave = 1;
    maker.frontLineBytes = 20;
    maker.backLineBytes = 20;
    std::vector<BYTE> stream;
    std::vector<BYTE> frontPage;
    std::vector<BYTE> backPage;
    for (int line = 0; line < 250; ++line) {
        frontPage.insert(frontPage.end(), 20, static_cast<BYTE>(line));
        backPage.insert(backPage.end(), 20, static_cast<BYTE>(255 - line));
        stream.insert(stream.end(), frontPage.end() - 20, frontPage.end());
        stream.insert(stream.end(), backPage.end() - 20, backPage.end());
    }
    maker.Load(stream);
    ExpectIsisFailure(PIX_ERR_ENDZONE, [&] { maker.PrescanBlankSkipPage(5, 0, 0, 0); });
    PageImageBuffer& front = maker.m_ScanSupport.m_pPageFrontImageBuffer;
    PageImageBuffer& back = maker.m_ScanSupport.m_pPageBackImageBuffer;
    EXPECT_TRUE(front.IsPagePresent());
    EXPECT_TRUE(back.IsPagePresent());
    EXPECT_EQ(front.GetLineBytes(), 20);
    EXPECT_EQ(back.GetLineBytes(), 20);
    EXPECT_EQ(maker.Held(front), frontPage);
    EXPECT_EQ(maker.Held(back), backPage);
    EXPECT_EQ(maker.ReadOnce(), PIX_ERR_ENDZONE);
    EXPECT_EQ(maker.ReadOnce(), PIX_ERR_ENDZONE);
    const std::vector<std::vector<BYTE>> messages = maker.Queued();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], frontPage);
    EXPECT_EQ(messages[1], backPage);
}

// The main road's reads of such a stream give the application the front's lines at once and
// hold the back's for the back's page.
TEST_F(PageBuffers, TheReadsOfOneStreamGiveTheFrontAndHoldTheBack) {
    HeldPageDriver& maker = Started();
    maker.ScanType.SetLong(0, 4);
    ASSERT_EQ(maker.TagReadPage.GetLong(0), 2);
    maker.m_ScanSupport.m_bBackSide = true;
    maker.interleave = 1;
    maker.frontLineBytes = 20;
    maker.backLineBytes = 20;
    std::vector<BYTE> stream;
    std::vector<BYTE> frontPage;
    std::vector<BYTE> backPage;
    for (int line = 0; line < 250; ++line) {
        frontPage.insert(frontPage.end(), 20, static_cast<BYTE>(line));
        backPage.insert(backPage.end(), 20, static_cast<BYTE>(255 - line));
        stream.insert(stream.end(), frontPage.end() - 20, frontPage.end());
        stream.insert(stream.end(), backPage.end() - 20, backPage.end());
    }
    maker.Load(stream);
    // Three READs of 4000 bytes (100 lines of both sides), the last one short.
    EXPECT_EQ(maker.ReadOnce(), 0);
    EXPECT_EQ(maker.ReadOnce(), 0);
    EXPECT_EQ(maker.ReadOnce(), PIX_ERR_ENDZONE);
    std::vector<BYTE> frontGiven;
    for (const std::vector<BYTE>& message : maker.Queued())
        frontGiven.insert(frontGiven.end(), message.begin(), message.end());
    EXPECT_EQ(frontGiven, frontPage);
    EXPECT_FALSE(maker.m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent());
    EXPECT_TRUE(maker.m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent());
    // The back's page comes from the buffer, not from the scanner.
    maker.m_ScanSupport.m_bQor_Front = false;
    EXPECT_EQ(maker.ReadOnce(), PIX_ERR_ENDZONE);
    EXPECT_EQ(maker.reads, 3);
    const std::vector<std::vector<BYTE>> backGiven = maker.Queued();
    ASSERT_EQ(backGiven.size(), 1u);
    EXPECT_EQ(backGiven[0], backPage);
    EXPECT_FALSE(maker.m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent());
}

TEST_F(PageBuffers, AStreamThatCannotBeSplitIsRefusedAndFreed) {
    HeldPageDriver& maker = Started();
    struct Case {
        const char* title;
        LONG interleave;
        LONG frontLineBytes;
        LONG kind;
    };
    for (const Case& test :
         {Case{"sides read apart", 4, 2, 3}, Case{"no line", 1, 0, 3},
          Case{"an unknown interleave", 3, 2, 3}, Case{"an unknown kind", 1, 2, 5}}) {
        SCOPED_TRACE(test.title);
        maker.interleave = test.interleave;
        SDKMsgDataBaseC* first = nullptr;
        SDKMsgDataBaseC* second = nullptr;
        // The source is freed on the way out (the address sanitizer's leak check sees it).
        ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] {
            maker.SplitDuplexData(SDKMsgDataVarC::Create(8), &first, &second, test.frontLineBytes,
                                  0, test.kind);
        });
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(second, nullptr);
    }
}

}  // namespace
