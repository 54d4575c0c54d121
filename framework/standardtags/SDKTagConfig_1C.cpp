// The device list.
#include "standardtags/SDKTagConfig_1C.h"

#include <strings.h>

#include <algorithm>

#include "DriverErrorTexts.h"
#include "runtime/ModuleBaseName.h"
#include "capabilities/SDKPropertyTableC.h"
#include "debuglog/SDKDebugLogC.h"
#include "SettingsFile.h"
#include "IsisTagNumbers.h"

namespace {

// Builds the list of devices by pairing the connections the driver iterates with the models they
// match, and keeps the selection in the driver's settings section. While m_bDeferred is set,
// GetChoice answers with an open choice; after that the first request runs BuildList, which
// prepares the device, reads the wanted model and walks the devices, and later requests reuse
// m_Entries. SetAscii splits a selection such as "A on B" into the Model and Connection settings,
// and SetDefault joins the stored two and passes them through SetAscii.
constexpr LONG FirstModel = 150;
// The string that names the first model when string 150 is missing.
constexpr UINT FallbackFirstModelString = 131;
constexpr const char* NoDevicesText = "No Devices Found";
constexpr const char* Separator = " on ";
// Connections that are listed for every model without a probe.
constexpr const char* UnprobedConnections[] = {"Network - ", "Citrix", "none"};
constexpr DWORD ModelTextSize = 128;
constexpr DWORD ConnectionTextSize = 80;
constexpr size_t NameBufferSize = SDKDevC::IterateBufferSize;

std::string ModelName(LONG number) {
    char name[ModelTextSize] = {};
    // Model numbers double as string numbers. Only the first model has a fallback; for another
    // number a missing string leaves the name empty, which ends the model loop in WalkDevices.
    if (LoadDriverString(static_cast<UINT>(number), name, sizeof name) == 0 &&
        number == FirstModel) {
        LoadDriverString(FallbackFirstModelString, name, sizeof name);
    }
    return name;
}

bool StartsWithIgnoringCase(const char* text, const char* start) {
    // Compares only the length of start, so "network - 5" matches "Network - ".
    return strncasecmp(text, start, std::char_traits<char>::length(start)) == 0;
}

bool IsUnprobed(const char* connection) {
    return std::any_of(
        std::begin(UnprobedConnections), std::end(UnprobedConnections),
        [connection](const char* start) { return StartsWithIgnoringCase(connection, start); });
}

std::string SettingsSection() {
    char section[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(section, sizeof section);
    return section;
}

// A settings value: one line, at most `length` characters.
std::string SettingsValue(std::string text, size_t length) {
    std::replace(text.begin(), text.end(), '\r', ' ');
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text.substr(0, length);
}

// Puts a driver flag or number back when a scope ends, whatever happened within it.
class SimulatedFlagKeeper {
public:
    explicit SimulatedFlagKeeper(SDKDriverBaseC& driver)
        : m_Driver(driver), m_bSimulated(driver.IsSimulated()) {}
    ~SimulatedFlagKeeper() { m_Driver.SetSimulated(m_bSimulated); }
    SimulatedFlagKeeper(const SimulatedFlagKeeper&) = delete;
    SimulatedFlagKeeper& operator=(const SimulatedFlagKeeper&) = delete;

private:
    SDKDriverBaseC& m_Driver;
    bool m_bSimulated;
};

// Sets the flag to false at its end instead of restoring an earlier value, so these scopes must
// not be nested: the inner one would clear the flag for the outer.
class EnumeratingScope {
public:
    explicit EnumeratingScope(SDKDriverBaseC& driver) : m_Driver(driver) {
        m_Driver.SetEnumerating(true);
    }
    ~EnumeratingScope() { m_Driver.SetEnumerating(false); }
    EnumeratingScope(const EnumeratingScope&) = delete;
    EnumeratingScope& operator=(const EnumeratingScope&) = delete;

private:
    SDKDriverBaseC& m_Driver;
};

// Puts back the capability section that probing a model replaces. WalkDevices makes one for each
// connection, so the section is restored before the next IterateNext.
class ModelNumberKeeper {
public:
    explicit ModelNumberKeeper(SDKDriverBaseC& driver)
        : m_Driver(driver), m_lModel(driver.CapabilitySection()) {}
    ~ModelNumberKeeper() { m_Driver.SetCapabilitySection(m_lModel); }
    ModelNumberKeeper(const ModelNumberKeeper&) = delete;
    ModelNumberKeeper& operator=(const ModelNumberKeeper&) = delete;

private:
    SDKDriverBaseC& m_Driver;
    LONG m_lModel;
};

}  // namespace

void SDKTagConfig_1C::Initialize() {
    SDKStandardTagC::Initialize();
    // Makes the next GetChoice that is not deferred build the list anew.
    m_bListed = false;
    m_bDeferred = true;
    m_bAllModels = false;
}

SDKChoicePtrC SDKTagConfig_1C::GetChoice() {
    if (m_bDeferred) {
        return new SDKChoiceAnyAsciiC(this, "", 1);
    }
    // Stands before the build so that the flag is restored even if BuildList throws. m_bListed is
    // then still false, and the next request builds again.
    SimulatedFlagKeeper simulated(Driver());
    if (!m_bListed) {
        BuildList();
    }
    // Entry 0 exists by now, because BuildList fills an empty list with the "No Devices Found"
    // entry; it serves as the default.
    return new SDKChoiceListAsciiC(m_lCount, m_Entries, m_Entries[0], GetChoiceModifications());
}

// Without a device of the wanted model every model is tried; without any, the one entry
// "No Devices Found" (value 0).
void SDKTagConfig_1C::BuildList() {
    // Counting from 0 also discards entries left by an earlier build that threw halfway.
    m_lCount = 0;
    PrepareDevicePart();
    std::string wanted = WantedModel();
    WalkDevices(wanted);
    // If no model was wanted, the first walk has already tried them all, and a second would only
    // repeat it.
    if (m_lCount == 0 && !wanted.empty()) {
        wanted.clear();
        WalkDevices(wanted);
    }
    if (m_lCount == 0) {
        AddEntry(Translate(NoDevicesText), 0);
    }
    m_bListed = true;
}

void SDKTagConfig_1C::PrepareDevicePart() {
    SDKDriverBaseC& driver = Driver();
    if (driver.IsDevicePrepared()) {
        return;
    }
    driver.Initialize(0);
    // One timeout serves the whole walk, taken from the first model's table whichever model is
    // wanted.
    driver.SetTimeout(
        SDKPropertyTableC(driver.GetCapabilityTable(), FirstModel).GetLong(12003, 1000));
    // Set last, so that an exception above leaves the driver unprepared and the next build tries
    // again. The mark lives in the driver, so rebuilding the list does not repeat the preparation.
    driver.SetDevicePrepared();
}

// The model the ScannerID tag names; empty (every model) without one.
std::string SDKTagConfig_1C::WantedModel() {
    // A failure to read the tag only widens the search; it does not stop the list from being
    // built.
    try {
        const char* model = Driver().GetTag(IsisTag::ScannerID)->GetAscii();
        return model != nullptr ? model : "";
    } catch (LONG code) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Config_1: no model to look for (error %d)",
                      static_cast<int>(code));
        return {};
    }
}

void SDKTagConfig_1C::WalkDevices(const std::string& wantedModel) {
    SDKDriverBaseC& driver = Driver();
    EnumeratingScope enumerating(driver);
    driver.IterateBegin();
    char connection[NameBufferSize] = {};
    char device[NameBufferSize] = {};
    while (driver.IterateNext(connection, device)) {
        // Makes the string functions below stop within the buffer, however much of it was filled.
        connection[NameBufferSize - 1] = '\0';
        ModelNumberKeeper modelNumber(driver);
        // Model strings must be numbered without gaps: with strings 150, 151 and 153, the loop
        // ends at 152 and does not reach 153.
        for (LONG number = FirstModel;; ++number) {
            const std::string name = ModelName(number);
            if (name.empty()) {
                break;
            }
            if (!m_bAllModels && !wantedModel.empty() &&
                strcasecmp(name.c_str(), wantedModel.c_str()) != 0) {
                continue;
            }
            const SDKPropertyTableC table(driver.GetCapabilityTable(), number);
            const LONG length = table.GetLong(12000, 36);
            const char* expected = table.GetAscii(12001, "");
            const char* mask = table.GetAscii(12002, "");
            bool found = IsUnprobed(connection);
            if (!found) {
                // The driver is switched to the model being tried before Match runs.
                driver.SetCapabilitySection(number);
                found = driver.Match(expected, mask, length);
            }
            // The loop goes on after a hit, so one connection gets an entry for each model it
            // matches.
            if (found) {
                AddEntry(name + Separator + connection, number);
            }
        }
    }
}

void SDKTagConfig_1C::AddEntry(const std::string& text, LONG model) {
    // A full list is not an error: further entries are logged and dropped, and m_lCount does not
    // pass MaximumEntries.
    if (m_lCount >= MaximumEntries) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "Config_1: no room for \"%s\"", text.c_str());
        return;
    }
    m_Entries[m_lCount++] =
        SDKAsciiChoiceItemC(text.substr(0, MaximumTextLength).c_str(), model, 0);
}

// The selection is split at its last " on " that has text after it.
void SDKTagConfig_1C::SetAscii(const char* text) {
    // The tag takes the text before it is examined, so a text that cannot be split is still stored
    // as the tag's value.
    SDKTagAsciiC::SetAscii(text);
    const std::string value = text != nullptr ? text : "";
    const std::string section = SettingsSection();
    if (value == Translate(NoDevicesText)) {
        SDKWriteProfileString(section.c_str(), "Connection", "");
    }
    const size_t separatorLength = std::char_traits<char>::length(Separator);
    // Keeps the unsigned subtraction below from wrapping: the separator has 4 characters, so at
    // least 5 are needed.
    if (value.size() < separatorLength + 1) {
        return;
    }
    // The search starts at the last position that leaves a character after the separator. "A on B"
    // has 6 characters, so it starts at 1 and finds the separator there. In "A on B on " it starts
    // at 5, passes over the separator at 6 and finds the one at 1.
    const size_t found = value.rfind(Separator, value.size() - separatorLength - 1);
    if (found == std::string::npos) {
        return;
    }
    SDKWriteProfileString(section.c_str(), "Model",
                          SettingsValue(value.substr(0, found), MaximumTextLength).c_str());
    SDKWriteProfileString(
        section.c_str(), "Connection",
        SettingsValue(value.substr(found + separatorLength), MaximumConnectionLength).c_str());
}

void SDKTagConfig_1C::SetDefault() {
    const std::string section = SettingsSection();
    char model[ModelTextSize] = {};
    char connection[ConnectionTextSize] = {};
    SDKReadProfileString(section.c_str(), "Model", "", model, sizeof model);
    SDKReadProfileString(section.c_str(), "Connection", "", connection, sizeof connection);
    // With model "A" and no connection the text is "A on ", which has nothing after the separator,
    // so SetAscii stores it in the tag but writes neither Model nor Connection.
    SetAscii((std::string(model) + Separator + connection).c_str());
}

const char* SDKTagConfig_1C::GetChoiceText(LONG entry, LONG) {
    // May start the device walk if the list has not been built yet.
    SDKChoicePtrC choice = GetChoice();
    const char* text = choice->GetAscii(entry);
    // The choice is held only by a local pointer, so its text is handed out through KeepText and
    // not directly.
    return KeepText(TextKind::Choice, text != nullptr ? text : "");
}
