// Fuzz target: a stored user preference of any content, read into the maker's driver. The
// input is one value a line, "name=s:text" (REG_SZ), "name=d:number" (REG_DWORD) or
// "name=b:bytes" (REG_BINARY), written under the preference's key; the driver (started once on
// the machine of the target, model "Test Scanner" without a scanner) reads the key back. Every
// tag whose value changed must have been stored under its name, whole: each element it holds is
// the number its stored text gives at that place, and its length lies within 1 .. 256; every
// other tag keeps its value. A full load (with the behaviours it runs) follows, which may only
// end in an ISIS code. Page sizes are left out: a stored page size is applied by its own
// behaviour, which rewrites the area tags beside it.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DriverErrorTexts.h"
#include "FuzzMachine.h"
#include "SettingsFile.h"
#include "StartedMakerDriver.h"
#include "capabilities/SDKCapabilityTable.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/ModuleBaseName.h"

namespace {

constexpr const char* kName = "Fuzzed";

using tovex::fuzz::FuzzMakerDriver;

FuzzMakerDriver& Driver() {
    static const SDKCapabilityPair table[] = {
        {-1, 150}, {11100, 0xDCBD}, {1000, 1},   {1100, 1}, {1105, 0x80}, {1200, 1}, {1205, 0x80},
        {5000, 0}, {5001, 50},      {5002, 600}, {5003, 1}, {5004, 300},  {0, 0}};
    return tovex::fuzz::StartedMakerDriver(table);
}

struct Stored {
    std::string name;  // as the input spells it
    DWORD type = 0;
    std::string data;
};

std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The values the input names, by name as the registry compares them (the last one wins).
std::map<std::string, Stored> ParseInput(std::string_view input) {
    std::map<std::string, Stored> values;
    while (!input.empty()) {
        const size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals + 2 >= line.size() ||
            line[equals + 2] != ':' || equals == 0 || equals > 255) {
            continue;
        }
        const std::string name(line.substr(0, equals));
        if (name.find('\0') != std::string::npos || Lower(name).starts_with("pagesize")) {
            continue;
        }
        Stored value;
        value.name = name;
        const std::string_view data = line.substr(equals + 3);
        switch (line[equals + 1]) {
            case 's':
                value.type = REG_SZ;
                value.data = std::string(data) + '\0';
                break;
            case 'd': {
                value.type = REG_DWORD;
                const DWORD number =
                    static_cast<DWORD>(std::strtoul(std::string(data).c_str(), nullptr, 10));
                value.data.assign(reinterpret_cast<const char*>(&number), sizeof number);
                break;
            }
            case 'b':
                value.type = REG_BINARY;
                value.data = std::string(data);
                break;
            default:
                continue;
        }
        values[Lower(name)] = value;
    }
    return values;
}

// One tag's raw value for the current window, as a text.
std::string RawValue(SDKTagBaseC& tag) {
    std::string text;
    if (auto* ascii = dynamic_cast<SDKTagAsciiC*>(&tag)) {
        return ascii->SDKTagAsciiC::GetAscii();
    }
    if (auto* longs = dynamic_cast<SDKTagLongC*>(&tag)) {
        for (LONG element = 0; element < longs->GetLength(); ++element) {
            text += std::to_string(longs->SDKTagLongC::GetLong(element)) + ' ';
        }
    } else if (auto* rationals = dynamic_cast<SDKTagRatC*>(&tag)) {
        for (LONG element = 0; element < rationals->GetLength(); ++element) {
            const SDKRatC value = rationals->SDKTagRatC::GetRational(element);
            text +=
                std::to_string(value.Numerator()) + '/' + std::to_string(value.Denominator()) + ' ';
        }
    }
    return text;
}

// The value name of a tag for a window, and every window's raw value.
std::string ValueName(SDKTagBaseC& tag, LONG window) {
    std::string name = tag.GetName();
    if (tag.IsPerWindow()) {
        name += '(' + std::to_string(window) + ')';
    }
    return name;
}

using Snapshot = std::map<std::string, std::string>;

Snapshot Take(FuzzMakerDriver& driver) {
    Snapshot snapshot;
    for (const auto& entry : driver.TagList()) {
        SDKTagBaseC& tag = *entry.tag;
        if (!tag.IsSaveable() || tag.GetName() == nullptr) {
            continue;
        }
        for (LONG window : {-1, 0, 1}) {
            if (!tag.IsPerWindow() && window != 0) {
                continue;
            }
            driver.Window.SDKTagLongC::SetLong(0, window);
            snapshot[ValueName(tag, window)] = RawValue(tag);
        }
    }
    driver.Window.SDKTagLongC::SetLong(0, 0);
    return snapshot;
}

// Whether `value` (the raw text of a LONG tag) is what the stored text gives, element by
// element, with a count of 1 .. 256.
bool StoredWhole(const std::string& value, const Stored* stored) {
    if (stored == nullptr || stored->type != REG_SZ) {
        return false;
    }
    std::vector<long long> elements;
    for (size_t at = 0; at < value.size();) {
        const size_t blank = value.find(' ', at);
        elements.push_back(std::strtoll(value.substr(at, blank - at).c_str(), nullptr, 10));
        at = blank + 1;
    }
    if (elements.empty() || elements.size() > 256) {
        return false;
    }
    const std::string text(stored->data.c_str());
    size_t at = 0;
    for (size_t index = 0; index < elements.size() && at <= text.size(); ++index) {
        const size_t blank = text.find(' ', at);
        const std::string piece = text.substr(at, blank == std::string::npos ? blank : blank - at);
        if (std::strtoll(piece.c_str(), nullptr, 10) != elements[index]) {
            return false;
        }
        if (blank == std::string::npos) {
            return true;
        }
        at = blank + 1;
    }
    return true;
}

}  // namespace

// The driver is started before the first input, so that what it keeps for its life is not
// taken for a leak of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Driver();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzMakerDriver& driver = Driver();
    const std::string key = std::string(driver.UserPreference.GetRegistryKeyPath()) + "\\" + kName;
    RegDeleteTreeA(HKEY_CURRENT_USER, key.c_str());
    const std::map<std::string, Stored> values =
        ParseInput(std::string_view(reinterpret_cast<const char*>(data), size));
    HKEY written = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &written, nullptr) != ERROR_SUCCESS) {
        std::abort();
    }
    for (const auto& [name, value] : values) {
        RegSetValueExA(written, value.name.c_str(), 0, value.type,
                       reinterpret_cast<const BYTE*>(value.data.data()),
                       static_cast<DWORD>(value.data.size()));
    }
    RegCloseKey(written);

    const Snapshot before = Take(driver);
    if (driver.UserPreference.ReadTags(HKEY_CURRENT_USER, key.c_str(), true, false, nullptr, 0) !=
        0) {
        std::abort();
    }
    const Snapshot after = Take(driver);
    for (const auto& [name, value] : after) {
        const auto old = before.find(name);
        if (old == before.end() || old->second == value) {
            continue;
        }
        const auto stored = values.find(Lower(name));
        if (stored == values.end()) {
            std::fprintf(stderr, "%s changed without a stored value\n", name.c_str());
            std::abort();
        }
        SDKTagBaseC* tag = driver.FindTagByName(name.substr(0, name.find('(')).c_str());
        if (tag != nullptr && tag->GetType() == SDKTagTypeLong &&
            !StoredWhole(value, &stored->second)) {
            std::fprintf(stderr, "%s = %s is not what was stored\n", name.c_str(), value.c_str());
            std::abort();
        }
    }
    try {
        driver.UserPreference.Load(kName);
    } catch (LONG) {
    }
    return 0;
}
