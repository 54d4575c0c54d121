// The page readers of the low-level layer over the recording library's scripted page (line n
// holds n, its back n + 0x80, 112 with the last line): the feeder page cut or filled to its
// window, skip lines, size detection, the flatbed page, both sides with the front held back and
// the card's exchanged sides, the double feed by length, failed reads, the page's start and stop
// and a batch run on the control thread.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScannerHost.h"
#include "lld/LayerFixture.h"
#include "lld/TestLLDLayer.h"
#include "settings/VSSettings.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;

namespace {

// 300 dpi grey, 16 units (4 pixels) wide: 4 bytes a line; lines of L units are L / 4 lines.
constexpr DWORD kLineBytes = 4;
constexpr WORD kResolution = 300;
constexpr DWORD kUnitsPerLine = 4;

// Page 0x32 byte 10.
constexpr BYTE kBatch = 0x40;
constexpr BYTE kAutoSize = 0x20;
constexpr BYTE kPlaten = 0x10;
constexpr BYTE kChute = 0x08;

class PageReaderTest : public LayerFixture<TestLLDLayer> {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        ASSERT_TRUE(layer_->Init());
        ASSERT_TRUE(layer_->SetScannerReady());
        // The model's batch start initialises the scanner before its pages.
        ASSERT_NE(layer_->LLD()->InitializeScanner(), 0);
        // Rasters of 8 lines.
        layer_->SetMaximumTransfer(8 * kLineBytes);
        recorder_->Record("GetADFMode", {1, 2, 0, 0});
        recorder_->TakeCalls();
    }
    void TearDown() override {
        recorder_->Page(-1);
        LayerFixture::TearDown();
    }
    // The adjusted front window (and the back one) of `lines` lines from `topLines` down, and
    // page 0x32 with `modeBits` and `scanSide`.
    void Settings(DWORD lines, DWORD topLines, BYTE modeBits, BYTE scanSide = 1, WORD limit = 0) {
        qorvs_test::Window window;
        window.xResolution = kResolution;
        window.yResolution = kResolution;
        window.width = kLineBytes * kUnitsPerLine;
        window.length = lines * kUnitsPerLine;
        window.y = topLines * kUnitsPerLine;
        CQorScanSettings& settings = layer_->ScanSetting();
        for (int side : {0, 1}) {
            window.identifier = static_cast<BYTE>(side);
            const std::vector<BYTE> bytes = window.Bytes();
            for (int set : {CQorScanSettings::RECEIVED, CQorScanSettings::ADJUSTED})
                ASSERT_TRUE(settings.Window(set, side).Assign(bytes.data(), 52));
        }
        std::vector<BYTE> page32 = qorvs_test::Page32(scanSide, false, limit);
        page32[10] = modeBits;
        for (int copy : {CQorScanSettings::PAGE_RECEIVED, CQorScanSettings::PAGE_CURRENT})
            ASSERT_TRUE(settings.Page32(copy).Assign(page32.data(), 24));
    }
    void DoubleFeedCheck() {
        std::vector<BYTE> page30 = qorvs_test::Page30(false);
        page30[7] = 0x01;
        ASSERT_TRUE(layer_->ScanSetting()
                        .Page30(CQorScanSettings::PAGE_RECEIVED)
                        .Assign(page30.data(), 24));
    }
    // What the reader queued, one word a message: "start", the line numbers of an image
    // ("[1 2 3]"), "done", "error K/CODE", "size X,Y,W,L", "margin", "abort" and the batch's
    // "batch" and "end"; the scan side and the semaphore are left out.
    std::string Queued(DWORD waitMs = 0) {
        std::ostringstream out;
        CQorMsg* message = nullptr;
        while (layer_->ScanImageQueue().Pop(&message, waitMs)) {
            std::unique_ptr<CQorMsg> owned(message);
            const bool last = Describe(*message, out);
            if (last)
                break;
        }
        std::string text = out.str();
        if (!text.empty())
            text.pop_back();
        return text;
    }
    static bool Describe(CQorMsg& message, std::ostringstream& out) {
        switch (message.GetCode()) {
            case QOR_MSG_BATCH_START:
                out << "batch ";
                break;
            case QOR_MSG_IMAGE_START:
                out << "start ";
                break;
            case QOR_MSG_IMAGE: {
                CQorImageRaster* raster = static_cast<CQorImgMsg&>(message).Raster().Get();
                const BYTE* bytes = raster->GetBuffer();
                out << "[";
                for (LONG line = 0; line < raster->Info().lHeight; ++line)
                    out << (line != 0 ? " " : "")
                        << static_cast<int>(bytes[static_cast<std::size_t>(line) * kLineBytes]);
                out << "] ";
                break;
            }
            case QOR_MSG_IMAGE_DONE:
                out << "done ";
                break;
            case QOR_MSG_ERROR: {
                DWORD key = 0;
                WORD code = 0;
                static_cast<CQorErrMsg&>(message).Sense().GetSenseKeyAndCode(&key, &code);
                out << "error " << key << "/" << std::hex << code << std::dec << " ";
                break;
            }
            case QOR_MSG_TAG_POINTER: {
                auto& tag = static_cast<CQorTagPointerMsg&>(message);
                if (tag.GetTagId() == QOR_AUTO_SIZE_RESULT) {
                    auto* area = dynamic_cast<CQorAreaData*>(tag.Object().Get());
                    out << "size " << area->GetDataContent(CQorAreaData::UpperLeftX) << ","
                        << area->GetDataContent(CQorAreaData::UpperLeftY) << ","
                        << area->GetDataContent(CQorAreaData::Width) << ","
                        << area->GetDataContent(CQorAreaData::Length) << " ";
                } else if (tag.GetTagId() == QOR_MARGIN_RESULT) {
                    out << "margin ";
                }
                break;
            }
            case QOR_MSG_NEXT_INFORMATION:
                out << "next ";
                break;
            case QOR_MSG_NEXT_PAGE:
                out << "page ";
                break;
            case QOR_MSG_ABORT:
                out << "abort ";
                break;
            case QOR_MSG_BATCH_DONE:
                out << "end ";
                return true;
            default:
                break;
        }
        return false;
    }
    // One page, as the batch reads it (the end flag is clear when a page starts).
    void Read() {
        layer_->ClearEnd();
        layer_->ReadImageProcess();
    }
    static int Count(const std::string& text, const std::string& what) {
        int count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++count;
        return count;
    }
};

TEST_F(PageReaderTest, AFeederPageIsCutOrFilledToItsWindowAfterItsSkipLines) {
    struct Case {
        const char* name;
        int sheetLines;
        DWORD topLines;
        BYTE modeBits;
        const char* queued;
        DWORD pageLength;
    };
    // The read that tells the sheet's end is dropped: a sheet of n lines gives n - 1.
    const Case cases[] = {
        {"long sheet, cut at the window", 26, 0, kBatch,
         "start [1 2 3 4 5 6 7 8] [9 10 11 12 13 14 15 16] [17 18 19 20] done", 100},
        {"short sheet, filled to the window", 13, 0, kBatch,
         "start [1 2 3 4 5 6 7 8] [9 10 11 12] [0 0 0 0 0 0 0 0] done", 48},
        {"skip lines at the top dropped", 26, 4, kBatch,
         "start [5 6 7 8 9 10 11 12] [13 14 15 16 17 18 19 20] [21 22 23 24] done", 100},
        {"size detection delivers the sheet as read", 13, 0, kBatch | kAutoSize,
         "start [1 2 3 4 5 6 7 8 9 10 11 12] done", 48},
        {"the end on the very first line: an empty page", 1, 0, kBatch | kAutoSize, "start done",
         0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Settings(20, test.topLines, test.modeBits);
        recorder_->Page(test.sheetLines);
        Read();
        EXPECT_EQ(Queued(), test.queued);
        EXPECT_EQ(layer_->PageLength(), test.pageLength);
        const std::string calls = recorder_->TakeCalls();
        EXPECT_EQ(calls.find("StartScanEx(0)"), 0U);
        EXPECT_EQ(Count(calls, "ReadScan(0,4)"), test.sheetLines);
        EXPECT_NE(calls.find("StopScanEx(0)"), std::string::npos);
    }
}

TEST_F(PageReaderTest, AFlatbedPageKeepsTheLineThatCameWithItsEnd) {
    Settings(20, 0, kPlaten);
    recorder_->Page(20);
    Read();
    EXPECT_EQ(Queued(), "start [1 2 3 4 5 6 7 8] [9 10 11 12 13 14 15 16] [17 18 19 20] done");
    // Nothing is read past the window.
    EXPECT_EQ(Count(recorder_->TakeCalls(), "ReadScan(0,4)"), 20);
}

TEST_F(PageReaderTest, BothSidesAreReadTogetherAndTheBackFollowsTheFront) {
    // The first two reads hold the front line back; each side is filled on its own.
    Settings(20, 0, kBatch, 2);
    recorder_->Page(14, 2);
    Read();
    EXPECT_EQ(Queued(),
              "start [3 4 5 6 7 8] [9 10 11 12 13] [0 0 0 0 0 0 0 0 0] done "
              "start [129 130 131 132 133 134 135 136] [137 138 139 140 141] [0 0 0 0 0 0 0] "
              "done");
    // The card path delivers the sides exchanged.
    Settings(20, 0, kBatch | kAutoSize | kChute, 2);
    recorder_->Page(6);
    Read();
    EXPECT_EQ(Queued(), "start [129 130 131 132 133] done start [1 2 3 4 5] done");
}

TEST_F(PageReaderTest, APageOutsideTheLengthWindowIsADoubleFeed) {
    // Rasters of 1024 lines, so that a sheet of 700 lines is one read.
    layer_->SetMaximumTransfer(1024 * kLineBytes);
    Settings(20, 0, kBatch);
    DoubleFeedCheck();
    // A first page of 100 units: 0 to 2462 (1200 x 500 / 254 = 2362 either side).
    layer_->SetPageLength(100);
    layer_->SetLengthWindowWhenDue();
    ASSERT_EQ(layer_->MaximumPageLength(), 2462U);
    recorder_->Page(700);
    Read();
    EXPECT_EQ(Queued(), "error 3/8101");
    EXPECT_EQ(layer_->ScanningError(), 500);
    EXPECT_NE(recorder_->TakeCalls().find("SetSwStopButton()"), std::string::npos);
    EXPECT_EQ(layer_->MaximumPageLength(), 0U);

    // After a first page of 2800 units, one of 80 units is too short when it ends.
    layer_->SetScanningError(0);
    layer_->SetPageLength(2800);
    layer_->SetLengthWindowWhenDue();
    ASSERT_EQ(layer_->MinimumPageLength(), 438U);
    recorder_->Page(21);
    Read();
    const std::string queued = Queued();
    EXPECT_EQ(queued.substr(queued.rfind("error")), "error 3/8101");
    EXPECT_EQ(Count(queued, "done"), 0);
}

TEST_F(PageReaderTest, AFailedReadEndsThePageWithItsStatus) {
    struct Case {
        const char* name;
        BYTE status;
        const char* queued;
    };
    const Case cases[] = {
        {"paper jam", 103, "error 3/8000"},
        {"no image data within the wait, reported as a jam", 173, "error 3/8000"},
        {"cover open", 104, "error 3/8001"},
        {"a failure without a status", 0, "error 7/102"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        layer_->SetScanningError(0);
        Settings(20, 0, kBatch);
        recorder_->Page(26, 0, 5, test.status);
        Read();
        // The raster being read is not delivered.
        EXPECT_EQ(Queued(), test.queued);
    }
}

TEST_F(PageReaderTest, AStopRequestOrAnErrorInForceIsHonouredAtThePageStart) {
    Settings(20, 0, kBatch);
    recorder_->Page(26);
    BYTE stopBatch[6] = {0xD8};
    EXPECT_EQ(layer_->OnStopBatch(stopBatch, 6), 0);
    Read();
    const std::string calls = recorder_->TakeCalls();
    EXPECT_LT(calls.find("StartScanEx(0)"), calls.find("SetSwStopButton()"));
    EXPECT_LT(calls.find("SetSwStopButton()"), calls.find("ReadScan("));
    EXPECT_EQ(Count(Queued(), "done"), 1);

    // A jam left in force: the page is not read and the batch ends with it.
    layer_->SetScanningError(103);
    Read();
    EXPECT_EQ(Queued(), "error 3/8000");
    EXPECT_EQ(recorder_->TakeCalls().find("ReadScan("), std::string::npos);
}

TEST_F(PageReaderTest, EachPageIsFollowedByItsResults) {
    Settings(20, 0, kBatch | kAutoSize, 2);
    ASSERT_TRUE(layer_->SendPageResults());
    // The window is in units: 16 wide, 80 long.
    EXPECT_EQ(Queued(), "size 0,0,16,80 margin next size 0,0,16,80 margin page");
    Settings(20, 0, kBatch);
    ASSERT_TRUE(layer_->SendPageResults());
    EXPECT_EQ(Queued(), "margin");
}

TEST_F(PageReaderTest, ABatchOnTheControlThreadReadsItsPagesThenEnds) {
    layer_->runBatch = true;
    // Two feeder pages (the batch limit), then the flatbed's one page.
    Settings(4, 0, kBatch, 1, 2);
    recorder_->Page(5);
    ASSERT_TRUE(layer_->StartScanOnControlThread());
    const std::string queued = Queued(60000);
    EXPECT_EQ(queued.substr(0, 6), "batch ");
    EXPECT_EQ(Count(queued, "start [1 2 3 4] done margin"), 2) << queued;
    EXPECT_EQ(queued.substr(queued.size() - 3), "end");

    Settings(4, 0, kPlaten);
    recorder_->Page(4);
    ASSERT_TRUE(layer_->StartScanOnControlThread());
    const std::string flatbed = Queued(60000);
    EXPECT_EQ(Count(flatbed, "start [1 2 3 4] done margin"), 1) << flatbed;
    EXPECT_EQ(flatbed.substr(flatbed.size() - 3), "end");
    EXPECT_EQ(layer_->scanBodies.load(), 2);
}

}  // namespace

namespace {

// The layer driven by the driver's commands: SET WINDOW, DEFINE SCAN MODE, SCAN, then READ(10)
// until each page's short read, with the edit image thread and the driver process between.
class CommandedPagesTest : public PageReaderTest {
protected:
    void SetUp() override {
        PageReaderTest::SetUp();
        qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
        ASSERT_TRUE(qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelGamma", 1));
        layer_->runBatch = true;
        // What the model's scanner information gives (the maximum window) and the service
        // block, so that SCAN asks nobody for them.
        qorvs_test::ScannerHost host;
        std::vector<BYTE> page(CQorVSScan::kInquiryPageLength);
        BYTE inquiry[6] = {0x12, 0x01, 0xF0, 0, 0, 0};
        ScannerHostRead(host, inquiry, page);
        ASSERT_TRUE(layer_->ScanSetting().InquiryPage(1).Assign(page.data(),
                                                                static_cast<DWORD>(page.size())));
        std::vector<BYTE> service(CQorVSScan::kServiceLength);
        ASSERT_TRUE(layer_->ScanSetting().Service().Assign(service.data(),
                                                           static_cast<DWORD>(service.size())));
    }
    void TearDown() override {
        PageReaderTest::TearDown();
        qorvs::SetKeyNameFormat("");
    }
    static void ScannerHostRead(qorvs_test::ScannerHost& host, BYTE* block,
                                std::vector<BYTE>& data) {
        VSInformation record = host.Record();
        record.ExecReadCallback(block, data.data(), static_cast<DWORD>(data.size()),
                                record.pContext);
    }
    int Write(const std::vector<BYTE>& command, std::vector<BYTE> data) {
        std::vector<BYTE> block = command;
        return layer_->ExecWrite(block.data(), data.data(), static_cast<DWORD>(data.size()));
    }
    int Scan(BYTE modeBits, WORD limit, DWORD lines) {
        qorvs_test::Window window;
        window.xResolution = kResolution;
        window.yResolution = kResolution;
        window.width = kLineBytes * kUnitsPerLine;
        window.length = lines * kUnitsPerLine;
        EXPECT_EQ(Write(qorvs_test::kSetWindow, window.Bytes()), 0);
        std::vector<BYTE> page32 = qorvs_test::Page32(0, false, limit);
        page32[10] = modeBits;
        EXPECT_EQ(Write(qorvs_test::kDefineScanMode, page32), 0);
        return Write(qorvs_test::kScan, {0});
    }
    // One page's bytes, or the answer and sense (key/ASC) of a READ that ended otherwise.
    std::string ReadPage() {
        std::ostringstream out;
        for (int reads = 0; reads < 100; ++reads) {
            std::vector<BYTE> buffer(64);
            std::vector<BYTE> block = qorvs_test::ReadCommand(0, 64);
            const int result = layer_->ExecRead(block.data(), buffer.data(), 64);
            DWORD served = 64;
            if (result != 0) {
                BYTE sense[14] = {};
                layer_->GetSenseData(sense, sizeof sense);
                const DWORD missing = (DWORD{sense[3]} << 24) | (DWORD{sense[4]} << 16) |
                                      (DWORD{sense[5]} << 8) | DWORD{sense[6]};
                if (result != VS_RESULT_CHECK_CONDITION || (sense[2] & 0x20) == 0 ||
                    (sense[2] & 0x0F) != 0) {
                    out << "answer " << result << " " << (sense[2] & 0x0F) << "/" << std::hex
                        << static_cast<int>(sense[12]);
                    return out.str();
                }
                served = 64 - std::min<DWORD>(missing, 64);
            }
            for (DWORD at = 0; at < served; at += kLineBytes)
                out << static_cast<int>(buffer[at]) << " ";
            if (result != 0) {
                std::string text = out.str();
                text.pop_back();
                return text;
            }
        }
        return "no end";
    }
};

TEST_F(CommandedPagesTest, ScanAndReadDeliverThePagesTheLowLevelDriverReads) {
    // Two feeder pages of 20 lines from sheets of 26, then the batch's end.
    recorder_->Page(26);
    ASSERT_EQ(Scan(kBatch, 2, 20), 0);
    const std::string page = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
    EXPECT_EQ(ReadPage(), page);
    EXPECT_EQ(ReadPage(), page);
    EXPECT_EQ(ReadPage(), "answer -4999 5/2c");
    // A flatbed page of 12 lines.
    recorder_->Page(12);
    ASSERT_EQ(Scan(kPlaten, 0, 12), 0);
    EXPECT_EQ(ReadPage(), "1 2 3 4 5 6 7 8 9 10 11 12");
    // A jam on the second sheet: the first page whole, then the jam.
    recorder_->Page(26, 0, 26 + 5, 103);
    ASSERT_EQ(Scan(kBatch, 0, 20), 0);
    EXPECT_EQ(ReadPage(), page);
    EXPECT_EQ(ReadPage(), "answer -4999 3/80");
}

TEST_F(CommandedPagesTest, AnUnloadTearsABatchDownAtOnce) {
    // Sheets that never end: the batch only ends when it is told.
    recorder_->Page(1000000);
    ASSERT_EQ(Scan(kBatch, 0, 20), 0);
    BYTE unload[10] = {0x31, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(layer_->ExecNone(unload, 10), 0);
    EXPECT_FALSE(layer_->IsBatchRunning());
    // The page being read was stopped and no other started.
    const std::string calls = recorder_->TakeCalls();
    EXPECT_EQ(Count(calls, "StartScanEx(0)"), 1);
    EXPECT_EQ(Count(calls, "StopScanEx(0)"), 1);
    EXPECT_LT(Count(calls, "ReadScan("), 1000000);
}

}  // namespace
