// The driver's shading and gamma data: copies of the records (an all-null shading record keeps
// its count and resolution, an all-null gamma record copies to nothing, a gamma copy never reads
// past its source), the shading refresh (the short list of scan option 0, failed reads, direct
// reads on a change), the gamma tables of the current side, the two gamma sends, the errors,
// and the end that frees the driver's records.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "ScanSupportDriver.h"

namespace {

using ShadingArray = WORD* ShadingData::*;

constexpr std::array<ShadingArray, 19> EveryShadingArray = {
    &ShadingData::pbShadingDataColorB,
    &ShadingData::pbShadingDataColorR,
    &ShadingData::pbShadingDataColorG,
    &ShadingData::pbShadingDataDropOutB,
    &ShadingData::pbShadingDataDropOutR,
    &ShadingData::pbShadingDataDropOutG,
    &ShadingData::pbShadingDataGray,
    &ShadingData::pbShadingDataBlack,
    &ShadingData::pbShadingDataEmphasisR,
    &ShadingData::pbShadingDataEmphasisG,
    &ShadingData::pbShadingDataEmphasisB,
    &ShadingData::pbShadingDataEnhancedBlack,
    &ShadingData::pbShadingDataEnhancedGray,
    &ShadingData::pbShadingDataEnhancedR,
    &ShadingData::pbShadingDataEnhancedG,
    &ShadingData::pbShadingDataEnhancedB,
    &ShadingData::pbShadingDataEmphasisAndEnhancedR,
    &ShadingData::pbShadingDataEmphasisAndEnhancedG,
    &ShadingData::pbShadingDataEmphasisAndEnhancedB,
};

// A shading array as the reads make it: 2 x `entries` bytes, each `fill`.
WORD* ShadingArrayOf(LONG entries, BYTE fill) {
    BYTE* bytes = new BYTE[static_cast<size_t>(entries) * 2];
    std::fill(bytes, bytes + entries * 2, fill);
    return reinterpret_cast<WORD*>(bytes);
}

std::vector<BYTE> BytesOf(const void* data, size_t count) {
    const auto* bytes = static_cast<const BYTE*>(data);
    return std::vector<BYTE>(bytes, bytes + count);
}

class GammaShadingData : public ScanSupportTest {
protected:
    void TearDown() override {
        if (support != nullptr) {
            support->FreeShadingData(&shading);
        }
        ScanSupportTest::TearDown();
    }

    // Frees a copy as its owner does: its arrays, then the record.
    void FreeCopy(ShadingData* copy) {
        support->FreeShadingData(copy);
        delete copy;
    }
    void FreeCopy(GammaColorData* copy) {
        support->FreeGammaColorData(copy);
        delete copy;
    }
    // Sets the first `values` elements of a gamma setting.
    // The first elements of a curve.
    static void SetGamma(SDKTagBaseC& tag, const std::vector<LONG>& values) {
        for (size_t element = 0; element < values.size(); ++element) {
            tag.SetLong(static_cast<LONG>(element), values[element]);
        }
    }

    ShadingData shading{};
};

TEST_F(GammaShadingData, ACopyOfAnAllNullShadingRecordKeepsItsCountAndResolution) {
    ScanSupportDriver& maker = StartDriver();
    shading.lEntryCount = 5;
    shading.lResolutionNumerator = 300;
    shading.lResolutionDenominator = 1;
    ShadingData* copy = maker.CopyShadingData(&shading);
    ASSERT_NE(copy, nullptr);
    for (ShadingArray array : EveryShadingArray) {
        EXPECT_EQ(copy->*array, nullptr);
    }
    EXPECT_EQ(copy->lEntryCount, 5);
    EXPECT_EQ(copy->lResolutionNumerator, 300);
    EXPECT_EQ(copy->lResolutionDenominator, 1);
    FreeCopy(copy);
}

TEST_F(GammaShadingData, ACopyOfShadingDuplicatesEachPresentArray) {
    ScanSupportDriver& maker = StartDriver();
    shading.lEntryCount = 3;
    shading.pbShadingDataBlack = ShadingArrayOf(3, 0x11);
    shading.pbShadingDataEnhancedR = ShadingArrayOf(3, 0x22);
    ShadingData* copy = maker.CopyShadingData(&shading);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->pbShadingDataBlack, nullptr);
    EXPECT_NE(copy->pbShadingDataBlack, shading.pbShadingDataBlack);
    EXPECT_EQ(BytesOf(copy->pbShadingDataBlack, 6), std::vector<BYTE>(6, 0x11));
    ASSERT_NE(copy->pbShadingDataEnhancedR, nullptr);
    EXPECT_EQ(BytesOf(copy->pbShadingDataEnhancedR, 6), std::vector<BYTE>(6, 0x22));
    EXPECT_EQ(copy->pbShadingDataGray, nullptr);
    FreeCopy(copy);
    maker.FreeShadingData(&shading);
    for (ShadingArray array : EveryShadingArray) {
        EXPECT_EQ(shading.*array, nullptr);
    }
}

TEST_F(GammaShadingData, ACopyOfAnAllNullGammaRecordIsNull) {
    ScanSupportDriver& maker = StartDriver();
    const GammaColorData empty{};
    EXPECT_EQ(maker.CopyGammaData(&empty), nullptr);
}

// The length settings may grow after the source was made: the copy takes what the source holds
// and fills the rest with zeros.
TEST_F(GammaShadingData, AGammaCopyIsAsLongAsTheLengthSettingAndNeverReadsPastItsSource) {
    ScanSupportDriver& maker = StartDriver();
    // The length settings offer 256 values only; a record may hold fewer.
    GammaColorData source{};
    source.pbGammaColorGray = new BYTE[2]{7, 9};
    source.lGrayLength = 2;
    GammaColorData* copy = maker.CopyGammaData(&source);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->pbGammaColorGray, nullptr);
    std::vector<BYTE> expected(256, 0);
    expected[0] = 7;
    expected[1] = 9;
    EXPECT_EQ(BytesOf(copy->pbGammaColorGray, 256), expected);
    EXPECT_EQ(copy->lGrayLength, 256);
    EXPECT_NE(copy->pbGammaColorGray, source.pbGammaColorGray);
    EXPECT_EQ(copy->pbGammaColorRed, nullptr);
    FreeCopy(copy);
    maker.FreeGammaColorData(&source);
}

struct ShadingListCase {
    BYTE scanOption0;
    std::vector<std::string> reads;
    BYTE grayFill;     // the code that filled the grey array
    BYTE colourRFill;  // 0x55: the array from before the refresh
};

TEST_F(GammaShadingData, TheFirstRefreshReadsTheListOfScanOption0AndLeavesTheOthers) {
    const std::vector<std::string> fullList = {
        "18 at 300/1", "17 at 300/1", "16 at 300/1", "15 at 300/1", "14 at 300/1",
        "13 at 300/1", "12 at 300/1", "11 at 300/1", "10 at 300/1", "9 at 300/1",
        "8 at 300/1",  "7 at 300/1",  "6 at 300/1",  "5 at 300/1",  "4 at 300/1",
        "3 at 300/1",  "2 at 300/1",  "1 at 300/1",  "0 at 300/1"};
    for (const ShadingListCase& entry :
         {ShadingListCase{1, {"101 at 300/1", "100 at 300/1"}, 101, 0x55},
          ShadingListCase{0, fullList, 1, 2}}) {
        SCOPED_TRACE(static_cast<int>(entry.scanOption0));
        ScanSupportDriver& maker = StartDriver();
        maker.m_Caps.m_ScanOptions[0] = entry.scanOption0;
        maker.firstShadingRead = 1;
        maker.m_ScanSupport.m_ShadingData.lEntryCount = maker.lineBytes;
        maker.m_ScanSupport.m_ShadingData.pbShadingDataColorR =
            ShadingArrayOf(maker.lineBytes, 0x55);
        EXPECT_EQ(maker.RefreshShadingData(), 1);
        EXPECT_EQ(maker.shadingReads, entry.reads);
        EXPECT_EQ(BytesOf(maker.m_ScanSupport.m_ShadingData.pbShadingDataGray, 8),
                  std::vector<BYTE>(8, entry.grayFill));
        EXPECT_EQ(maker.m_ScanSupport.m_ShadingData.lResolutionNumerator, 300);
        EXPECT_EQ(BytesOf(maker.m_ScanSupport.m_ShadingData.pbShadingDataColorR, 8),
                  std::vector<BYTE>(8, entry.colourRFill));
    }
}

// A later refresh reads only when the model reports a change, and then reads directly.
TEST_F(GammaShadingData, AChangeAfterTheFirstRefreshReadsDirectly) {
    ScanSupportDriver& maker = StartDriver();
    maker.m_Caps.m_ScanOptions[0] = 1;
    maker.RefreshShadingData();
    EXPECT_TRUE(maker.shadingReads.empty());
    maker.shadingChanged = 1;
    maker.RefreshShadingData();
    EXPECT_EQ(maker.shadingReads, (std::vector<std::string>{"direct 101", "direct 100"}));
}

TEST_F(GammaShadingData, AFailedReadLeavesItsArrayNullAndTheOthersAreRead) {
    ScanSupportDriver& maker = StartDriver();
    maker.failingCode = 5;
    EXPECT_EQ(maker.ShadingReadAll(&shading, 600, 1, false), 0);
    EXPECT_EQ(maker.shadingReads.size(), 19U);
    EXPECT_EQ(shading.pbShadingDataDropOutR, nullptr);
    EXPECT_EQ(shading.lEntryCount, 4);
    ASSERT_NE(shading.pbShadingDataDropOutG, nullptr);
    EXPECT_EQ(BytesOf(shading.pbShadingDataDropOutG, 8), std::vector<BYTE>(8, 6));
}

// Every array holds the record's count of entries, so a copy never reads past one: arrays of
// an earlier read at another count go before a read that may stop half-way.
TEST_F(GammaShadingData, ArraysOfAnotherCountNeverStayBesideTheNewCount) {
    ScanSupportDriver& maker = StartDriver();
    shading.lEntryCount = 2;
    shading.pbShadingDataDropOutR = ShadingArrayOf(2, 0x77);
    maker.throwingCode = 10;
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { maker.ShadingReadAll(&shading, 600, 1, false); });
    EXPECT_EQ(shading.lEntryCount, 4);
    EXPECT_EQ(shading.pbShadingDataDropOutR, nullptr);
    ShadingData* copy = maker.CopyShadingData(&shading);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(BytesOf(copy->pbShadingDataEnhancedG, 8), std::vector<BYTE>(8, 14));
    FreeCopy(copy);
}

TEST_F(GammaShadingData, LoadingTheFrontSideFillsTheFrontRecordFromTheGammaSettings) {
    ScanSupportDriver& maker = StartDriver();
    SetGamma(maker.GammaGrayFront, {1, 2, 0x1FF});
    SetGamma(maker.GammaRedFront, {4, 5});
    SetGamma(maker.GammaGreenFront, {6, 7});
    SetGamma(maker.GammaBlueFront, {8});
    maker.m_ScanSupport.m_bQor_Front = true;
    EXPECT_EQ(maker.LoadGammaColorData(), 0);
    const GammaColorData& front = maker.m_ScanSupport.m_GammaColorDataFront;
    EXPECT_EQ(BytesOf(front.pbGammaColorBinary, 3), (std::vector<BYTE>{1, 2, 0xFF}));
    EXPECT_EQ(BytesOf(front.pbGammaColorGray, 3), (std::vector<BYTE>{1, 2, 0xFF}));
    EXPECT_EQ(BytesOf(front.pbGammaColorRed, 2), (std::vector<BYTE>{4, 5}));
    EXPECT_EQ(BytesOf(front.pbGammaColorGreen, 2), (std::vector<BYTE>{6, 7}));
    EXPECT_EQ(BytesOf(front.pbGammaColorBlue, 1), (std::vector<BYTE>{8}));
    EXPECT_EQ(front.lGrayLength, 256);
    EXPECT_EQ(front.lBlueLength, 256);
    const GammaColorData& back = maker.m_ScanSupport.m_GammaColorDataBack;
    EXPECT_EQ(back.pbGammaColorBinary, nullptr);
    EXPECT_EQ(back.pbGammaColorGray, nullptr);
    EXPECT_EQ(back.pbGammaColorBlue, nullptr);

    // The end frees both records.
    maker.ApplicationClose();
    EXPECT_EQ(front.pbGammaColorGray, nullptr);
    EXPECT_EQ(front.lGrayLength, 0);
}

struct GammaSendCase {
    const char* name;
    bool userGamma;
    bool bothSides;
    LONG reverseScanType;
    std::vector<WORD> sent;
};

TEST_F(GammaShadingData, TheUserGammaTablesOfTheSidesInUseGoInOrder) {
    for (const GammaSendCase& entry : {
             GammaSendCase{"both sides",
                           true,
                           true,
                           0,
                           {0x056B, 0x0709, 0x0568, 0x0569, 0x056A, 0x0706, 0x0707, 0x0708}},
             GammaSendCase{"front", true, false, 0, {0x056B, 0x0568, 0x0569, 0x056A}},
             GammaSendCase{"back", true, false, 1, {0x0709, 0x0706, 0x0707, 0x0708}},
             GammaSendCase{"no user gamma", false, true, 0, {}},
         }) {
        SCOPED_TRACE(entry.name);
        ScanSupportDriver& maker = StartDriver();
        maker.m_Caps.m_bHardwareHasUserGamma = entry.userGamma;
        maker.m_ScanSupport.m_bBothSides = entry.bothSides;
        maker.ReverseScanType.SetLong(0, entry.reverseScanType);
        EXPECT_FALSE(maker.SendUserGammaTables());
        EXPECT_EQ(maker.gammaSends, entry.sent);
    }
}

// The curves are whole from the driver's construction: each of the eight goes to the scanner
// with its 256 values, and every gamma code reads the identity.
TEST_F(GammaShadingData, TheUserGammaTablesAreWholeCurvesFromTheStart) {
    ScanSupportDriver& maker = StartDriver();
    for (WORD tagNumber : {0x056B, 0x0709, 0x0568, 0x0569, 0x056A, 0x0706, 0x0707, 0x0708}) {
        LONG error = 0;
        EXPECT_EQ(maker.SDK_DRIVERC::SendGamma(tagNumber, &error), 0) << tagNumber;
        EXPECT_EQ(error, 0);
    }
    std::vector<BYTE> identity(256);
    for (size_t entry = 0; entry < identity.size(); ++entry) {
        identity[entry] = static_cast<BYTE>(entry);
    }
    for (LONG code = 0; code < 10; ++code) {
        std::unique_ptr<BYTE[]> bytes(maker.GetGammaTableBytes(code));
        EXPECT_EQ(BytesOf(bytes.get(), 256), identity) << code;
    }
}

TEST_F(GammaShadingData, TheLinearGrayTableGoesToBothSidesOfAScannerWithUserGamma) {
    ScanSupportDriver& maker = StartDriver();
    EXPECT_FALSE(maker.ResetGrayGammaToLinear());
    EXPECT_TRUE(maker.gammaSends.empty());
    maker.m_Caps.m_bHardwareHasUserGamma = true;
    EXPECT_FALSE(maker.ResetGrayGammaToLinear());
    EXPECT_EQ(maker.gammaSends, (std::vector<WORD>{0x8200, 0xC200}));
    ASSERT_EQ(maker.rawGammaTables.size(), 2U);
    for (size_t entry = 0; entry < 256; ++entry) {
        EXPECT_EQ(maker.rawGammaTables[1][entry], entry);
    }
}

TEST_F(GammaShadingData, AFailedGammaSendStopsTheSendsWithItsCode) {
    ScanSupportDriver& maker = StartDriver();
    maker.m_Caps.m_bHardwareHasUserGamma = true;
    maker.failingSend = 0x0568;
    ExpectIsisFailure(PIX_ERR_NOTREADY, [&] { maker.SendUserGammaTables(); });
    EXPECT_EQ(maker.gammaSends, (std::vector<WORD>{0x056B, 0x0568}));
}

TEST_F(GammaShadingData, BadArgumentsFailWithTheirCodes) {
    ScanSupportDriver& maker = StartDriver();
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] { maker.FreeShadingData(nullptr); });
    ExpectIsisFailure(PIX_ERR_UNKNOWN, [&] { maker.FreeGammaColorData(nullptr); });
    ExpectIsisFailure(-4408, [&] { maker.GetGammaTableBytes(10); });
    ExpectIsisFailure(-4408, [&] { maker.GetGammaTableBytes(-1); });
    // A length setting beyond the values its gamma setting holds.
    maker.GammaBlueFront.SetLength(255);
    ExpectIsisFailure(PIX_ERR_PARAM, [&] { maker.GetGammaTableBytes(4); });
    // A count no allocation can hold.
    shading.lEntryCount = -1;
    ExpectIsisFailure(PIX_ERR_NOMEM, [&] { maker.CopyShadingData(&shading); });
}

}  // namespace
