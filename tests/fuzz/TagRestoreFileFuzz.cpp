// Fuzz target: the settings-file forms of setting tags. The input is the body of a settings
// section that TagRestoreFile reads into the test driver's tags (a choice list, a rational in a
// range per window, a choice of names per window). A section may be refused (a LONG thrown, as
// the framework's calls answer errors; the combinations read before the malformed one keep what
// they took); a section that is taken saves and restores again to the same values.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "FuzzMachine.h"
#include "TestDriverTags.h"
#include "driverbase/SDKDriverBaseC.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(tovex::fuzz::Machine().Root() / "drive_c" / "fuzz-settings.ini",
                           std::ios::binary | std::ios::trunc);
        file << "[Fuzz]\r\n";
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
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
