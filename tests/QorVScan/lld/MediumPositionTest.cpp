// The document position and the feeder between pages over the recording library: the sense of
// each feeder status, the document-position command through the control thread, the test after
// a page, and the double-feed length window (50 mm either side of the first page).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lld/LayerFixture.h"
#include "lld/TestLLDLayer.h"
#include "support/TemporaryMachine.h"
#include "tovex/wait_testing.h"

using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;

namespace {

struct FeederSense {
    DWORD key;
    WORD code;
    bool operator==(const FeederSense&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FeederSense& sense) {
    return out << sense.key << "/" << std::hex << sense.code;
}

FeederSense ReadFeederSense(CQorSenseData& sense) {
    FeederSense read{};
    sense.GetSenseKeyAndCode(&read.key, &read.code);
    return read;
}

class MediumPositionTest : public LayerFixture<TestLLDLayer> {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        ASSERT_TRUE(layer_->Init());
        ASSERT_TRUE(layer_->SetScannerReady());
        recorder_->TakeCalls();
    }
    void Feeder(std::vector<BYTE> record) { recorder_->Record("GetADFMode", record); }
    // Page 0x30 with DFDlength, page 0x32 with the given byte 10 (BATCH 0x40, Platen 0x10).
    void Pages(bool doubleFeedByLength, BYTE modeBits) {
        std::vector<BYTE> page30(24, 0);
        page30[4] = 0x30;
        page30[7] = doubleFeedByLength ? 0x01 : 0x00;
        ASSERT_TRUE(layer_->ScanSetting()
                        .Page30(CQorScanSettings::PAGE_RECEIVED)
                        .Assign(page30.data(), static_cast<DWORD>(page30.size())));
        std::vector<BYTE> page32(24, 0);
        page32[4] = 0x32;
        page32[10] = modeBits;
        for (int copy : {CQorScanSettings::PAGE_RECEIVED, CQorScanSettings::PAGE_CURRENT})
            ASSERT_TRUE(layer_->ScanSetting().Page32(copy).Assign(
                page32.data(), static_cast<DWORD>(page32.size())));
    }
    // The sense of the one error message queued, and none after it.
    FeederSense QueuedError() {
        CQorMsg* message = nullptr;
        EXPECT_TRUE(layer_->ScanImageQueue().Pop(&message, 0));
        std::unique_ptr<CQorMsg> owned(message);
        auto* error = dynamic_cast<CQorErrMsg*>(message);
        EXPECT_NE(error, nullptr);
        CQorMsg* more = nullptr;
        EXPECT_FALSE(layer_->ScanImageQueue().Pop(&more, 0));
        delete more;
        return error != nullptr ? ReadFeederSense(error->Sense()) : FeederSense{};
    }
    int Position() {
        BYTE block[10] = {0x31};
        return layer_->DirectCheckMediumPosition(block, 10);
    }
};

TEST_F(MediumPositionTest, EachFeederStatusHasItsSense) {
    struct Case {
        const char* name;
        BYTE status;
        bool present;
        FeederSense sense;
    };
    const Case cases[] = {
        {"no document", 1, false, {3, 0x3A00}}, {"present", 2, true, {}},
        {"present (8)", 8, true, {}},           {"present (9)", 9, true, {}},
        {"jam", 4, false, {3, 0x8000}},         {"jam (6)", 6, false, {3, 0x8000}},
        {"cover open", 5, false, {3, 0x8001}},  {"no answer (0)", 0, false, {7, 0x0102}},
        {"unknown (3)", 3, false, {7, 0x0102}}, {"unknown (7)", 7, false, {7, 0x0102}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CQorSenseData sense;
        EXPECT_EQ(layer_->SetMediumSense(test.status, sense), test.present);
        if (!test.present)
            EXPECT_EQ(ReadFeederSense(sense), test.sense);
    }
}

TEST_F(MediumPositionTest, TheDocumentPositionIsAskedOfTheControlThread) {
    Pages(false, 0);
    struct Case {
        const char* name;
        std::vector<BYTE> feeder;
        int result;
        FeederSense sense;
        int diagnostic;
    };
    const Case cases[] = {
        {"document present", {1, 2, 0, 0}, 0, {}, 0},
        {"no document", {1, 1, 0, 0}, -4999, {3, 0x3A00}, 0},
        {"cover open", {1, 5, 0, 0}, -4999, {3, 0x8001}, 0},
        {"feeder not connected", {0, 0, 0, 0}, -4999, {4, 0x8004}, 3637},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Feeder(test.feeder);
        layer_->Sense(CQorVirtualScan::DRIVER).SetDiagnosticCode(0);
        EXPECT_EQ(Position(), test.result);
        if (test.result != 0) {
            EXPECT_EQ(ReadFeederSense(layer_->Sense(CQorVirtualScan::DRIVER)), test.sense);
            EXPECT_EQ(layer_->Sense(CQorVirtualScan::DRIVER).GetDiagnosticCode(), test.diagnostic);
        }
    }
    // A card in the open chute is always present; a paper jam answers without the scanner.
    Feeder({1, 1, 0, 0});
    layer_->SetChuteOpen(true);
    recorder_->TakeCalls();
    EXPECT_EQ(Position(), 0);
    EXPECT_EQ(recorder_->TakeCalls().find("GetADFMode(1,1,0,0)"), std::string::npos);
    layer_->SetScanningError(103);
    EXPECT_EQ(Position(), -4999);
    EXPECT_EQ(ReadFeederSense(layer_->Sense(CQorVirtualScan::DRIVER)), (FeederSense{3, 0x8000}));
}

// A scanner that no longer answers has no feeder to tell of: its "no document" (the preset
// record when the feeder cannot be read, and the low-level layer's answer while the scanner is
// lost) is the lost scanner's 7/01/03, not an empty feeder; found again, an empty feeder is one.
TEST_F(MediumPositionTest, ALostScannersNoDocumentIsTheLostScanner) {
    Pages(false, 0);
    recorder_->Fail("GetADFMode", 1, 155);
    recorder_->Status(155);
    EXPECT_EQ(Position(), -4999);
    EXPECT_EQ(ReadFeederSense(layer_->Sense(CQorVirtualScan::DRIVER)), (FeederSense{7, 0x0103}));
    ASSERT_TRUE(layer_->LLD()->IsDeviceLost());
    recorder_->Status(0);
    recorder_->TakeCalls();
    EXPECT_EQ(Position(), -4999);
    EXPECT_EQ(ReadFeederSense(layer_->Sense(CQorVirtualScan::DRIVER)), (FeederSense{7, 0x0103}));
    EXPECT_EQ(recorder_->TakeCalls().find("GetADFMode"), std::string::npos);
    CQorSenseData sense;
    EXPECT_FALSE(layer_->SetMediumSense(1, sense));
    EXPECT_EQ(ReadFeederSense(sense), (FeederSense{7, 0x0103}));
    ASSERT_EQ(layer_->LLD()->IsConnected(), 1);
    Feeder({1, 1, 0, 0});
    EXPECT_EQ(Position(), -4999);
    EXPECT_EQ(ReadFeederSense(layer_->Sense(CQorVirtualScan::DRIVER)), (FeederSense{3, 0x3A00}));
}

TEST_F(MediumPositionTest, AfterAPageTheFeederDecidesWhetherTheBatchGoesOn) {
    Pages(false, 0x40);
    Feeder({1, 2, 0, 0});
    EXPECT_FALSE(layer_->CheckFeederForNextPage());
    Feeder({1, 1, 0, 0});
    EXPECT_TRUE(layer_->CheckFeederForNextPage());
    EXPECT_EQ(QueuedError(), (FeederSense{3, 0x3A00}));
    Feeder({1, 4, 0, 0});
    EXPECT_TRUE(layer_->CheckFeederForNextPage());
    EXPECT_EQ(QueuedError(), (FeederSense{3, 0x8000}));
    // The stop key ended the page: the batch ends as without paper, the key forgotten.
    Feeder({1, 2, 0, 0});
    layer_->SetScanningError(113);
    EXPECT_TRUE(layer_->CheckFeederForNextPage());
    EXPECT_EQ(QueuedError(), (FeederSense{3, 0x3A00}));
    EXPECT_EQ(layer_->ScanningError(), 0);
    // On the flatbed the feeder is not asked (a call would show the scripted record, not the
    // one handed in).
    Pages(false, 0x10);
    recorder_->TakeCalls();
    EXPECT_FALSE(layer_->CheckFeederForNextPage());
    EXPECT_EQ(recorder_->TakeCalls().find("GetADFMode("), std::string::npos);
}

TEST_F(MediumPositionTest, ThePageAfterTheFirstMustBeWithinFiftyMillimetresOfIt) {
    Pages(true, 0x40);
    Feeder({1, 2, 0, 0});
    layer_->SetPageLength(14031);
    EXPECT_FALSE(layer_->CheckFeederForNextPage());
    // 1200 × 500 / 254 = 2362 units either side.
    EXPECT_EQ(layer_->MinimumPageLength(), 11669U);
    EXPECT_EQ(layer_->MaximumPageLength(), 16393U);
    // A later page keeps the window of the first.
    layer_->SetPageLength(12000);
    EXPECT_FALSE(layer_->CheckFeederForNextPage());
    EXPECT_EQ(layer_->MaximumPageLength(), 16393U);

    recorder_->TakeCalls();
    layer_->ReportDoubleFeed();
    EXPECT_EQ(QueuedError(), (FeederSense{3, 0x8101}));
    EXPECT_EQ(layer_->ScanningError(), 500);
    EXPECT_EQ(SharedErrorWord().Read(), 500U);
    EXPECT_EQ(layer_->MaximumPageLength(), 0U);
    EXPECT_NE(recorder_->TakeCalls().find("SetSwStopButton()"), std::string::npos);

    // Without DFDlength no window is set.
    layer_->SetScanningError(0);
    Pages(false, 0x40);
    EXPECT_FALSE(layer_->CheckFeederForNextPage());
    EXPECT_EQ(layer_->MaximumPageLength(), 0U);
}

}  // namespace
