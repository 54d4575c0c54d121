// Fuzz target: a low-level driver profile of any content (sections, Include lists, continued
// lines, number lists), parsed and then applied the way the engine applies it: [Init], every
// source, every section, and a few scan modes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LLDProfile.h"
#include "LLDProfileParser.h"

using tovex::lld::LLDProfile;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<tovex::lld::ProfileSection> sections = tovex::lld::ParseProfile(text);

    LLDProfile profile;
    profile.LoadText(text);
    profile.ApplyInit(LLDProfile::MotorKeys::Flatbed);
    profile.ApplyInit(LLDProfile::MotorKeys::Feeder);
    for (int source : {1, 2, 4, 8, 12, 16, 32, 64})
        profile.SelectSource(source);
    for (const auto& section : sections)
        profile.ApplySection(section.name);
    for (int table = 1; table <= 5; ++table)
        profile.MotorTable(table);
    for (int bits : {1, 8, 24, 48})
        for (int resolution : {75, 300, 1200})
            profile.ApplyScanMode(2, bits, resolution);
    profile.OpticalResolution();
    profile.ClearRegisterLists();
    return 0;
}
