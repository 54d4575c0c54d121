// The filter steps that go through the image-processing library, against a scripted library
// with known answers (installed as qorip.dll under the maker's Shared Files key): a one-bit page
// leaves the chain as the inverse of the binariser's output, the library gamma is set up with
// the output kind, brightness offset and contrast step of the window, and the size detector's
// rectangle is scaled to the base resolution.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ScannerHost.h"
#include "files/CRegistryKey.h"
#include "filters/CQorModelFilters.h"
#include "settings/VSSettings.h"
#include "support/TemporaryMachine.h"
#include "tovex/paths.h"

using qorvs_test::Window;
using tovex::test::MachineTest;

namespace {

class LibraryStepsTest : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        qorvs::SetKeyNameFormat(qorvs::kKeyNameFormat);
        CRegistryKey shared;
        ASSERT_EQ(shared.CreateLocalMachine("SOFTWARE\\Varkon Electronics Inc.\\Shared Files"),
                  ERROR_SUCCESS);
        ASSERT_EQ(shared.SetString(tovex::platform::WindowsPath(QORVSCAN_FIXTURE_QORIP).c_str(),
                                   "qorip.dll"),
                  ERROR_SUCCESS);
    }
    void TearDown() override { qorvs::SetKeyNameFormat(""); }
    void Windows(const Window& received, const Window& adjusted) {
        for (auto [set, values] : {std::pair{CQorScanSettings::RECEIVED, &received},
                                   std::pair{CQorScanSettings::ADJUSTED, &adjusted}}) {
            const std::vector<BYTE> bytes = values->Bytes();
            ASSERT_TRUE(settings_.Window(set, 0).Assign(bytes.data(), 52));
        }
    }

    CQorScanSettings settings_;
};

std::unique_ptr<CQorImageRaster> LibraryGrey(LONG width, LONG height,
                                             const std::vector<BYTE>& pixels) {
    auto raster = std::make_unique<CQorImageRaster>();
    ImageInfoRecord record{};
    record.lSize = sizeof record;
    record.lWidth = width;
    record.lHeight = height;
    record.lSync = width;
    record.lBps = 8;
    record.lSpp = 1;
    record.lXResolution = 150;
    record.lYResolution = 150;
    EXPECT_TRUE(raster->SetType(1) && raster->SetImageInfo(record));
    std::memcpy(raster->GetBuffer(), pixels.data(), pixels.size());
    return raster;
}

}  // namespace

TEST_F(LibraryStepsTest, AOneBitPageIsTheInverseOfTheBinarisersOutput) {
    ASSERT_TRUE(qorvs::WriteSetting(qorvs::SettingsKey::Filter, "CancelGamma", 1));
    Window oneBit;
    oneBit.width = 64;  // 8 pixels at 150 dpi
    oneBit.length = 16;
    oneBit.composition = 0;
    oneBit.bits = 1;
    oneBit.brightness = 128;  // feeder threshold 94
    Window scanned = oneBit;
    scanned.composition = 2;
    scanned.bits = 8;
    Windows(oneBit, scanned);
    CQorTarsinFilter filter(&settings_);
    auto band =
        LibraryGrey(8, 2, {0, 93, 94, 95, 255, 10, 200, 94, 255, 255, 255, 255, 0, 0, 0, 0});
    ASSERT_TRUE(filter.Filter(*band, 3, 0));
    EXPECT_EQ(band->Info().lBps, 1);
    ASSERT_EQ(band->GetSize(), 2u);
    // Binariser: 0011 1011, 1111 0000 (at or above 94); delivered inverted: ink is 1.
    EXPECT_EQ(band->GetBuffer()[0], static_cast<BYTE>(~0x3B));
    EXPECT_EQ(band->GetBuffer()[1], static_cast<BYTE>(~0xF0));
}

TEST_F(LibraryStepsTest, TheLibraryGammaIsSetUpFromTheWindow) {
    Window window;
    window.brightness = 200;
    window.contrast = 255;
    Windows(window, window);
    CQorPanFilter filter(&settings_);
    auto band = LibraryGrey(2, 1, {0, 100});
    ASSERT_TRUE(filter.InternalGamma(*band, 3, 1, 0, 0));
    EXPECT_EQ(band->GetBuffer()[0], 255);  // the scripted table inverts
    EXPECT_EQ(band->GetBuffer()[1], 155);
    HMODULE library = GetModuleHandleA("qorip.dll");
    ASSERT_NE(library, nullptr);
    const auto* arguments =
        reinterpret_cast<const LONG*>(GetProcAddress(library, "scriptedGammaArguments"));
    ASSERT_NE(arguments, nullptr);
    // bits 8, grey output kind 8, brightness offset 200 - 128, contrast step 7.
    EXPECT_EQ(std::vector<LONG>(arguments, arguments + 4), (std::vector<LONG>{8, 8, 72, 7}));
}

TEST_F(LibraryStepsTest, SizeDetectionGivesTheContentRectangleInBaseUnits) {
    const std::vector<BYTE> autoSize = qorvs_test::Page32(0, false, 0, false, true);
    ASSERT_TRUE(settings_.Page32(CQorScanSettings::PAGE_RECEIVED).Assign(autoSize.data(), 24));
    CQorTarsinFilter filter(&settings_);
    // A light sheet at columns 2-5 of lines 1-3 on a dark backing, over two bands.
    std::vector<BYTE> first(16, 0);
    std::vector<BYTE> second(16, 0);
    for (int x = 2; x <= 5; ++x) {
        first[8 + x] = 230;
        second[x] = 230;
        second[8 + x] = 230;
    }
    auto a = LibraryGrey(8, 2, first);
    auto b = LibraryGrey(8, 2, second);
    ASSERT_TRUE(filter.DetectSize(*a, 0, 1, 0, 0));
    ASSERT_TRUE(filter.DetectSize(*b, 1, 1, 0, 0));
    DWORD ulx = 0, uly = 0, width = 0, length = 0;
    ASSERT_TRUE(filter.GetAutoSizeResult(&ulx, &uly, &width, &length, 0));
    // 1200 units per inch from 150 dpi: 8 units per pixel.
    EXPECT_EQ(ulx, 16u);
    EXPECT_EQ(uly, 8u);
    EXPECT_EQ(width, 32u);
    EXPECT_EQ(length, 24u);
}
