// The Tovex's shading data file name (one file per connection in the maker's folder) and the
// split of a shading line whose samples arrive as interleaved byte pairs.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/TextCopy.h"
#include "files/MakerFolder.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "runtime/ModuleBaseName.h"

char* SDK_VobC::GetShadingFileName(char* buffer, size_t size) {
    if (buffer == nullptr || size == 0)
        return nullptr;
    buffer[0] = '\0';
    // The folder ends in a backslash; one that does not fit leaves the buffer empty.
    if (GetMakerFolder(buffer, static_cast<DWORD>(size), kMakerFolderKind, 0) != 0)
        buffer[0] = '\0';
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    char fileName[32] = {};
    if (!IsAspiPath() && IsStiDeviceCreated())
        std::snprintf(fileName, sizeof fileName, "\\ShadingSTI.dat");
    else
        std::snprintf(fileName, sizeof fileName, "\\Shading%d.dat", static_cast<int>(GetID()));
    const size_t folder = std::strlen(buffer);
    const size_t base = std::strlen(baseName);
    const size_t file = std::strlen(fileName);
    // A name that does not fit is no name: cut, it would name another file.
    if (folder + base + file + 1 > size) {
        DriverLogPrintf("GetShadingFileName: the name does not fit %u characters",
                        static_cast<unsigned>(size));
        buffer[0] = '\0';
        return nullptr;
    }
    tovex::base::CopyText(buffer + folder, size - folder, baseName);
    tovex::base::CopyText(buffer + folder + base, size - folder - base, fileName);
    return buffer;
}

void SDK_VobC::SplitShadingLine(BYTE* bytes, LONG length) {
    if (bytes == nullptr || length <= 0 || length % 2 != 0)
        return;
    const size_t half = static_cast<size_t>(length) / 2;
    std::unique_ptr<BYTE[]> odd(new (std::nothrow) BYTE[half]);
    if (odd == nullptr)
        return;
    // Pair i is read before byte i is written: i <= 2i.
    for (size_t i = 0; i < half; ++i) {
        const BYTE even = bytes[2 * i];
        odd[i] = bytes[2 * i + 1];
        bytes[i] = even;
    }
    std::memcpy(bytes + half, odd.get(), half);
}
