// The page filter's debug dumps: while a counter of the driver's General key is not 0, the image
// at that point of the filter is written to the user's temporary folder as "<counter>NNN.bmp"
// (".tif" for 16-bit samples), NNN the counter, which then counts on.
#include <windows.h>

#include <cstdio>

#include "files/CRegistryKey.h"
#include "image/CImageInfo.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/pageprocessing/FilterDumpFiles.h"

std::optional<FilterDumpFile> NextFilterDumpFile(CRegistryKey& key, LPCSTR counterName,
                                                 LPCSTR extension) {
    const DWORD number = key.GetDWORD(counterName, 0);
    if (number == 0) {
        return std::nullopt;
    }
    char folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) {
        return std::nullopt;
    }
    char fileName[2 * MAX_PATH] = {};
    const int written = std::snprintf(fileName, sizeof fileName, "%s%s%03u.%s", folder, counterName,
                                      static_cast<unsigned>(number), extension);
    if (written <= 0 || static_cast<std::size_t>(written) >= sizeof fileName) {
        return std::nullopt;
    }
    return FilterDumpFile{fileName, number};
}

void CountFilterDump(CRegistryKey& key, LPCSTR counterName, const FilterDumpFile& file) {
    key.SetDWORD(file.number + 1, counterName);
}

void SDK_DRIVERC::DumpFilterImage(LPCSTR counterName, const CImageInfo* image) {
    CRegistryKey* key = m_Lifecycle.m_lpregGeneral.get();
    if (image == nullptr || key == nullptr) {
        return;
    }
    const bool deep = image->Bps() == 16;
    const std::optional<FilterDumpFile> file =
        NextFilterDumpFile(*key, counterName, deep ? "tif" : "bmp");
    if (!file) {
        return;
    }
    const int saved =
        deep ? image->SaveTiff(file->path.c_str()) : image->SaveBitmap(file->path.c_str());
    DriverLogPrintf("%s : %s (%d)", counterName, file->path.c_str(), saved);
    CountFilterDump(*key, counterName, *file);
}
