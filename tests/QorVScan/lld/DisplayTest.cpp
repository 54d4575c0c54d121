// Texts on the display through the text-to-bitmap library (the built Glyphbits.dll in the shared
// folder) and the recording low-level library: the error texts, a picture with a text at once,
// and the error display, which scrolls a text taller than the display by half a font height a
// frame with the picture fixed and leaves one that fits standing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Glyphbits.h"
#include "files/CRegistryKey.h"
#include "lld/LayerFixture.h"
#include "lld/TestLLDLayer.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"
#include "tovex/wait_testing.h"

using qorvs_test::LayerClock;
using qorvs_test::LayerFixture;
using qorvs_test::RecordingLLD;
using qorvs_test::TestLLDLayer;

namespace {

constexpr std::size_t kHeader = 5;
constexpr std::size_t kPitch = 40;

// The layer whose error display the test drives itself (no control thread runs).
class DisplayLayer : public TestLLDLayer {
public:
    void ShowError() { ShowErrorOnLCD(); }
};

class DisplayTest : public LayerFixture<DisplayLayer, LayerClock::Real> {
protected:
    void SetUp() override {
        LayerFixture::SetUp();
        ASSERT_TRUE(layer_->Init());
        CQorLLD& lld = *layer_->LLD();
        ASSERT_NE(lld.FindScannerEx("\\\\.\\usbscan0"), 0);
        ASSERT_NE(lld.InitializeDriver(), 0);
        ASSERT_NE(lld.InitializeScanner(), 0);
        recorder_->TakeCalls();
    }
    static void InstallRenderer() {
        CRegistryKey shared;
        ASSERT_EQ(shared.CreateLocalMachine("SOFTWARE\\Varkon Electronics Inc.\\Shared Files"),
                  ERROR_SUCCESS);
        ASSERT_EQ(shared.SetString(tovex::platform::WindowsPath(QORVSCAN_GLYPHBITS).c_str(),
                                   "Glyphbits.dll"),
                  ERROR_SUCCESS);
    }
    std::string ErrorText(int error) {
        layer_->SetScanningError(error);
        char text[CQorVSLLD::kErrorTextSize];
        layer_->GetLCDErrorText(text, sizeof text);
        return text;
    }
    // Row `row` of a display record, from byte `from` of the row.
    static std::vector<BYTE> Row(const std::vector<BYTE>& record, std::size_t row, std::size_t from,
                                 std::size_t to = kPitch) {
        const auto start = record.begin() + static_cast<std::ptrdiff_t>(kHeader + row * kPitch);
        return {start + static_cast<std::ptrdiff_t>(from), start + static_cast<std::ptrdiff_t>(to)};
    }
    static bool HasInk(const std::vector<BYTE>& record) {
        for (std::size_t at = kHeader; at < record.size(); ++at)
            if (record[at] != 0)
                return true;
        return false;
    }
};

TEST_F(DisplayTest, EachErrorHasItsTextAndAnyOtherThePlatenTextWithItsNumber) {
    struct Case {
        int error;
        const char* text;
    };
    const Case cases[] = {
        {103, "Paper jammed in scanner; clear paper and push STOP button."},
        {104,
         "The scanner cover or upper unit is open. Remove jammed paper, and push STOP "
         "button."},
        {179, "Release the lock switch. After releasing the lock switch, press the STOP button."},
        {500,
         "A double paper-feed has occurred. Please check the document and the scanned image "
         "on the display and scan the document again."},
        {501, "Feeder is not connected."},
        {7, "Remove the paper from the platen glass and press the STOP button.Unknown Error [7]"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.error);
        EXPECT_EQ(ErrorText(test.error), test.text);
    }
    // Never more than the buffer.
    layer_->SetScanningError(7);
    char small[16];
    layer_->GetLCDErrorText(small, sizeof small);
    EXPECT_EQ(std::string(small), "Remove the pape");
}

TEST_F(DisplayTest, APictureAndATextAreShownAtOnce) {
    // Without the renderer nothing is shown.
    EXPECT_FALSE(layer_->SetStringToLLD(GLYPHBITS_PICTURE_PAGE_ENTERING, "Scanning..."));
    EXPECT_EQ(recorder_->TakeCalls().find("SetBitmapData"), std::string::npos);
    InstallRenderer();
    EXPECT_TRUE(layer_->SetStringToLLD(GLYPHBITS_PICTURE_PAGE_ENTERING, "Scanning..."));
    EXPECT_EQ(recorder_->TakeCalls(), "SetBitmapData(1285)\nSetLCDBackLight(1)\n");
    const std::vector<BYTE> record = recorder_->Bitmap();
    ASSERT_EQ(record.size(), 1285U);
    EXPECT_EQ(std::vector<BYTE>(record.begin(), record.begin() + 5),
              (std::vector<BYTE>{1, 1, 0, 0, 160}));
    // The picture at the left and the text right of it (the renderer took the record's size).
    bool picture = false;
    bool text = false;
    for (std::size_t row = 0; row < 32; ++row) {
        for (const BYTE ink : Row(record, row, 0, 4))
            picture = picture || ink != 0;
        for (const BYTE ink : Row(record, row, 5))
            text = text || ink != 0;
    }
    EXPECT_TRUE(picture);
    EXPECT_TRUE(text);
}

TEST_F(DisplayTest, ALongErrorTextScrollsWithThePictureFixedAndAShortOneStandsStill) {
    InstallRenderer();
    layer_->SetScanningError(500);
    layer_->ShowError();
    const std::vector<BYTE> first = recorder_->Bitmap();
    layer_->ShowError();
    const std::vector<BYTE> second = recorder_->Bitmap();
    ASSERT_EQ(first.size(), 1285U);
    ASSERT_EQ(second.size(), 1285U);
    ASSERT_TRUE(layer_->HasErrorDisplay());
    EXPECT_NE(first, second);
    // Font height 12: six rows a frame; the picture's 32 dots stay where they were.
    for (std::size_t row = 0; row < 32; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Row(second, row, 0, 4), Row(first, row, 0, 4));
        if (row + 6 < 32)
            EXPECT_EQ(Row(second, row, 4), Row(first, row + 6, 4));
    }
    EXPECT_TRUE(HasInk(first));
    EXPECT_EQ(recorder_->TakeCalls(),
              "SetBitmapData(1285)\nSetLCDBackLight(1)\nSetBitmapData(1285)\nSetLCDBackLight(1)\n");

    // A new layer with a short text: the same frame each time.
    layer_ = std::make_unique<DisplayLayer>();
    ASSERT_TRUE(layer_->Init());
    ASSERT_NE(layer_->LLD()->FindScannerEx("\\\\.\\usbscan0"), 0);
    ASSERT_NE(layer_->LLD()->InitializeDriver(), 0);
    ASSERT_NE(layer_->LLD()->InitializeScanner(), 0);
    layer_->SetScanningError(501);
    layer_->ShowError();
    const std::vector<BYTE> still = recorder_->Bitmap();
    layer_->ShowError();
    EXPECT_EQ(recorder_->Bitmap(), still);
    EXPECT_TRUE(HasInk(still));
}

}  // namespace
