// Test support: the maker's driver class on a test model, and its machine.
#include "MakerDriverTestSupport.h"

#include "SettingsFile.h"
#include "commands/Readiness.h"
#include "commands/ScannerInformation.h"
#include "runtime/ModuleBaseName.h"

namespace {

constexpr const char* ModelName = "Test Scanner";

// The table carries the pointer itself, so the text must outlive every table built from it; the
// string literals of TestModel do.
LONG_PTR TextValue(const char* text) {
    return reinterpret_cast<LONG_PTR>(text);
}

std::string DriverSection() {
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    return baseName;
}

}  // namespace

std::vector<SDKCapabilityPair> TestModel(std::vector<SDKCapabilityPair> overrides) {
    static const char* const letter = "Letter,8 1/2 in,11 in";
    static const char* const a4 = "A4 - 210 x 297 mm,21.0cm,29.7cm";
    static const char* const legal = "Legal,8 1/2,14";
    static const char* const maximumWidth = "8 1/2";
    static const char* const maximumLength = "14";
    std::vector<SDKCapabilityPair> pairs = std::move(overrides);
    const std::vector<SDKCapabilityPair> model = {
        {11100, 0xDCBD},
        {13000, 1},
        {1000, 1},
        {1100, 1},
        {1105, 0x80},
        {1200, 1},
        {1205, 0x80},
        {3000 | CapabilityText, TextValue(letter)},
        {3001 | CapabilityText, TextValue(letter)},
        {3002 | CapabilityText, TextValue(a4)},
        {3003 | CapabilityText, TextValue(legal)},
        {3102 | CapabilityText, TextValue(maximumWidth)},
        {3106 | CapabilityText, TextValue(maximumLength)},
    };
    pairs.insert(pairs.end(), model.begin(), model.end());
    // Six groups of five pairs with bases 5000, 6000 ... 10000. Group 2, for example, adds 7000 =
    // 0, 7001 = 50, 7002 = 600, 7003 = 1 and 7004 = 300.
    for (LONG group = 0; group < 6; ++group) {
        const LONG base = 5000 + 1000 * group;
        pairs.insert(pairs.end(),
                     {{base, 0}, {base + 1, 50}, {base + 2, 600}, {base + 3, 1}, {base + 4, 300}});
    }
    return pairs;
}

TestMakerDriver::TestMakerDriver(std::vector<SDKCapabilityPair> pairs, LONG frontWindows,
                                 LONG backWindows)
    : m_lFrontWindows(frontWindows), m_lBackWindows(backWindows) {
    // The pair with key -1 heads section 150 and the zero pair closes the table, so callers pass
    // only the pairs between. GetCapabilityTable hands out this vector's own storage, so the
    // vector must not grow once a driver uses it.
    m_Table.push_back({-1, 150});
    m_Table.insert(m_Table.end(), pairs.begin(), pairs.end());
    m_Table.push_back({0, 0});
    m_Caps.m_nWindowCountFrontMax = frontWindows;
    m_Caps.m_nWindowCountBackMax = backWindows;
}

// The maxima are set after the common opening so that the test's values stand, whatever that
// opening left in m_Caps. The constructor sets them too, for a driver that is built but never
// opened.
void TestMakerDriver::NewDriver() {
    SDK_DRIVERC::NewDriver();
    m_Caps.m_nWindowCountFrontMax = m_lFrontWindows;
    m_Caps.m_nWindowCountBackMax = m_lBackWindows;
}

void TestMakerDriver::ApplicationOpen() {
    NewDriver();
}

// As ZirAdar does it, the start's device lock is given back also when the start fails.
void TestMakerDriver::ApplicationStart() {
    try {
        StartDriver();
    } catch (...) {
        if (TakeDeferredUnlock()) {
            UnlockDevice();
        }
        // Rethrows the same exception, so a LONG error code still reaches the handler in
        // ExpectIsisFailure with its type and value.
        throw;
    }
    if (TakeDeferredUnlock()) {
        UnlockDevice();
    }
}

void TestMakerDriver::ApplicationClose() {
    EndDriver();
}

void MakerDriverTest::SetUp() {
    MakerMachine::SetUp();
    // Whatever program a driver's test starts (the monitor a closing virtual scanner starts
    // again, the scanner utility) ends before its machine.
    Machine().RequireProgramsEnded();
    // The list is a member because it is handed over as a bare pointer and must last as long as
    // the test. Its key 150 is the section number that TestMakerDriver puts in its table, and the
    // null entry ends it.
    m_ModelStrings = {{150, ModelName}, {0, nullptr}};
    SDKSetDriverStrings(m_ModelStrings.data());
    ASSERT_TRUE(SDKWriteProfileString(DriverSection().c_str(), "Model", ModelName));
    ASSERT_TRUE(SDKWriteProfileString(DriverSection().c_str(), "Connection", "None"));
    // The process-wide records start empty, as in a freshly loaded library: a test that scanned
    // through the virtual scanner leaves its INQUIRY answer behind, and a later driver of
    // another test would read its resolutions and largest page.
    Readiness::ForgetInquiryCache();
    ScannerInformation::ForgetInquiryRecord();
}

// The driver goes first, while its strings and its machine still exist. The string pointer is then
// withdrawn before m_ModelStrings is destroyed with the fixture.
void MakerDriverTest::TearDown() {
    driver.reset();
    SDKSetDriverStrings(nullptr);
    MakerMachine::TearDown();
}

// A second call constructs the new driver before the old one is destroyed, and references to the
// old one are then dangling.
TestMakerDriver& MakerDriverTest::Build(std::vector<SDKCapabilityPair> pairs, LONG frontWindows,
                                        LONG backWindows) {
    driver = std::make_unique<TestMakerDriver>(std::move(pairs), frontWindows, backWindows);
    return *driver;
}

// When the open or the start throws, `driver` already holds the object, so a test can still
// examine the state the failure left.
TestMakerDriver& MakerDriverTest::Start(std::vector<SDKCapabilityPair> pairs, LONG frontWindows,
                                        LONG backWindows) {
    Build(std::move(pairs), frontWindows, backWindows);
    driver->ApplicationOpen();
    driver->ApplicationStart();
    return *driver;
}

void MakerDriverTest::SelectPreference() {
    if (!m_bPreferenceSaved) {
        ASSERT_EQ(driver->UserPreference.Save("Mine"), 0);
        m_bPreferenceSaved = true;
    }
    driver->UserPreference.SDKTagAsciiC::SetAscii("Mine");
}

bool MakerDriverTest::PreferenceSelected() const {
    return std::string(driver->UserPreference.GetAscii()) == "Mine";
}

// Saves twice because each of the two restores uses up one saved value. With 1 kept and 2 as
// `other`, the first restore finds 1 and must leave the preference selected; the second turns 2
// back into 1 and must clear it. `other` must therefore differ from the present value.
void MakerDriverTest::ExpectOnlyAChangingRestoreClears(SDKTagBaseC& tag, LONG other) {
    const LONG kept = tag.GetLong(0);
    tag.SaveValue();
    tag.SaveValue();
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    tag.RestoreValue();
    EXPECT_TRUE(PreferenceSelected());
    tag.SetLong(0, other);
    ASSERT_EQ(tag.GetLong(0), other);
    // Selects again after the store, so that the preference is surely selected just before the
    // restore, whatever the store did to it.
    ASSERT_NO_FATAL_FAILURE(SelectPreference());
    tag.RestoreValue();
    EXPECT_EQ(tag.GetLong(0), kept);
    EXPECT_FALSE(PreferenceSelected());
}

// The tag must have a choice, as the pointer is used unchecked; a choice without entries gives an
// empty vector.
std::vector<LONG> ChoiceValues(SDKTagBaseC& tag) {
    SDKChoicePtrC choice = tag.GetChoice();
    std::vector<LONG> values;
    for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
        values.push_back(choice->GetLong(entry));
    }
    return values;
}
