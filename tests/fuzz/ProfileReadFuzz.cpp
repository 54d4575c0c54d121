// Fuzz target: an INI profile file of any content, read through every GetPrivateProfile*
// function with large and small buffers. Counts must fit their buffers and nothing may fault.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "FuzzProfileFile.h"

using namespace tovex::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteProfileFile(std::string_view(reinterpret_cast<const char*>(data), size));

    char small[7];
    CheckCount(GetPrivateProfileSectionNamesA(small, sizeof small, kProfilePath), sizeof small,
               small);
    std::size_t reads = 0;
    for (const std::string& section : SectionNames()) {
        std::vector<char> entries(1 << 16);
        CheckCount(GetPrivateProfileSectionA(section.c_str(), entries.data(),
                                             static_cast<DWORD>(entries.size()), kProfilePath),
                   static_cast<DWORD>(entries.size()), entries.data());
        CheckCount(GetPrivateProfileSectionA(section.c_str(), small, sizeof small, kProfilePath),
                   sizeof small, small);
        for (const std::string& key : KeyNames(section)) {
            if (++reads > 256)
                return 0;
            Value(section, key);
            Value(section, key, 4);
            GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, kProfilePath);
        }
    }
    return 0;
}
