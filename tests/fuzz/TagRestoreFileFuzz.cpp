// Fuzz target: the settings-file forms of setting tags. The input is the body of a settings
// section that TagRestoreFile reads into the test driver's tags (a choice list, a rational in a
// range per window, a choice of names per window). A section may be refused (a LONG thrown, as
// the framework's calls answer errors; the combinations read before the malformed one keep what
// they took); a section that is taken saves and restores again to the same values.
//
// The same section, as "key=value" lines, is then what an application's reader answers to the
// maker's driver (started once on the target's machine, model "Test Scanner" without a
// scanner) in its settings restore, with every behaviour the restore runs. The restore may end
// only in an ISIS code; on every way out the user preferences are active again (the selection
// is kept only during the walk); a restore that completes leaves the scan limits those of the
// restored resolutions.
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "DriverErrorTexts.h"
#include "FuzzMachine.h"
#include "SettingsFile.h"
#include "StartedMakerDriver.h"
#include "TestDriverTags.h"
#include "capabilities/SDKCapabilityTable.h"
#include "driverbase/SDKDriverBaseC.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/ModuleBaseName.h"

namespace {

class FuzzDriver : public SDKDriverBaseC {
public:
    FuzzDriver() : tags(this) {
        tags.RegisterWith(*this);
        m_TagRegistry.m_pWindowTag = &tags.window;
        tags.SetUp();
    }
    const SDKCapabilityPair* GetCapabilityTable() override {
        static const SDKCapabilityPair table[] = {{-1, 150}, {0, 0}};
        return table;
    }
    LONG ReservedPureOperation(LONG_PTR, LONG_PTR) override { return 0; }
    bool HasImprinterSwitch() override { return false; }

    // Every value of every tag, for every window, as one text.
    std::string Values() {
        std::string values;
        for (LONG side : {-1, 0, 1}) {
            tags.window.SetLong(0, side);
            values += std::to_string(tags.scanType.GetLong(0)) + ' ';
            const SDKRatC resolution = tags.resolution.GetRational(0);
            values += std::to_string(resolution.Numerator()) + '/' +
                      std::to_string(resolution.Denominator()) + ' ';
            values += tags.pageSize.GetAscii();
            values += '|';
        }
        tags.window.SetLong(0, 0);
        return values;
    }

    TestDriverTags tags;
};

constexpr const char* kFile = "C:\\fuzz-settings.ini";

using tovex::fuzz::FuzzMakerDriver;

// The maker's driver that the restores run through.
FuzzMakerDriver& Maker() {
    static const SDKCapabilityPair table[] = {
        {-1, 150},    {11100, 0xDCBD}, {1000, 1},     {1100, 1},   {1105, 0x80},  {1200, 1},
        {1205, 0x80}, {3101, 64},      {3103, 10205}, {3105, 64},  {3107, 16800}, {5000, 0},
        {5001, 50},   {5002, 600},     {5003, 1},     {5004, 300}, {8000, 2},     {0, 0}};
    return tovex::fuzz::StartedMakerDriver(table);
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return lower;
}

// The application's settings: the section's "key=value" lines, by key as a profile compares
// them (the first one wins, as a profile reads it).
std::map<std::string, std::string>& ApplicationValues() {
    static std::map<std::string, std::string> values;
    return values;
}

void ParseSection(std::string_view body) {
    std::map<std::string, std::string>& values = ApplicationValues();
    values.clear();
    while (!body.empty()) {
        const size_t end = body.find('\n');
        std::string_view line = body.substr(0, end);
        body.remove_prefix(end == std::string_view::npos ? body.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) {
            continue;
        }
        values.emplace(Lower(line.substr(0, equals)), std::string(line.substr(equals + 1)));
    }
}

DWORD WINAPI ReadApplicationValue(LPCSTR, LPCSTR key, LPCSTR defaultText, LPSTR buffer, DWORD size,
                                  LPCSTR) {
    if (buffer == nullptr || size == 0) {
        return 0;
    }
    const std::map<std::string, std::string>& values = ApplicationValues();
    const auto found = key != nullptr ? values.find(Lower(key)) : values.end();
    const std::string value =
        found != values.end() ? found->second : (defaultText != nullptr ? defaultText : "");
    const size_t count = std::min<size_t>(std::strlen(value.c_str()), size - 1);
    std::memcpy(buffer, value.data(), count);
    buffer[count] = '\0';
    return static_cast<DWORD>(count);
}

struct ScanLimits {
    SDKRatC minWidth, maxWidth, minLength, maxLength;
    bool operator==(const ScanLimits&) const = default;
};

ScanLimits LimitsOf(const FuzzMakerDriver& driver) {
    const SDKCapabilitiesC& caps = driver.Capabilities();
    return {caps.m_MinWidth, caps.m_MaxWidth, caps.m_MinLength, caps.m_MaxLength};
}

void RestoreIntoMaker(std::string_view body) {
    ParseSection(body);
    FuzzMakerDriver& driver = Maker();
    bool completed = true;
    try {
        driver.TagRestoreFileEx(reinterpret_cast<LONG_PTR>(&ReadApplicationValue), 0);
    } catch (LONG) {
        completed = false;
    }
    if (!driver.UserPreference.IsActive()) {
        std::fprintf(stderr, "the user preferences stay inactive after the restore\n");
        std::abort();
    }
    if (!completed) {
        return;
    }
    const ScanLimits restored = LimitsOf(driver);
    try {
        driver.XResolution.UpdateScanLimits();
        driver.YResolution.UpdateScanLimits();
    } catch (LONG) {
        return;
    }
    if (!(LimitsOf(driver) == restored)) {
        std::fprintf(stderr, "the scan limits do not follow the restored resolutions\n");
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(tovex::fuzz::Machine().Root() / "drive_c" / "fuzz-settings.ini",
                           std::ios::binary | std::ios::trunc);
        file << "[Fuzz]\r\n";
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    RestoreIntoMaker(std::string_view(reinterpret_cast<const char*>(data), size));
    FuzzDriver driver;
    try {
        driver.TagRestoreFile("Fuzz", kFile);
    } catch (LONG) {
        return 0;
    }
    const std::string restored = driver.Values();
    try {
        driver.TagSaveFile("Saved", kFile);
        FuzzDriver again;
        again.TagRestoreFile("Saved", kFile);
        if (again.Values() != restored) {
            std::fprintf(stderr, "restored: %s\nagain:    %s\n", restored.c_str(),
                         again.Values().c_str());
            std::abort();
        }
    } catch (LONG) {
        std::abort();  // what was taken must save and restore
    }
    return 0;
}
