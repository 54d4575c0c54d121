// Fuzz target: the shading data file reader searching a fuzzed file. The first byte picks the
// record id looked for; the rest is the file. A search answers only records that lie wholly
// inside the file, and a record is read only into a buffer that holds it. Then the model's
// stamped file edits it: a record replaced reads back as written, and its key is held once.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "FuzzMachine.h"
#include "imaging/shading/CShadingDataFile.h"
#include "model/ShadingEntries.h"

namespace {

constexpr const char* kFile = "C:\\fuzz-shading.dat";
constexpr DWORD kCapacity = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const auto path = tovex::fuzz::Machine().Root() / "drive_c" / "fuzz-shading.dat";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    CShadingDataFile file;
    file.SetOpenExisting().SetReadAccess();
    file.Open(kFile);
    ShadingRecordHeader wanted{data[0], 600, 1, 0};
    if (file.FindEntry(wanted)) {
        if (static_cast<std::uint64_t>(wanted.dataSize) + 4 + 13 > size - 1)
            std::abort();
        auto buffer = std::make_unique<BYTE[]>(kCapacity);
        BYTE* read = file.ReadEntry(buffer.get(), kCapacity);
        if (read != nullptr && wanted.dataSize > kCapacity)
            std::abort();
    }
    while (file.Next()) {
    }
    file.Close();

    VobShadingFile stamped;
    stamped.Open(kFile);
    const BYTE id = data[0];
    {
        ShadingRecordHeader found{id, 600, 1, 0};
        auto buffer = std::make_unique<BYTE[]>(kCapacity);
        const bool fits = stamped.FindEntry(found) && found.dataSize <= kCapacity;
        if ((stamped.ReadEntryIfFits(buffer.get(), id, 600, 1, kCapacity) != nullptr) != fits)
            std::abort();
    }
    BYTE written[24];
    for (size_t i = 0; i < sizeof written; ++i)
        written[i] = static_cast<BYTE>(id + i);
    if (!stamped.ReplaceEntry(written, id, 600, 1, sizeof written))
        return 0;
    BYTE back[kCapacity] = {};
    if (stamped.ReadEntryIfFits(back, id, 600, 1, kCapacity) != back ||
        std::memcmp(back, written, sizeof written) != 0)
        std::abort();
    if (stamped.WholeRecordsEnd() != stamped.GetSize())
        std::abort();
    if (!stamped.RemoveEntry(id, 600, 1) || stamped.RemoveEntry(id, 600, 1))
        std::abort();
    return 0;
}
