// The page sizes on the maker's driver: the store in the registry (the built-in sizes written at
// the first request, the user's own beside them, damaged entries left out alone), the list
// offered with the business cards, adding, deleting and resetting, the names a user may not
// take, and the geometry a chosen size gives the scan area and the driver's largest page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "IsisErrorCodes.h"
#include "IsisTagNumbers.h"
#include "SettingsFile.h"
#include "MakerDriverTestSupport.h"
#include "RotatedPageSize.h"
#include "files/CRegistryKey.h"
#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"
#include "settings/pagesizes/PageSizeButtons.h"
#include "settings/pagesizes/PageSizeStore.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

LONG_PTR Text(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

// The model's built-in sizes, its largest page in base units (8.5 by 14 inches) and a choice of
// resolutions up to 600 dpi.
std::vector<SDKCapabilityPair> PageSizeModel() {
    return TestModel({
        {3000 | CapabilityText, Text("Letter - 8.5 x 11 in,8.5in, 11in")},
        {3001 | CapabilityText, Text("A4 - 210 x 297 mm,21.0cm,29.7cm")},
        {3002 | CapabilityText, Text("A5 - 148 x 210 mm,14.8cm,21.0cm")},
        {3003 | CapabilityText, Text("A5 (Rotated) - 210 x 148 mm,21.0cm,14.8cm")},
        {3004 | CapabilityText, Text("A6 (Rotated) - 148 x 105 mm,14.8cm,10.5cm")},
        {3005 | CapabilityText, Text("B5 (JIS) - 182 x 257 mm,18.2cm,25.7cm")},
        {3006 | CapabilityText, Text("B6 (JIS) (Rotated) - 182 x 128 mm,18.2cm,12.8cm")},
        {3007 | CapabilityText, Text("Legal - 8.5 x 14 in,8.5in,14in")},
        {3008 | CapabilityText, Text("Letter - 8.5 x 11 in,8.5in,11in")},
        {3102 | CapabilityText, Text("21.6cm")},
        {3103, 10200},
        {3106 | CapabilityText, Text("14in")},
        {3107, 16800},
    });
}

const std::vector<std::string> BuiltIns = {
    "A4 - 210 x 297 mm",           "A5 - 148 x 210 mm",       "A5 (Rotated) - 210 x 148 mm",
    "A6 (Rotated) - 148 x 105 mm", "B5 (JIS) - 182 x 257 mm", "B6 (JIS) (Rotated) - 182 x 128 mm",
    "Legal - 8.5 x 14 in",         "Letter - 8.5 x 11 in",    "Scanner's Maximum",
};

std::vector<std::string> Offered(SDKTagBaseC& tag) {
    std::vector<std::string> texts;
    SDKChoicePtrC choice = tag.GetChoice();
    for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
        texts.emplace_back(choice->GetAscii(entry));
    }
    return texts;
}

LONG Position(const std::vector<std::string>& texts, const std::string& text) {
    for (size_t index = 0; index < texts.size(); ++index) {
        if (texts[index] == text) {
            return static_cast<LONG>(index);
        }
    }
    return -1;
}

// One stored value as the hive holds it.
struct RawValue {
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

std::vector<RawValue> ValuesOf(const std::string& path) {
    std::vector<RawValue> values;
    CRegistryKey key;
    if (key.Open(HKEY_CURRENT_USER, path.c_str(), KEY_READ) != ERROR_SUCCESS) {
        return values;
    }
    for (DWORD index = 0;; ++index) {
        char name[256] = {};
        DWORD nameLength = sizeof name;
        BYTE data[512] = {};
        DWORD size = sizeof data;
        DWORD type = 0;
        if (RegEnumValueA(key.GetKey(), index, name, &nameLength, nullptr, &type, data, &size) !=
            ERROR_SUCCESS) {
            break;
        }
        values.push_back({name, type, std::vector<BYTE>(data, data + size)});
    }
    return values;
}

DWORD DwordOf(const RawValue& value) {
    DWORD word = 0;
    std::memcpy(&word, value.data.data(), std::min<size_t>(value.data.size(), sizeof word));
    return word;
}

// An application's reader of a settings file that answers "0" to every key.
DWORD WINAPI ReadZero(LPCSTR, LPCSTR, LPCSTR, LPSTR buffer, DWORD size, LPCSTR) {
    if (size < 2) {
        return 0;
    }
    buffer[0] = '0';
    buffer[1] = '\0';
    return 1;
}

class PageSizesTest : public MakerDriverTest {
protected:
    void TearDown() override {
        IsisRuntime::SetLanguage(1033);
        MakerDriverTest::TearDown();
    }
    // The store's key of a driver of this machine (the key name is the same for each).
    std::string StoreKey() {
        TestMakerDriver& probe = Start(PageSizeModel());
        probe.PageSize.GetChoice();
        const std::string key = probe.PageSize.GetRegistryKeyPath();
        probe.ApplicationClose();
        driver.reset();
        return key;
    }
    // A subkey written before the driver reads the store; `values` are set in order.
    static void Plant(const std::string& path, const std::vector<RawValue>& values) {
        CRegistryKey key;
        ASSERT_EQ(key.CreateCurrentUser(path.c_str()), ERROR_SUCCESS);
        for (const RawValue& value : values) {
            ASSERT_EQ(RegSetValueExA(key.GetKey(), value.name.c_str(), 0, value.type,
                                     value.data.data(), static_cast<DWORD>(value.data.size())),
                      ERROR_SUCCESS);
        }
    }
    static RawValue Dword(const char* name, DWORD word) {
        RawValue value{name, REG_DWORD, std::vector<BYTE>(4)};
        std::memcpy(value.data.data(), &word, 4);
        return value;
    }
    static RawValue Byte(const char* name, BYTE byte) { return {name, REG_BINARY, {byte}}; }
    static std::vector<RawValue> Custom(LONG index, DWORD width = 0x00020011) {
        std::vector<RawValue> values = {Dword("Width", width), Dword("Length", 0x00010005),
                                        Dword("Units", 1), Byte("Custom", 1), Byte("Rotation", 0)};
        if (index >= 0) {
            values.push_back(Dword("Index", static_cast<DWORD>(index)));
        }
        return values;
    }
};

TEST_F(PageSizesTest, PackedDimensionsHalveBothPartsUntilEachFits) {
    struct Case {
        LONG numerator;
        LONG denominator;
        DWORD packed;
    };
    const Case cases[] = {
        {100000, 3, (1u << 16) | 50000},
        {550, 254, (254u << 16) | 550},
        {65535, 65535, 0xFFFFFFFF},
        {65536, 65537, (32768u << 16) | 32768},
        {300000, 100000, (12500u << 16) | 37500},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.numerator);
        EXPECT_EQ(static_cast<DWORD>(PageSizes::PackRationalPair(test.numerator, test.denominator)),
                  test.packed);
    }
    EXPECT_EQ(PageSizes::UnpackRational(static_cast<LONG>((254u << 16) | 550)), SDKRatC(550, 254));
    // A packed word of denominator 0 is no dimension.
    EXPECT_EQ(PageSizes::UnpackRational(0x1234), SDKRatC(0, 1));
}

TEST_F(PageSizesTest, AnEmptyStoreGetsTheBuiltInSizesAndOffersThemBeforeTheBusinessCards) {
    TestMakerDriver& maker = Start(PageSizeModel());
    std::vector<std::string> expected = BuiltIns;
    expected.emplace_back("Business Card (Europe and US) - 51 x 89 mm");
    expected.emplace_back("Business Card (Japan) - 55 x 91 mm");
    EXPECT_EQ(Offered(maker.PageSize), expected);
    // Each built-in size is a subkey with its values in their order and its Index; the business
    // cards are never stored.
    const std::string store = maker.PageSize.GetRegistryKeyPath();
    for (size_t index = 0; index < BuiltIns.size(); ++index) {
        SCOPED_TRACE(BuiltIns[index]);
        const std::vector<RawValue> values = ValuesOf(store + "\\" + BuiltIns[index]);
        ASSERT_EQ(values.size(), 6u);
        const char* names[] = {"Width", "Length", "Units", "Custom", "Index", "Rotation"};
        const DWORD types[] = {REG_DWORD, REG_DWORD, REG_DWORD, REG_BINARY, REG_DWORD, REG_BINARY};
        for (size_t value = 0; value < values.size(); ++value) {
            EXPECT_EQ(values[value].name, names[value]);
            EXPECT_EQ(values[value].type, types[value]);
            EXPECT_EQ(values[value].data.size(), types[value] == REG_DWORD ? 4u : 1u);
        }
        EXPECT_EQ(DwordOf(values[4]), index);
        EXPECT_EQ(values[3].data[0], 0);
        const bool metric = BuiltIns[index][0] == 'A' || BuiltIns[index][0] == 'B';
        EXPECT_EQ(DwordOf(values[2]), metric ? 2u : 1u);
    }
    const std::vector<RawValue> a4 = ValuesOf(store + "\\A4 - 210 x 297 mm");
    EXPECT_EQ(PageSizes::UnpackRational(static_cast<LONG>(DwordOf(a4[0]))), SDKRatC(2100, 254));
    EXPECT_EQ(PageSizes::UnpackRational(static_cast<LONG>(DwordOf(a4[1]))), SDKRatC(2970, 254));
    // Scanner's Maximum is the scanner's own extent as the started driver reports it.
    const std::vector<RawValue> maximum = ValuesOf(store + "\\Scanner's Maximum");
    EXPECT_EQ(PageSizes::UnpackRational(static_cast<LONG>(DwordOf(maximum[1]))),
              maker.Capabilities().m_MaxLength);
    EXPECT_EQ(maximum[5].data[0], 0);
    EXPECT_TRUE(ValuesOf(store + "\\Business Card (Japan) - 55 x 91 mm").empty());
}

TEST_F(PageSizesTest, UnderAJapaneseInterfaceTheJapaneseBusinessCardComesFirst) {
    IsisRuntime::SetLanguage(1041);
    TestMakerDriver& maker = Start(PageSizeModel());
    const std::vector<std::string> offered = Offered(maker.PageSize);
    ASSERT_EQ(offered.size(), BuiltIns.size() + 2);
    EXPECT_EQ(offered[BuiltIns.size()], "Business Card (Japan) - 55 x 91 mm");
    maker.PageSize.SetBusinessCardSize();
    EXPECT_STREQ(maker.PageSize.GetAscii(), "Business Card (Japan) - 55 x 91 mm");
    EXPECT_STREQ(PageSizeC::LocaleDefaultPageSize(), "A4 - 210 x 297 mm");
    IsisRuntime::SetLanguage(4105);
    EXPECT_STREQ(PageSizeC::LocaleDefaultPageSize(), "Letter - 8.5 x 11 in");
    EXPECT_STREQ(PageSizeC::BusinessCardName(), "Business Card (Europe and US) - 51 x 89 mm");
}

// Stored entries planted before the driver reads the store: each damaged one is left out
// alone, and one entry without Index keeps the registry's order for all.
TEST_F(PageSizesTest, DamagedEntriesAreLeftOutAndAMissingIndexKeepsTheRegistryOrder) {
    const std::string store = StoreKey();
    std::vector<RawValue> textWidth = Custom(20);
    textWidth[0] = {"Width", REG_SZ, {'1', '2', 0}};
    std::vector<RawValue> wideRotation = Custom(21);
    wideRotation[4] = {"Rotation", REG_BINARY, {1, 0}};
    std::vector<RawValue> longPartner = Custom(22);
    longPartner.push_back({"VsPageSize", REG_SZ, std::vector<BYTE>(300, 'x')});
    Plant(store + "\\Zero Width", Custom(23, 0));
    Plant(store + "\\Text Width", textWidth);
    Plant(store + "\\Wide Rotation", wideRotation);
    Plant(store + "\\Long Partner", longPartner);
    Plant(store + "\\Zeta", Custom(9));
    Plant(store + "\\Alpha", Custom(10));
    {
        TestMakerDriver& maker = Start(PageSizeModel());
        const std::vector<std::string> offered = Offered(maker.PageSize);
        for (const char* name : {"Zero Width", "Text Width", "Wide Rotation", "Long Partner"}) {
            EXPECT_EQ(Position(offered, name), -1) << name;
        }
        // Sorted: the built-in sizes, then the custom ones by Index.
        EXPECT_EQ(Position(offered, "Zeta"), 9);
        EXPECT_EQ(Position(offered, "Alpha"), 10);
        EXPECT_TRUE(maker.PageSize.IsCustom(9));
        EXPECT_FALSE(maker.PageSize.IsCustom(8));
        maker.ApplicationClose();
    }
    Plant(store + "\\Middle", Custom(-1));
    driver.reset();
    TestMakerDriver& maker = Start(PageSizeModel());
    const std::vector<std::string> offered = Offered(maker.PageSize);
    // The registry's order: by the names' capitals.
    EXPECT_LT(Position(offered, "Alpha"), Position(offered, "B5 (JIS) - 182 x 257 mm"));
    EXPECT_LT(Position(offered, "Middle"), Position(offered, "Scanner's Maximum"));
    EXPECT_EQ(Position(offered, "Zeta"), static_cast<LONG>(offered.size()) - 3);
}

TEST_F(PageSizesTest, AddedSizesAreStoredAsWrittenAndSurviveTheDriver) {
    {
        TestMakerDriver& maker = Start(PageSizeModel());
        PageSizeC& pageSize = maker.PageSize;
        EXPECT_EQ(pageSize.WriteCustomPageSize("Mine", "Mine (Rotated)",
                                               PageSizes::PackRationalPair(7, 1),
                                               PageSizes::PackRationalPair(9, 1), 1, 1, 0, -1),
                  0);
        const std::vector<RawValue> values = ValuesOf(pageSize.GetRegistryKeyPath() + "\\Mine");
        ASSERT_EQ(values.size(), 7u);
        EXPECT_EQ(DwordOf(values[0]), (1u << 16) | 7);
        EXPECT_EQ(DwordOf(values[4]), 9u);
        EXPECT_EQ(values[6].name, "VsPageSize");
        EXPECT_EQ(values[6].type, static_cast<DWORD>(REG_SZ));
        // Exactly the characters of the name, without a terminator.
        EXPECT_EQ(std::string(values[6].data.begin(), values[6].data.end()), "Mine (Rotated)");
        EXPECT_STREQ(pageSize.GetVsPageSize("Mine"), "Mine (Rotated)");
        // Names that would be paths, empty or too long are refused and nothing is stored.
        EXPECT_EQ(pageSize.WriteCustomPageSize("a\\b", nullptr, 1, 1, 1, 1, 0, -1),
                  ERROR_INVALID_NAME);
        EXPECT_EQ(pageSize.WriteCustomPageSize("", nullptr, 1, 1, 1, 1, 0, -1),
                  ERROR_INVALID_PARAMETER);
        EXPECT_EQ(
            pageSize.WriteCustomPageSize(std::string(256, 'n').c_str(), nullptr, 1, 1, 1, 1, 0, -1),
            ERROR_INVALID_NAME);
        EXPECT_TRUE(ValuesOf(pageSize.GetRegistryKeyPath() + "\\a").empty());
        maker.PageSize.SetAscii("Mine");
        maker.ApplicationClose();
    }
    driver.reset();
    TestMakerDriver& maker = Start(PageSizeModel());
    EXPECT_EQ(Position(Offered(maker.PageSize), "Mine"), 9);
    EXPECT_EQ(maker.PageSize.GetChoiceText(9, 0), std::string("Mine"));
}

TEST_F(PageSizesTest, BuiltInNamesAndAutoDetectionAreTakenWhateverTheirCase) {
    TestMakerDriver& maker = Start(PageSizeModel());
    PageSizeC& pageSize = maker.PageSize;
    ASSERT_EQ(pageSize.WriteCustomPageSize("Mine", nullptr, 0x00010007, 0x00010009, 1, 1, 0, -1),
              0);
    struct Case {
        const char* name;
        bool used;
    };
    const Case cases[] = {
        {"a4 - 210 X 297 MM", true},
        {"AUTO-DETECTION", true},
        {"scanner's maximum", true},
        {"business card (japan) - 55 x 91 mm", true},
        {"Mine", false},
        {"A4", false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(pageSize.IsNameUsed(test.name), test.used) << test.name;
    }
}

TEST_F(PageSizesTest, ADeleteClosesTheIndexGapAndSelectsTheSizeAtTheDeletedIndex) {
    TestMakerDriver& maker = Start(PageSizeModel());
    PageSizeC& pageSize = maker.PageSize;
    for (const char* name : {"First", "Second"}) {
        ASSERT_EQ(pageSize.WriteCustomPageSize(name, nullptr, 0x00010007, 0x00010009, 1, 1, 0, -1),
                  0);
    }
    ASSERT_EQ(pageSize.WriteCustomPageSize("Far", nullptr, 0x00010007, 0x00010009, 1, 1, 0, 40), 0);
    maker.PageSize.SetAscii("First");
    EXPECT_EQ(maker.DeletePageSizeEnabled.IsEnabled(), true);
    ASSERT_EQ(pageSize.DeleteCustomPageSize("First"), 0);
    // Second moved to Index 9, the deleted one's, and is selected.
    EXPECT_STREQ(maker.PageSize.GetAscii(), "Second");
    LONG index = -1;
    ASSERT_TRUE(pageSize.ReadCustomPageSize("Second", &index, nullptr));
    EXPECT_EQ(index, 9);
    ASSERT_TRUE(pageSize.ReadCustomPageSize("Far", &index, nullptr));
    EXPECT_EQ(index, 39);
    // An Index past the end selects the last choice.
    maker.PageSize.SetAscii("Far");
    ASSERT_EQ(pageSize.DeleteCustomPageSize("Far"), 0);
    const std::vector<std::string> offered = Offered(maker.PageSize);
    EXPECT_EQ(maker.PageSize.GetAscii(), offered.back());
    EXPECT_FALSE(maker.DeletePageSizeEnabled.IsEnabled());
    // Deleting a size that is not the current one leaves the current one.
    maker.PageSize.SetAscii("A4 - 210 x 297 mm");
    ASSERT_EQ(pageSize.DeleteCustomPageSize("Second"), 0);
    EXPECT_STREQ(maker.PageSize.GetAscii(), "A4 - 210 x 297 mm");
    EXPECT_EQ(Position(Offered(maker.PageSize), "Second"), -1);
    // A reset forgets every custom size and writes the built-in ones again.
    ASSERT_EQ(pageSize.WriteCustomPageSize("Third", nullptr, 0x00010007, 0x00010009, 1, 1, 0, -1),
              0);
    ASSERT_EQ(pageSize.ResetCustomPageSizes(), 0);
    EXPECT_EQ(Position(Offered(maker.PageSize), "Third"), -1);
    EXPECT_EQ(Offered(maker.PageSize).size(), BuiltIns.size() + 2);
}

TEST_F(PageSizesTest, AddingIsRefusedOnceTheListHoldsTheConfiguredMostEntries) {
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    ASSERT_TRUE(WritePrivateProfileStringA(section, "CustomPageSizeMaxCount", "13", "setscan.ini"));
    TestMakerDriver& maker = Start(PageSizeModel());
    EXPECT_EQ(maker.PageSize.GetMaxCount(), 13);
    EXPECT_TRUE(maker.AddPageSizeEnabled.IsEnabled());
    ASSERT_EQ(
        maker.PageSize.WriteCustomPageSize("One", nullptr, 0x00010007, 0x00010009, 1, 1, 0, -1), 0);
    EXPECT_TRUE(maker.AddPageSizeEnabled.IsEnabled());
    ASSERT_EQ(
        maker.PageSize.WriteCustomPageSize("Two", nullptr, 0x00010007, 0x00010009, 1, 1, 0, -1), 0);
    EXPECT_FALSE(maker.AddPageSizeEnabled.IsEnabled());
    EXPECT_EQ(ChoiceValues(maker.AddPageSizeEnabled), std::vector<LONG>{0});
}

// A page longer than the scanner raises the driver's largest length in base units whatever
// the resolution; a shorter one gives the scanner's own back.
TEST_F(PageSizesTest, APageLongerThanTheScannerRaisesTheLargestLengthInBaseUnits) {
    TestMakerDriver& maker = Start(PageSizeModel());
    ASSERT_EQ(maker.PageSize.WriteCustomPageSize("Long", nullptr, PageSizes::PackRationalPair(8, 1),
                                                 PageSizes::PackRationalPair(15, 1), 1, 1, 0, -1),
              0);
    for (LONG resolution : {300, 600, 100}) {
        SCOPED_TRACE(resolution);
        maker.XResolution.SetRational(0, SDKRatC(resolution));
        maker.PageSize.SetAscii("Long");
        EXPECT_EQ(maker.PageSize.MaximumLengthUnits(), 18000);
        EXPECT_EQ(maker.PageSize.MaximumWidthUnits(), 10200);
        maker.PageSize.SetAscii("Letter - 8.5 x 11 in");
        EXPECT_EQ(maker.PageSize.MaximumLengthUnits(), 16800);
    }
    EXPECT_EQ(maker.ImageWidthInch.GetRational(0), SDKRatC(17, 2));
    EXPECT_EQ(maker.ImageLengthInch.GetRational(0), SDKRatC(11));
}

TEST_F(PageSizesTest, TheSettingsRestoreAppliesThePageSizeAgain) {
    TestMakerDriver& maker = Start(PageSizeModel());
    ASSERT_EQ(maker.PageSize.WriteCustomPageSize("Long", nullptr, PageSizes::PackRationalPair(8, 1),
                                                 PageSizes::PackRationalPair(15, 1), 1, 1, 0, -1),
              0);
    maker.PageSize.SetAscii("Long");
    // Something else put the scanner's own largest page back; the restored key applies the
    // current size again.
    maker.PageSize.SetScanArea(SDKRatC(8), SDKRatC(11), false);
    ASSERT_EQ(maker.PageSize.MaximumLengthUnits(), 16800);
    maker.m_SaveRestore.m_lpfnRestoreReader = &ReadZero;
    char buffer[16] = {};
    maker.ReadRestoredKey("Tovex", "XPositionInch(0)(0)", "", buffer, sizeof buffer, nullptr);
    EXPECT_EQ(maker.PageSize.MaximumLengthUnits(), 18000);
}

}  // namespace

namespace {

// The maker's driver whose business-card chute the test opens, and whose application may lack
// automatic size detection.
class ChuteDriver : public TestMakerDriver {
public:
    ChuteDriver() : TestMakerDriver(PageSizeModel()) {}
    bool IsBizChuteOpened() override { return chuteOpen; }
    void SendSettingsToPanel(LONG tag, LONG code) override { panelSends.emplace_back(tag, code); }
    void NewDriver() override {
        TestMakerDriver::NewDriver();
        m_Caps.m_bAutoSizeUnsupported = autoSizeUnsupported;
    }
    bool chuteOpen = false;
    bool autoSizeUnsupported = false;
    std::vector<std::pair<LONG, LONG>> panelSends;
};

class PageSizeExTest : public PageSizesTest {
protected:
    ChuteDriver& StartChute(bool autoSizeUnsupported = false) {
        auto made = std::make_unique<ChuteDriver>();
        made->autoSizeUnsupported = autoSizeUnsupported;
        ChuteDriver& maker = *made;
        driver = std::move(made);
        maker.ApplicationOpen();
        maker.ApplicationStart();
        return maker;
    }
};

TEST_F(PageSizeExTest, TheListFollowsTheChuteAndAutomaticSize) {
    ChuteDriver& maker = StartChute();
    ASSERT_EQ(maker.PageSize.WriteCustomPageSize("Card", nullptr, PageSizes::PackRationalPair(2, 1),
                                                 PageSizes::PackRationalPair(3, 1), 1, 1, 0, -1),
              0);
    std::vector<std::string> expected = {"Auto-detection"};
    expected.insert(expected.end(), BuiltIns.begin(), BuiltIns.end());
    // Neither business card (nor "Card") is larger than a business card.
    EXPECT_EQ(Offered(maker.PageSizeEx), expected);
    maker.chuteOpen = true;
    EXPECT_EQ(Offered(maker.PageSizeEx),
              (std::vector<std::string>{"Card", "Business Card (Europe and US) - 51 x 89 mm",
                                        "Business Card (Japan) - 55 x 91 mm", "Auto-detection"}));
    // The chute gives PageSize the business card as its default.
    EXPECT_STREQ(maker.PageSize.GetChoice()->GetAsciiDefault(),
                 "Business Card (Europe and US) - 51 x 89 mm");
}

TEST_F(PageSizeExTest, WithoutAutomaticSizeSupportThereIsNoAutoDetection) {
    ChuteDriver& maker = StartChute(true);
    const std::vector<std::string> offered = Offered(maker.PageSizeEx);
    EXPECT_EQ(Position(offered, "Auto-detection"), -1);
    EXPECT_EQ(offered.front(), BuiltIns.front());
    EXPECT_FALSE(maker.RecognizeDirection.IsEnabled());
    EXPECT_EQ(ChoiceValues(maker.BorderModeMethod), std::vector<LONG>{1});
}

TEST_F(PageSizeExTest, ChoosingAutoDetectionTurnsAutomaticSizeOnAndKeepsThePageSize) {
    ChuteDriver& maker = StartChute();
    maker.PageSizeEx.SetAscii("A5 - 148 x 210 mm");
    EXPECT_STREQ(maker.PageSize.GetAscii(), "A5 - 148 x 210 mm");
    EXPECT_EQ(maker.TagAutoSize.GetLong(0), 0);
    EXPECT_STREQ(maker.PageSizeEx.GetAscii(), "A5 - 148 x 210 mm");
    maker.panelSends.clear();
    maker.PageSizeEx.SetAscii("Auto-detection");
    EXPECT_EQ(maker.TagAutoSize.GetLong(0), 1);
    EXPECT_STREQ(maker.PageSize.GetAscii(), "A5 - 148 x 210 mm");
    EXPECT_STREQ(maker.PageSizeEx.GetAscii(), "Auto-detection");
    // The automatic size's change tells the panel the page size, then the extended page size
    // does.
    EXPECT_EQ(maker.panelSends, (std::vector<std::pair<LONG, LONG>>{{1294, 23}, {1294, 23}}));
    // Automatic size off with Delete's button; any size again turns it off.
    EXPECT_FALSE(maker.DeletePageSizeEnabled.IsEnabled());
    maker.PageSizeEx.SetAscii("Legal - 8.5 x 14 in");
    EXPECT_EQ(maker.TagAutoSize.GetLong(0), 0);
    EXPECT_EQ(maker.PageSizeLegal.GetLong(0), 1);
}

TEST_F(PageSizesTest, BorderModeIsAViewOfAutomaticSizeAndItsMethod) {
    TestMakerDriver& maker = Start(PageSizeModel());
    EXPECT_FALSE(maker.BorderModeMethod.IsEnabled());
    EXPECT_FALSE(maker.BorderMode.IsEnabled());
    maker.BorderMode.UserSetLong(0, 3);
    EXPECT_EQ(maker.TagAutoSize.GetLong(0), 1);
    EXPECT_EQ(maker.BorderModeMethod.UserGetLong(0), 3);
    EXPECT_EQ(maker.BorderMode.UserGetLong(0), 3);
    EXPECT_TRUE(maker.BorderMarginMM.IsEnabled());
    maker.BorderMode.UserSetLong(0, 0);
    EXPECT_EQ(maker.TagAutoSize.GetLong(0), 0);
    EXPECT_EQ(maker.BorderModeMethod.UserGetLong(0), 3);
    EXPECT_EQ(maker.BorderMode.UserGetLong(0), 0);
    EXPECT_FALSE(maker.BorderMarginMM.IsEnabled());
    // Disabled, the method offers its one value 1.
    EXPECT_STREQ(maker.BorderModeMethod.GetChoiceText(0, 0), "Framing");
    EXPECT_EQ(ChoiceValues(maker.RecognizedAngle), (std::vector<LONG>{0, 1, 2, 3, 4}));
    EXPECT_EQ(maker.RecognizedAngle.GetLong(0), 1);
    // The common driver offers spread pages (the Tovex's opening takes them away).
    EXPECT_TRUE(maker.TagSpreadSize.IsEnabled());
    maker.m_Caps.m_bSpreadSizeOffered = false;
    EXPECT_FALSE(maker.TagSpreadSize.IsEnabled());
    EXPECT_EQ(maker.TagSpreadSize.GetLong(0), 0);
}

TEST_F(PageSizesTest, DirectionRecognitionLeavesTheOrientationOfQorScanOrientation) {
    TestMakerDriver& maker = Start(PageSizeModel());
    maker.DataOrientation.SetLong(0, 2);
    ASSERT_EQ(maker.DataOrientation.GetLong(0), 2);
    maker.RecognizeDirection.UserSetLong(0, 1);
    // The driver's default code 1: the data orientation 1.
    EXPECT_EQ(maker.DataOrientation.GetLong(0), 1);
    // Off again: derived from QorScanOrientation (code 1 now), not the 2 it had before.
    maker.RecognizeDirection.UserSetLong(0, 0);
    EXPECT_EQ(maker.DataOrientation.GetLong(0), 1);
    EXPECT_EQ(maker.QorScanOrientation.GetLong(0), 1);
}

TEST_F(PageSizesTest, WithoutTheRotationUnitThePageIsNeverRotated) {
    TestMakerDriver& maker = Start(PageSizeModel());
    maker.PageSize.SetRotatedSizesOffered(false);
    maker.PageSize.SetAscii("A5 (Rotated) - 210 x 148 mm");
    EXPECT_EQ(maker.TagRotationPage.GetLong(0), 0);
    EXPECT_EQ(maker.PageSizeRotated.GetLong(0), 0);
    EXPECT_FALSE(maker.PageSizeRotated.IsEnabled());
    // Switching the rotated variant without the rotation unit switches nothing.
    maker.PageSizeRotated.UserSetLong(0, 1);
    EXPECT_STREQ(maker.PageSize.GetAscii(), "A5 (Rotated) - 210 x 148 mm");
    // Legal either way round reads 1; 0 gives the default size.
    maker.PageSizeLegal.SetLong(0, 1);
    EXPECT_STREQ(maker.PageSize.GetAscii(), "Legal - 8.5 x 14 in");
    EXPECT_EQ(maker.PageSizeLegal.GetLong(0), 1);
    EXPECT_EQ(maker.PageWidthInch.GetRational(0), SDKRatC(17, 2));
    EXPECT_EQ(maker.PageLength.GetLong(0), 14 * maker.YResolution.GetRational(0).ToLong());
    maker.PageSizeLegal.SetLong(0, 0);
    EXPECT_EQ(maker.PageSizeLegal.GetLong(0), 0);
}

// TagRotationPage keeps no value: it reads the current size's Rotation while the rotation unit
// is installed, and a set switches to the partner only while a restored settings file asks it
// to follow (the geometry update of that switch ends the following).
TEST_F(PageSizesTest, TagRotationPageReadsTheSizesRotationAndSwitchesOnlyAfterARestore) {
    TestMakerDriver& maker = Start(PageSizeModel());
    maker.m_Caps.m_lOptionUnits = 0x8;
    const char* upright = "A5 - 148 x 210 mm";
    const std::string rotated = std::string(upright) + " (Rotated)";
    maker.PageSize.SetAscii(upright);
    tovex::test::SelectRotatedPageSize(maker, true);
    EXPECT_EQ(maker.TagRotationPage.GetLong(0), 1);
    tovex::test::SelectRotatedPageSize(maker, false);
    EXPECT_EQ(maker.TagRotationPage.GetLong(0), 0);
    maker.TagRotationPage.SetLong(0, 1);
    EXPECT_STREQ(maker.PageSize.GetAscii(), upright);
    EXPECT_EQ(maker.TagRotationPage.GetLong(0), 0);
    maker.SetRotationFollow(true);
    maker.TagRotationPage.SetLong(0, 1);
    EXPECT_EQ(maker.PageSize.GetAscii(), rotated);
    EXPECT_EQ(maker.TagRotationPage.GetLong(0), 1);
    EXPECT_FALSE(maker.IsRotationFollowOn());
    maker.TagRotationPage.SetLong(0, 0);
    EXPECT_EQ(maker.PageSize.GetAscii(), rotated);
    maker.SetRotationFollow(true);
    maker.TagRotationPage.SetLong(0, 0);
    EXPECT_STREQ(maker.PageSize.GetAscii(), upright);
    // Without the rotation unit the rotated variant reads 0 and offers only 0.
    tovex::test::SelectRotatedPageSize(maker, true);
    maker.m_Caps.m_lOptionUnits = 0;
    EXPECT_FALSE(maker.TagRotationPage.IsEnabled());
    EXPECT_EQ(maker.TagRotationPage.GetLong(0), 0);
    EXPECT_EQ(maker.TagRotationPage.GetChoice()->GetCount(), 1);
}

struct RelayCase {
    const char* title;
    LONG optionUnits;
    bool rotatedPage;
    // The largest page laid out for the page turned.
    bool turned;
};

void PrintTo(const RelayCase& entry, std::ostream* stream) {
    tovex::test::PrintTitle(entry, stream);
}

const RelayCase kRelayCases[] = {
    {"without the rotation unit", 0, false, false},
    {"an upright page through the rotation unit", 0x8, false, true},
    {"the rotated variant through the rotation unit", 0x8, true, false},
};

class ScanOrientationRelay : public PageSizesTest,
                             public ::testing::WithParamInterface<RelayCase> {};

// A scan orientation across lays the page size's largest page out again with the rotation unit:
// turned for an upright page, as it is for the rotated variant; the page size stays.
TEST_P(ScanOrientationRelay, AcrossTheRotationUnitLaysOutTheLargestPageAgain) {
    const RelayCase& test = GetParam();
    TestMakerDriver& d = Start(PageSizeModel());
    d.PageSize.SetAscii("A5 - 148 x 210 mm");
    d.m_Caps.m_lOptionUnits = test.optionUnits;
    tovex::test::SelectRotatedPageSize(d, test.rotatedPage);
    const std::string pageSize = d.PageSize.GetAscii();
    // The scanner's own largest page: 10200 by 16800 base units.
    const LONG savedWidth = 10200;
    const LONG savedLength = 16800;
    // The behaviour's own set: this model offers no scan orientation but 1.
    d.ScanOrientation.UserSetLong(0, 2);
    EXPECT_EQ(d.PageOrientation.GetLong(0), 2);
    EXPECT_EQ(d.PageSize.GetAscii(), pageSize);
    // A5 is 148 by 210 mm, 6992 by 9921 base units.
    const LONG across = std::max(test.turned ? savedLength : savedWidth, 6992);
    const LONG along = std::max(test.turned ? savedWidth : savedLength, 9921);
    EXPECT_EQ(d.PageSize.MaximumWidthUnits(), across);
    EXPECT_EQ(d.PageSize.MaximumLengthUnits(), along);
}

INSTANTIATE_TEST_SUITE_P(Relays, ScanOrientationRelay, ::testing::ValuesIn(kRelayCases),
                         tovex::test::TitleName());

TEST_F(PageSizesTest, AcrossDataOrientationExchangesTheAreaWritten) {
    TestMakerDriver& maker = Start(PageSizeModel());
    maker.DataOrientation.SetLong(0, 2);
    maker.PageSize.SetAscii("A5 - 148 x 210 mm");
    EXPECT_EQ(maker.ImageWidthInch.GetRational(0), SDKRatC(2100, 254));
    EXPECT_EQ(maker.ImageLengthInch.GetRational(0), SDKRatC(1480, 254));
}

}  // namespace

namespace {

// The Delete button asks first; No keeps the size, Yes deletes it; with Shift held it resets
// every size. A built-in current size leaves the button without effect.
TEST_F(PageSizesTest, TheDeleteButtonAsksThenDeletesOrWithShiftResets) {
    TestMakerDriver& maker = Start(PageSizeModel());
    const LONG_PTR handle = reinterpret_cast<LONG_PTR>(static_cast<SDKDriverBaseC*>(&maker));
    PageSizeC& pageSize = maker.PageSize;
    ASSERT_EQ(pageSize.WriteCustomPageSize("Mine", nullptr, 0x00010007, 0x00010009, 1, 1, 0, -1),
              0);
    ASSERT_EQ(pageSize.WriteCustomPageSize("Other", nullptr, 0x00010007, 0x00010009, 1, 1, 0, -1),
              0);
    const size_t shownBefore = tovex::platform::MessageBoxesShown().size();
    EXPECT_EQ(SDKDeletePageSize(handle, 0), 0);
    EXPECT_EQ(tovex::platform::MessageBoxesShown().size(), shownBefore);
    maker.PageSize.SetAscii("Mine");
    tovex::platform::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(SDKDeletePageSize(handle, 0), 0);
    const std::vector<tovex::platform::MessageBoxRecord> shown =
        tovex::platform::MessageBoxesShown();
    ASSERT_EQ(shown.size(), shownBefore + 1);
    EXPECT_EQ(shown.back().text, "Are you sure you want to delete 'Mine'?");
    EXPECT_EQ(shown.back().caption, "Confirm Page Size Deletion");
    EXPECT_NE(Position(Offered(maker.PageSize), "Mine"), -1);
    tovex::platform::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(SDKDeletePageSize(handle, 0), 0);
    EXPECT_EQ(Position(Offered(maker.PageSize), "Mine"), -1);
    EXPECT_STREQ(maker.PageSize.GetAscii(), "Other");
    tovex::platform::SetKeyPressed(VK_SHIFT, true);
    tovex::platform::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(SDKDeletePageSize(handle, 0), 0);
    tovex::platform::SetKeyPressed(VK_SHIFT, false);
    EXPECT_EQ(tovex::platform::MessageBoxesShown().back().text,
              "Are you sure you want to reset all page sizes?");
    EXPECT_EQ(Position(Offered(maker.PageSize), "Other"), -1);
    EXPECT_EQ(Offered(maker.PageSize).size(), BuiltIns.size() + 2);
    // No driver: nothing happens.
    EXPECT_EQ(SDKDeletePageSize(0, 0), 0);
}

}  // namespace

namespace {

// The maker's driver whose page-size dialog the test runs: the dialog's OK or Cancel calls the
// hooks over the values the test typed into the dialog's tags.
class DialogDriver : public TestMakerDriver {
public:
    DialogDriver() : TestMakerDriver(PageSizeModel()) {}
    LONG RunPageSizeDialog(HWND) override {
        const LONG_PTR self = reinterpret_cast<LONG_PTR>(static_cast<SDKDriverBaseC*>(this));
        EXPECT_EQ(PAGESIZEDIALOG_start(self, 0), 0);
        CustomPageSize.SetAscii(typedName.c_str());
        CustomPageWidthInch.SetRational(0, typedWidth);
        CustomPageLengthInch.SetRational(0, typedLength);
        exitAnswer = PAGESIZEDIALOG_exit(self, 0);
        return 0;
    }
    LONG GetCustomPageSizeLimits(CustomPageSizeLimits* width,
                                 CustomPageSizeLimits* length) override {
        *width = {SDKRatC(1), SDKRatC(8)};
        *length = {SDKRatC(1), SDKRatC(14)};
        return 0;
    }
    std::string typedName;
    SDKRatC typedWidth{5};
    SDKRatC typedLength{7};
    LONG exitAnswer = 0;
};

class PageSizeDialogTest : public PageSizesTest {
protected:
    DialogDriver& StartDialog() {
        auto made = std::make_unique<DialogDriver>();
        DialogDriver& maker = *made;
        driver = std::move(made);
        maker.ApplicationOpen();
        maker.ApplicationStart();
        return maker;
    }
    static LONG_PTR Handle(TestMakerDriver& maker) {
        return reinterpret_cast<LONG_PTR>(static_cast<SDKDriverBaseC*>(&maker));
    }
};

// The custom dimensions are held within the driver's bounds, also before a dialog sets them,
// and show and take their text in the Units unit with the language's decimal separator.
TEST_F(PageSizesTest, TheCustomDimensionsAreHeldWithinTheBoundsAndShownInTheUnit) {
    TestMakerDriver& maker = Start(PageSizeModel());
    const SDKCapabilitiesC& limits = maker.Capabilities();
    ASSERT_GT(limits.m_MaxWidth, SDKRatC(5));
    const struct {
        SDKRatC typed;
        SDKRatC held;
    } cases[] = {{SDKRatC(5), SDKRatC(5)},
                 {SDKRatC(40), limits.m_MaxWidth},
                 {SDKRatC(-1), limits.m_MinWidth}};
    for (const auto& c : cases) {
        maker.CustomPageWidthInch.SetRational(0, c.typed);
        EXPECT_EQ(maker.CustomPageWidthInch.GetRational(0), c.held);
    }
    maker.CustomPageLengthInch.SetRational(0, SDKRatC(30));
    EXPECT_EQ(maker.CustomPageLengthInch.GetRational(0), limits.m_MaxLength);
    maker.XResolution.SetRational(0, SDKRatC(300));
    maker.CustomPageWidthInch.SetRational(0, SDKRatC(17, 2));
    maker.Units.SetLong(0, 0);
    EXPECT_STREQ(maker.CustomPageWidthInch.GetValueText(0, 0), "2550");
    // Centimetres under a language whose decimal separator is a comma.
    IsisRuntime::SetLanguage(1031);
    maker.Units.SetLong(0, 2);
    maker.CustomPageWidthInch.SetValueText("5,08cm", 0);
    EXPECT_EQ(maker.CustomPageWidthInch.GetRational(0), SDKRatC(2));
    maker.CustomPageWidthInch.SetRational(0, SDKRatC(9, 2));
    const std::string shown = maker.CustomPageWidthInch.GetValueText(0, 0);
    EXPECT_NE(shown.find("11,43"), std::string::npos) << shown;
    EXPECT_EQ(shown.find('.'), std::string::npos) << shown;
    maker.CustomPageLengthInch.SetValueText("500cm", 0);
    EXPECT_EQ(maker.CustomPageLengthInch.GetRational(0), limits.m_MaxLength);
}

// Without the driver's dialogs the Add button answers the placeholder's -4433 and stores
// nothing.
TEST_F(PageSizesTest, WithoutTheDriversDialogsAddingAnswersTheMissingDialog) {
    TestMakerDriver& maker = Start(PageSizeModel());
    const size_t offered = Offered(maker.PageSize).size();
    EXPECT_EQ(SDKAddPageSize(reinterpret_cast<LONG_PTR>(static_cast<SDKDriverBaseC*>(&maker)), 0),
              PIX_ERR_SOFTWARE);
    EXPECT_EQ(Offered(maker.PageSize).size(), offered);
    EXPECT_EQ(SDKAddPageSize(0, 0), 0);
}

// The dialog's OK stores the typed size within the dialog's bounds, in the Units unit, and
// selects it; a taken or unusable name keeps the dialog open.
TEST_F(PageSizeDialogTest, TheDialogStoresTheTypedSizeAndSelectsIt) {
    DialogDriver& maker = StartDialog();
    maker.typedName = "  Receipt  ";
    maker.typedWidth = SDKRatC(3);
    maker.typedLength = SDKRatC(20);
    EXPECT_EQ(SDKAddPageSize(Handle(maker), 0), 0);
    EXPECT_EQ(maker.exitAnswer, 0);
    EXPECT_STREQ(maker.PageSize.GetAscii(), "Receipt");
    const LONG position = maker.PageSize.FindChoiceIndex("Receipt");
    ASSERT_GE(position, 0);
    EXPECT_TRUE(maker.PageSize.IsCustom(position));
    EXPECT_EQ(maker.PageSize.GetEntryWidth(position), SDKRatC(3));
    EXPECT_EQ(maker.PageSize.GetEntryLength(position), SDKRatC(14));
    EXPECT_EQ(maker.PageSize.GetUnits(position), static_cast<DWORD>(maker.Units.GetLong(0)));
    EXPECT_NE(Position(Offered(maker.PageSizeEx), "Receipt"), -1);
    const size_t shownBefore = tovex::platform::MessageBoxesShown().size();
    for (const char* refused : {"a4 - 210 x 297 MM", "AUTO-DETECTION", "", "Left\\Right"}) {
        SCOPED_TRACE(refused);
        maker.typedName = refused;
        EXPECT_EQ(SDKAddPageSize(Handle(maker), 0), 0);
        EXPECT_EQ(maker.exitAnswer, PIX_ERR_CANCEL);
        EXPECT_EQ(tovex::platform::MessageBoxesShown().back().text, "Invalid name.");
        EXPECT_EQ(tovex::platform::MessageBoxesShown().back().caption, "Custom Page Size");
    }
    EXPECT_EQ(tovex::platform::MessageBoxesShown().size(), shownBefore + 4);
    EXPECT_EQ(Position(Offered(maker.PageSize), "Left\\Right"), -1);
}

// An existing custom name asks: No keeps the dialog open and the stored size, Yes replaces it.
TEST_F(PageSizeDialogTest, AnExistingNameIsReplacedOnlyAfterAYes) {
    DialogDriver& maker = StartDialog();
    maker.typedName = "Receipt";
    ASSERT_EQ(SDKAddPageSize(Handle(maker), 0), 0);
    maker.typedWidth = SDKRatC(4);
    tovex::platform::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(SDKAddPageSize(Handle(maker), 0), 0);
    EXPECT_EQ(maker.exitAnswer, PIX_ERR_CANCEL);
    EXPECT_EQ(tovex::platform::MessageBoxesShown().back().text,
              "The 'Receipt' page size already exists.\n\nDo you want to overwrite it?");
    LONG position = maker.PageSize.FindChoiceIndex("Receipt");
    EXPECT_EQ(maker.PageSize.GetEntryWidth(position), SDKRatC(5));
    tovex::platform::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(SDKAddPageSize(Handle(maker), 0), 0);
    EXPECT_EQ(maker.exitAnswer, 0);
    position = maker.PageSize.FindChoiceIndex("Receipt");
    EXPECT_EQ(maker.PageSize.GetEntryWidth(position), SDKRatC(4));
    const std::vector<std::string> offered = Offered(maker.PageSize);
    EXPECT_EQ(std::count(offered.begin(), offered.end(), "Receipt"), 1);
    EXPECT_EQ(PAGESIZEDIALOG_exitcancel(Handle(maker), 0), 0);
    EXPECT_EQ(PAGESIZEDIALOG_exit(0, 0), 0);
}

// A stored rotated variant of the new name asks too; Yes removes it with its partner's note of
// it.
TEST_F(PageSizeDialogTest, AStoredRotatedVariantIsReplacedWithItsPartnersNote) {
    DialogDriver& maker = StartDialog();
    PageSizeC& pageSize = maker.PageSize;
    const std::string rotated = pageSize.MakeRotatedName("Sheet");
    ASSERT_EQ(pageSize.WriteCustomPageSize("Receipt", rotated.c_str(), 0x00010003, 0x00010008, 1, 1,
                                           0, -1),
              0);
    ASSERT_EQ(pageSize.WriteCustomPageSize(rotated.c_str(), "Receipt", 0x00010008, 0x00010003, 1, 1,
                                           1, -1),
              0);
    maker.typedName = "Sheet";
    tovex::platform::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(SDKAddPageSize(Handle(maker), 0), 0);
    EXPECT_EQ(maker.exitAnswer, PIX_ERR_CANCEL);
    EXPECT_EQ(tovex::platform::MessageBoxesShown().back().text,
              "The '" + rotated + "' page size already exists.\n\nDo you want to overwrite it?");
    EXPECT_TRUE(pageSize.ReadCustomPageSize(rotated.c_str(), nullptr, nullptr));
    tovex::platform::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(SDKAddPageSize(Handle(maker), 0), 0);
    EXPECT_EQ(maker.exitAnswer, 0);
    EXPECT_FALSE(pageSize.ReadCustomPageSize(rotated.c_str(), nullptr, nullptr));
    std::string partner = "kept";
    ASSERT_TRUE(pageSize.ReadCustomPageSize("Receipt", nullptr, &partner));
    EXPECT_EQ(partner, "");
    EXPECT_STREQ(maker.PageSize.GetAscii(), "Sheet");
}

}  // namespace

namespace {

// The model's sizes with one too wide for the scanner and one without its two dimensions.
std::vector<SDKCapabilityPair> FilteredModel() {
    return TestModel({
        {3000 | CapabilityText, Text("Letter - 8.5 x 11 in,8.5in,11in")},
        {3001 | CapabilityText, Text("A4 - 210 x 297 mm,21.0cm,29.7cm")},
        {3002 | CapabilityText, Text("A3 - 297 x 420 mm,29.7cm,42.0cm")},
        {3003 | CapabilityText, Text("Broken,8.5in")},
        {3004 | CapabilityText, Text("Legal - 8.5 x 14 in,8.5in,14in")},
        {3102 | CapabilityText, Text("21.6cm")},
        {3103, 10200},
        {3106 | CapabilityText, Text("14in")},
        {3107, 16800},
    });
}

std::string ModuleSection() {
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    return section;
}

std::string FileDefault() {
    char text[256] = {};
    SDKReadProfileString(ModuleSection().c_str(), "DefaultPageSize", "", text, sizeof text);
    return text;
}

// Before the start the settings files' text (the user's copy before the Windows folder's) or
// the language's size is the one choice; a set keeps its text in the settings files.
TEST_F(PageSizesTest, BeforeTheStartTheSettingsFilesGiveTheOneDefault) {
    struct Case {
        const char* title;
        const char* windowsCopy;
        const char* userCopy;
        LONG language;
        const char* offered;
    };
    for (const Case& c :
         {Case{"no file: the language's size", nullptr, nullptr, 1031, "A4 - 210 x 297 mm"},
          Case{"the Windows folder's copy", "Legal - 8.5 x 14 in", nullptr, 1033,
               "Legal - 8.5 x 14 in"},
          Case{"the user's copy first", "Legal - 8.5 x 14 in", "A5 - 148 x 210 mm", 1033,
               "A5 - 148 x 210 mm"}}) {
        SCOPED_TRACE(c.title);
        IsisRuntime::SetLanguage(c.language);
        char windows[MAX_PATH] = {};
        GetWindowsDirectoryA(windows, MAX_PATH);
        const std::string windowsFile = std::string(windows) + "\\setscan.ini";
        WritePrivateProfileStringA(ModuleSection().c_str(), "DefaultPageSize", c.windowsCopy,
                                   windowsFile.c_str());
        WritePrivateProfileStringA(ModuleSection().c_str(), "DefaultPageSize", c.userCopy,
                                   SDKUserSettingsFilePath().c_str());
        TestMakerDriver& maker = Build(PageSizeModel());
        maker.ApplicationOpen();
        EXPECT_EQ(Offered(maker.DefaultPageSize), std::vector<std::string>{c.offered});
        EXPECT_STREQ(maker.DefaultPageSize.GetAscii(), c.offered);
        driver.reset();
    }
    TestMakerDriver& maker = Start(PageSizeModel());
    maker.DefaultPageSize.SetAscii("A4 - 210 x 297 mm");
    EXPECT_EQ(FileDefault(), "A4 - 210 x 297 mm");
    EXPECT_STREQ(maker.DefaultPageSize.GetChoice()->GetAsciiDefault(), "A4 - 210 x 297 mm");
}

// Once started, the stored upright sizes with the user's own; the business cards are not
// stored and are not offered.
TEST_F(PageSizesTest, OnceStartedTheStoredUprightSizesAreTheDefaultsChoices) {
    {
        TestMakerDriver& maker = Start(PageSizeModel());
        PageSizeC& pageSize = maker.PageSize;
        ASSERT_EQ(pageSize.WriteCustomPageSize("Mine", nullptr, PageSizes::PackRationalPair(7, 1),
                                               PageSizes::PackRationalPair(9, 1), 1, 1, 0, -1),
                  0);
        ASSERT_EQ(pageSize.WriteCustomPageSize("Turned", nullptr, PageSizes::PackRationalPair(9, 1),
                                               PageSizes::PackRationalPair(7, 1), 1, 1, 1, -1),
                  0);
        maker.ApplicationClose();
    }
    driver.reset();
    TestMakerDriver& maker = Start(PageSizeModel());
    std::vector<std::string> expected = BuiltIns;
    expected.push_back("Mine");
    EXPECT_EQ(Offered(maker.DefaultPageSize), expected);
    EXPECT_STREQ(maker.DefaultPageSize.GetChoiceText(static_cast<LONG>(BuiltIns.size()), 0),
                 "Mine");
}

// With nothing stored, the model's sizes that fit the scanner, then "Scanner's Maximum".
TEST_F(PageSizesTest, WithAnEmptyStoreTheModelsFittingSizesAreTheDefaultsChoices) {
    TestMakerDriver& maker = Start(FilteredModel());
    maker.PageSize.InitRegistryKey();
    PageSizes::DeleteKeyTree(maker.PageSize.GetRegistryKeyPath());
    EXPECT_EQ(Offered(maker.DefaultPageSize),
              (std::vector<std::string>{"A4 - 210 x 297 mm", "Legal - 8.5 x 14 in",
                                        "Scanner's Maximum"}));
}

}  // namespace

namespace {

// The unit's default is the default page size's: centimetres for a metric size, inches for the
// others, a custom size's own unit.
TEST_F(PageSizesTest, TheUnitsDefaultIsTheDefaultPageSizesUnit) {
    TestMakerDriver& maker = Start(PageSizeModel());
    ASSERT_EQ(
        maker.PageSize.WriteCustomPageSize("Counted", nullptr, PageSizes::PackRationalPair(7, 1),
                                           PageSizes::PackRationalPair(9, 1), 0, 1, 0, -1),
        0);
    const struct {
        const char* defaultSize;
        LONG unit;
    } cases[] = {{"A4 - 210 x 297 mm", 2}, {"Legal - 8.5 x 14 in", 1}, {"Counted", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.defaultSize);
        maker.DefaultPageSize.SDKTagAsciiC::SetAscii(c.defaultSize);
        ASSERT_STREQ(maker.PageSize.GetChoice()->GetAsciiDefault(), c.defaultSize);
        maker.Units.SetDefault();
        EXPECT_EQ(maker.Units.GetLong(0), c.unit);
    }
}

}  // namespace
