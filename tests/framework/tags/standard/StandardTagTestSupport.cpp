// Test support: the driver that holds the standard tags, and its start.
#include "tags/standard/StandardTagTestSupport.h"

#include <cstring>

#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"
#include "SettingsFile.h"

// The result carries only key and value pairs; the StandardTagDriver constructor adds the section
// marks and the end mark around them.
std::vector<SDKCapabilityPair> TestModel(std::vector<SDKCapabilityPair> overrides) {
    // The pairs keep these texts as bare addresses, so the characters must outlive every driver
    // built on them; string literals do.
    static const char* const letter = "Letter,8 1/2 in,11 in";
    static const char* const a4 = "A4 - 210 x 297 mm,21.0cm,29.7cm";
    static const char* const legal = "Legal,8 1/2,14";
    static const char* const maximumWidth = "8 1/2";
    static const char* const maximumLength = "14";
    std::vector<SDKCapabilityPair> pairs = std::move(overrides);
    const std::vector<SDKCapabilityPair> model = {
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
    // Six groups start at 5000, 6000 and so on up to 10000. Group 2, for example, yields 7000 to
    // 7004 with the values 0, 50, 600, 1 and 300.
    for (LONG group = 0; group < 6; ++group) {
        const LONG base = 5000 + 1000 * group;
        pairs.insert(pairs.end(),
                     {{base, 0}, {base + 1, 50}, {base + 2, 600}, {base + 3, 1}, {base + 4, 300}});
    }
    return pairs;
}

StandardTagDriver::StandardTagDriver(std::vector<SDKCapabilityPair> pairs,
                                     std::vector<SDKCapabilityPair> secondModel) {
    // A pair with key -1 opens the section named by its value, and {0, 0} closes the table.
    // GetCapabilityTable hands out a pointer into m_Table, so the table must not grow after
    // construction.
    m_Table.push_back({-1, 150});
    m_Table.insert(m_Table.end(), pairs.begin(), pairs.end());
    if (!secondModel.empty()) {
        m_Table.push_back({-1, 151});
        m_Table.insert(m_Table.end(), secondModel.begin(), secondModel.end());
    }
    m_Table.push_back({0, 0});
}

bool StandardTagDriver::IterateNext(char* connection, char* device) {
    // IterateBegin sets the index back to 0, so the first step of a walk is the one that counts
    // it, even if there is no connection to offer.
    if (m_lNextConnection == 0) {
        ++walks;
    }
    if (m_lNextConnection >= connections.size()) {
        return false;
    }
    const std::string& next = connections[m_lNextConnection++];
    std::strcpy(connection, next.c_str());
    std::strcpy(device, "Test Device");
    return true;
}

bool StandardTagDriver::Match(const char* expected, const char* mask, LONG length) {
    // The probe is recorded before either way of answering, so tests see those left to the base
    // class too. A null expectation is stored as empty text, because a std::string cannot be built
    // from null.
    probes.emplace_back(CapabilitySection(), expected != nullptr ? expected : "");
    if (!answers) {
        return SDKDriverBaseC::Match(expected, mask, length);
    }
    // IterateNext has already moved past the connection it gave out: after the first step the
    // index is 1 and the current one is connections[0]. Before any step the name is empty.
    const std::string connection =
        m_lNextConnection > 0 ? connections[m_lNextConnection - 1] : std::string();
    return answers(CapabilitySection(), connection);
}

void StandardTagDriver::OpenAndStart() {
    NewDriver();
    StartDriver();
    if (TakeDeferredUnlock()) {
        UnlockDevice();
    }
}

void StandardTagTest::SetUp() {
    // The null entry ends the list, so a test that adds models must put them before it, and do so
    // before Start passes the array on.
    FreshRoot::SetUp();
    modelStrings = {{150, ModelName}, {0, nullptr}};
}

void StandardTagTest::TearDown() {
    // The driver goes first, while the model strings it was started with are still registered.
    driver.reset();
    SDKSetDriverStrings(nullptr);
    // The translations of this test go with it: its file goes, and the run-time module reads the
    // missing file as no translations.
    DeleteFileA(LocalisationFile().c_str());
    IsisRuntime::RegisterLocalisationFile((DriverSection() + ".loc").c_str());
    FreshRoot::TearDown();
}

// Strings, settings and translations are all in place before the driver opens. A test may call
// this repeatedly; each call destroys the previous driver, so references from earlier calls become
// invalid.
StandardTagDriver& StandardTagTest::Start(std::vector<SDKCapabilityPair> pairs,
                                          std::vector<SDKCapabilityPair> secondModel) {
    SDKSetDriverStrings(modelStrings.data());
    WriteSetting(DriverSection().c_str(), "Model", ModelName);
    WriteSetting(DriverSection().c_str(), "Connection", "None");
    if (!m_Translations.empty()) {
        HANDLE file = CreateFileA(LocalisationFile().c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        WriteFile(file, m_Translations.data(), static_cast<DWORD>(m_Translations.size()), &written,
                  nullptr);
        CloseHandle(file);
    }
    driver = std::make_unique<StandardTagDriver>(std::move(pairs), std::move(secondModel));
    driver->OpenAndStart();
    return *driver;
}

// Each call appends one line, English and translation parted by a tab. The text accumulates, so a
// later Start in the same test writes the earlier lines again.
void StandardTagTest::Translate(const std::string& english, const std::string& translation) {
    m_Translations += english + "\t" + translation + "\r\n";
}

std::string StandardTagTest::DriverSection() {
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    return baseName;
}

std::string StandardTagTest::LocalisationFile() {
    char folder[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\" + DriverSection() + ".loc";
}

std::string StandardTagTest::ReadSetting(const char* key) {
    char value[256] = {};
    // The default text lets a test tell a missing key from an empty value.
    SDKReadProfileString(DriverSection().c_str(), key, "<absent>", value, sizeof value);
    return value;
}

// The choice is fetched anew on each call, so the values reflect the tag's state at that moment.
std::vector<LONG> ChoiceValues(SDKTagBaseC& tag) {
    SDKChoicePtrC choice = tag.GetChoice();
    std::vector<LONG> values;
    for (LONG entry = 0; entry < choice->GetCount(); ++entry) {
        values.push_back(choice->GetLong(entry));
    }
    return values;
}

std::vector<std::string> ChoiceTexts(SDKTagBaseC& tag) {
    const LONG count = tag.GetChoice()->GetCount();
    std::vector<std::string> texts;
    for (LONG entry = 0; entry < count; ++entry) {
        const char* text = tag.GetChoiceText(entry, 0);
        // A null text becomes a visible marker, so a comparison fails readably.
        texts.emplace_back(text != nullptr ? text : "(null)");
    }
    return texts;
}
