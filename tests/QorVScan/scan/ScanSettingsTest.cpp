// The scan settings' derived values: pixel sizes from units, samples and bits of a composition,
// duplex from ScanSide, the identity tables before any SEND, and no division by a zero divisor
// or resolution.
#include <gtest/gtest.h>

#include "ScannerHost.h"
#include "scan/CQorScanSettings.h"

namespace {

// Goes through the byte form of the window, so the settings read the same layout that SET WINDOW
// delivers.
void Load(CQorWindowData& window, const qorvs_test::Window& values) {
    const std::vector<BYTE> bytes = values.Bytes();
    ASSERT_TRUE(window.Assign(bytes.data(), static_cast<DWORD>(bytes.size())));
}

}  // namespace

TEST(ScanSettingsTest, PixelSizesSamplesAndBits) {
    CQorScanSettings settings;
    qorvs_test::Window window;
    window.xResolution = 300;
    window.yResolution = 250;
    window.length = 14032;
    window.composition = 5;
    Load(settings.Window(CQorScanSettings::RECEIVED, 0), window);
    // 10224 units * 300 / 1200 = 2556. The length below gives 2923.33, and the fraction is
    // dropped.
    EXPECT_EQ(settings.PixelWidth(CQorScanSettings::RECEIVED, 0), 2556u);
    EXPECT_EQ(settings.PixelLength(CQorScanSettings::RECEIVED, 0), 2923u);  // 14032 * 250 / 1200
    EXPECT_EQ(settings.SamplesPerPixel(CQorScanSettings::RECEIVED, 0), 3u);
    // Composition 5 has three samples of 8 bits each, so a pixel takes 24 bits.
    EXPECT_EQ(settings.BitsPerPixel(CQorScanSettings::RECEIVED, 0), 24u);
    EXPECT_EQ(settings.ImageKind(CQorScanSettings::RECEIVED, 0), 2);
    // The resolution passed in replaces the window's own 300: 10224 * 600 / 1200 = 5112.
    EXPECT_EQ(settings.WidthAt(600, CQorScanSettings::RECEIVED, 0), 5112u);
}

TEST(ScanSettingsTest, ScanSideThreeIsDuplex) {
    CQorScanSettings settings;
    // The same settings object takes each page in turn, so the answers must follow the latest page
    // and keep nothing of the one before.
    for (const auto& [side, duplex, backOnly] :
         {std::tuple{0, false, false}, {1, false, true}, {2, true, false}, {3, true, false}}) {
        const std::vector<BYTE> page = qorvs_test::Page32(static_cast<BYTE>(side), true, 0);
        ASSERT_TRUE(settings.Page32(CQorScanSettings::PAGE_RECEIVED)
                        .Assign(page.data(), static_cast<DWORD>(page.size())));
        EXPECT_EQ(settings.IsDuplex(), duplex) << side;
        EXPECT_EQ(settings.IsBackOnly(), backOnly) << side;
    }
}

TEST(ScanSettingsTest, CustomTablesAreTheIdentityBeforeAnySend) {
    CQorScanSettings settings;
    for (DWORD code : {16u, 8u, 4u, 2u}) {
        for (int side : {0, 1}) {
            const BYTE* table = settings.TableBytes(code, side);
            ASSERT_NE(table, nullptr);
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ(table[i], i);
        }
    }
    // A code without a table gives a null pointer, so callers have to check before they index.
    EXPECT_EQ(settings.TableBytes(5, 0), nullptr);
}

TEST(ScanSettingsTest, AZeroDivisorOrResolutionDividesNothing) {
    CQorScanSettings settings;
    // Bytes 8 and 9 hold the divisor, here 0. Sizes in pixels then come out as 0 instead of
    // dividing.
    const BYTE zeroUnits[12] = {0, 0, 0, 0, 3, 6, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(settings.Units().Assign(zeroUnits, sizeof zeroUnits));
    qorvs_test::Window window;
    Load(settings.Window(CQorScanSettings::ADJUSTED, 0), window);
    EXPECT_EQ(settings.PixelWidth(CQorScanSettings::ADJUSTED, 0), 0u);
    EXPECT_EQ(settings.LengthAt(300, CQorScanSettings::ADJUSTED, 0), 0u);
    EXPECT_EQ(settings.XOffsetDifference(300, 0, 1, 0), 0);
    EXPECT_EQ(settings.MaximumWidthUnits(1), 0u);  // no information page: resolution 0
    // A zero divisor gives 0. In the next case 0xFFFFFFFF * 1200 / 2400 is half the first value,
    // rounded down; in 32 bits the product would wrap and give 1789569.
    EXPECT_EQ(QorScale(4, 250, 0), 0u);
    // Products are formed in 64 bits.
    EXPECT_EQ(QorScale(0xFFFFFFFF, 1200, 2400), 0x7FFFFFFFu);
}
