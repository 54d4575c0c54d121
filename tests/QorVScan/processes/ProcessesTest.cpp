// The driver process and the edit processes over filled queues: READs that run past or end
// exactly at a page's end, the duplex edit order (whole front, then whole back), the DebugImage
// counter and file, an abort while reading, and a size result without a width.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "ScannerHost.h"
#include "filters/CQorModelFilters.h"
#include "processes/CQorDriverProcess.h"
#include "processes/CQorEditProcesses.h"
#include "settings/VSSettings.h"
#include "support/TemporaryMachine.h"

using tovex::test::MachineTest;

namespace {

// Feeds the driver and edit processes from queues filled in advance, then checks the bytes, sense
// data, settings or messages they leave. A page is queued as an image start, its bands and an
// image end, between a batch start and a batch end. Each band is 8-bit grey and filled with a
// single value, so a byte read back shows which band it came from. The tests call the processes
// directly, so the whole batch must be queued before Run or ReadImage.
CQorImageRaster* ProcessBand(LONG lines, BYTE value, LONG width = 16) {
    auto* raster = new CQorImageRaster;
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = width;
    record.lHeight = lines;
    record.lSync = width;
    record.lBps = 8;
    record.lSpp = 1;
    record.lXResolution = 150;
    record.lYResolution = 150;
    EXPECT_TRUE(raster->SetType(1));
    EXPECT_TRUE(raster->SetImageInfo(record));
    std::memset(raster->GetBuffer(), value, raster->GetSize());
    return raster;
}

class Processes : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        // The name format lives outside the fixture, so it is set before each test and set again
        // in TearDown instead of carrying over to other tests.
        qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
        ASSERT_TRUE(input_.CreateSemaphores(200));
        ASSERT_TRUE(output_.CreateSemaphores(200));
    }
    void TearDown() override { qorvs::SetKeyNameFormat(""); }
    // A failed ASSERT leaves only this helper: the test is marked as failed but carries on with
    // its next line.
    void Push(CQorMsgQueue& queue, CQorMsg* message) { ASSERT_TRUE(queue.Push(message, 0)); }
    // Each band goes into a message that takes it over, so callers pass fresh bands and do not
    // touch them afterwards.
    void Image(CQorMsgQueue& queue, std::vector<CQorImageRaster*> bands) {
        Push(queue, new CQorImgMsg(QOR_MSG_IMAGE_START));
        for (CQorImageRaster* band : bands)
            Push(queue, new CQorImgMsg(QOR_MSG_IMAGE, band));
        Push(queue, new CQorMsg(QOR_MSG_IMAGE_DONE));
    }
    DWORD Information() { return sense_.GetDataContent(CQorSenseData::dwInformationBytes); }

    // Stands before the queues because members are destroyed in reverse order: a filter still held
    // by a queued message goes before the settings it points to.
    CQorScanSettings settings_;
    CQorSenseData sense_;
    CQorMsgQueue input_;
    CQorMsgQueue output_;
};

}  // namespace

TEST_F(Processes, ReadsPastAndExactlyAtTheEndOfAPage) {
    Push(input_, new CQorMsg(QOR_MSG_BATCH_START));
    Image(input_, {ProcessBand(2, 1)});  // 32 bytes
    Image(input_, {ProcessBand(1, 2)});  // 16 bytes
    Push(input_, new CQorMsg(QOR_MSG_BATCH_DONE));
    CQorDriverProcess driver(&input_, &settings_, &sense_, nullptr, nullptr);
    driver.Initialize();

    std::vector<BYTE> buffer(50, 0);
    // The page has 32 bytes, so a request for 50 stops there and reports 50 - 32 = 18 as missing.
    // It does not run on into the second page, whose bytes the next read gets from their start.
    EXPECT_EQ(driver.ReadImage(buffer.data(), 50), VS_RESULT_CHECK_CONDITION);
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 32), std::vector<BYTE>(32, 1));
    EXPECT_EQ(sense_.GetDataContent(CQorSenseData::ILI), 1u);
    EXPECT_EQ(Information(), 18u);
    EXPECT_FALSE(driver.IsPageComplete());

    EXPECT_EQ(driver.ReadImage(buffer.data(), 16), 0);  // exactly the second page
    EXPECT_EQ(std::vector<BYTE>(buffer.begin(), buffer.begin() + 16), std::vector<BYTE>(16, 2));
    // The read that ended exactly at the page's end returned 0, so the end is reported only now:
    // nothing is delivered and all 10 requested bytes count as missing.
    EXPECT_EQ(driver.ReadImage(buffer.data(), 10), VS_RESULT_CHECK_CONDITION);
    EXPECT_EQ(Information(), 10u);
    EXPECT_FALSE(driver.IsPageComplete());

    // After the batch end: a sequence error.
    EXPECT_EQ(driver.ReadImage(buffer.data(), 10), VS_RESULT_CHECK_CONDITION);
    DWORD key = 0;
    WORD code = 0;
    sense_.GetSenseKeyAndCode(&key, &code);
    EXPECT_EQ(key, 5u);
    EXPECT_EQ(code, 0x2C00);
}

TEST_F(Processes, DuplexEditingSendsTheWholeFrontThenTheWholeBack) {
    Push(input_, new CQorMsg(QOR_MSG_BATCH_START));
    Push(input_, new CQorTagPointerMsg(QOR_FILTER_OBJECT, new CQorTarsinFilter(&settings_)));
    for (int sheet = 0; sheet < 2; ++sheet) {
        // Both sides go in with the value 2; the process sends 0 ahead of the front and 1 ahead of
        // the back.
        Push(input_, new CQorTagLongMsg(QOR_TAG_SCAN_SIDE, 2));
        Image(input_, {ProcessBand(2, 10), ProcessBand(2, 11)});
        Push(input_, new CQorTagLongMsg(QOR_TAG_SCAN_SIDE, 2));
        Image(input_, {ProcessBand(2, 20), ProcessBand(1, 21)});
        Push(input_, new CQorMsg(QOR_MSG_NEXT_INFORMATION));
        Push(input_, new CQorMsg(QOR_MSG_NEXT_PAGE));
    }
    Push(input_, new CQorMsg(QOR_MSG_BATCH_DONE));
    // Written before the process is created, so it is in place however early the process reads it.
    ASSERT_TRUE(qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelGamma", 1));
    CQorEditComplexedImageProcess process(&input_, &output_);
    process.Run();

    std::vector<std::string> seen;
    CQorMsg* message = nullptr;
    while (output_.Pop(&message, 0)) {
        std::unique_ptr<CQorMsg> owned(message);
        switch (message->GetCode()) {
            case QOR_MSG_TAG_LONG:
                seen.push_back("tag " +
                               std::to_string(static_cast<CQorTagLongMsg*>(message)->GetValue()));
                break;
            case QOR_MSG_IMAGE_START:
                seen.push_back("start");
                break;
            case QOR_MSG_IMAGE: {
                const CQorImageRaster* raster = static_cast<CQorImgMsg*>(message)->GetRaster();
                seen.push_back("band " + std::to_string(raster->Info().lHeight));
                break;
            }
            case QOR_MSG_IMAGE_DONE:
                seen.push_back("done");
                break;
            // Unexpected messages are recorded too, so a filter object that passed downstream
            // would break the comparison.
            default:
                seen.push_back("code " + std::to_string(message->GetCode()));
        }
    }
    // The front's two bands come out as two bands of 2 lines, while the back's 2 and 1 lines come
    // out as one band of 3. Heights are compared here, not pixel values.
    const std::vector<std::string> sheet = {"tag 0", "start", "band 2", "band 2", "done",
                                            "tag 1", "start", "band 3", "done"};
    std::vector<std::string> expected = {"code 1"};
    expected.insert(expected.end(), sheet.begin(), sheet.end());
    // Two messages close each sheet in the input, but just one code follows the back in the
    // output.
    expected.push_back("code 6");
    expected.insert(expected.end(), sheet.begin(), sheet.end());
    expected.push_back("code 6");
    expected.push_back("code 7");
    EXPECT_EQ(seen, expected);
}

TEST_F(Processes, DebugImageDumpsUnderItsNumberAndAdvancesIt) {
    ASSERT_TRUE(qorvs::WriteSetting(qorvs::SettingsKey::General, "DebugImage", 5));
    ASSERT_TRUE(qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelGamma", 1));
    Push(input_, new CQorMsg(QOR_MSG_BATCH_START));
    Push(input_, new CQorTagPointerMsg(QOR_FILTER_OBJECT, new CQorTarsinFilter(&settings_)));
    Image(input_, {ProcessBand(3, 40)});
    Push(input_, new CQorMsg(QOR_MSG_BATCH_DONE));
    CQorEditImageProcess process(&input_, &output_);
    process.Run();
    // The dump uses the number found, 5, padded to three digits in the file name, and the setting
    // then moves on to 6. One page advances it once.
    EXPECT_EQ(qorvs::ReadSetting(qorvs::SettingsKey::General, "DebugImage"), 6u);
    char folder[MAX_PATH + 1] = {};
    ASSERT_GT(GetTempPathA(sizeof folder, folder), 0u);
    // GetTempPathA ends its result with a backslash, so the name can follow directly.
    const std::string path = std::string(folder) + "DebugImage005.bmp";
    // OPEN_EXISTING never creates a file, so a valid handle proves that the dump is there.
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << path;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    output_.DeleteAll();
}

TEST_F(Processes, AnAbortWhileReadingEmptiesEverything) {
    Push(input_, new CQorMsg(QOR_MSG_BATCH_START));
    Image(input_, {ProcessBand(4, 1)});
    Image(input_, {ProcessBand(4, 2)});
    Push(input_, new CQorMsg(QOR_MSG_BATCH_DONE));
    CQorDriverProcess driver(&input_, &settings_, &sense_, nullptr, nullptr);
    driver.Initialize();
    std::vector<BYTE> buffer(10);
    // Takes 10 of the first page's 64 bytes, so the abort meets a page that is partly read and a
    // second one not yet read.
    ASSERT_EQ(driver.ReadImage(buffer.data(), 10), 0);
    driver.Abort();
    EXPECT_TRUE(driver.IsBatchDone());
    EXPECT_FALSE(driver.IsPageComplete());
    EXPECT_EQ(driver.PageRaster().GetSize(), 0u);
    CQorMsg* message = nullptr;
    EXPECT_FALSE(input_.Pop(&message, 0));  // drained up to the batch end
}

TEST_F(Processes, ASizeResultWithoutAWidthPassesUnchanged) {
    // No image is queued, so the process meets the size result without having seen a page.
    Push(input_, new CQorMsg(QOR_MSG_BATCH_START));
    Push(input_, new CQorTagPointerMsg(QOR_FILTER_OBJECT, new CQorTarsinFilter(&settings_)));
    auto* area = new CQorAreaData;
    const BYTE original[16] = {0, 0, 0, 9, 0, 0, 0, 8, 0, 0, 0, 7, 0, 0, 0, 6};
    ASSERT_TRUE(area->Assign(original, sizeof original));
    Push(input_, new CQorTagPointerMsg(QOR_AUTO_SIZE_RESULT, area));
    Push(input_, new CQorMsg(QOR_MSG_BATCH_DONE));
    CQorEditImageProcess process(&input_, &output_);
    process.Run();
    CQorMsg* message = nullptr;
    ASSERT_TRUE(output_.Pop(&message, 0));  // batch start
    delete message;
    // The filter message came second in the input but is not passed on, so the second message out
    // is already the size result.
    ASSERT_TRUE(output_.Pop(&message, 0));
    std::unique_ptr<CQorMsg> owned(message);
    ASSERT_EQ(message->GetCode(), QOR_MSG_TAG_POINTER);
    // Both the filter and the area data travel in tag pointer messages, so the code alone cannot
    // tell them apart; the dynamic_cast gives null for any other object.
    auto* passed =
        dynamic_cast<CQorAreaData*>(static_cast<CQorTagPointerMsg*>(message)->Object().Get());
    ASSERT_NE(passed, nullptr);
    EXPECT_EQ(std::memcmp(passed->GetBuffer(), original, sizeof original), 0);
    output_.DeleteAll();
}
