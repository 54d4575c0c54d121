// The Tovex's shading data: the blocks read per resolution and kind with READ of data type
// 0x90/0x91, kept in the stamped shading data file, and taken from it while the scanner's stamp
// stays the same; the first-load check, the resolution list and the calibration program's
// command line.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "base/TextCopy.h"
#include "commands/ImageShadingReads.h"
#include "files/MakerFolder.h"
#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"
#include "model/ShadingEntries.h"
#include "runtime/IsisRuntime.h"
#include "runtime/ModuleBaseName.h"

namespace {

struct VobShadingKind {
    BYTE dataTypeCode;
    BYTE dataType;  // the qualifier, also the file key
};

// Indexes 2-4 and 5-7 read the same data and share their file keys.
constexpr VobShadingKind VobShadingKinds[] = {
    {0x90, 0}, {0x91, 7}, {0x91, 12}, {0x91, 10}, {0x91, 9}, {0x91, 12}, {0x91, 10}, {0x91, 9},
};

constexpr ShadingResolution VobShadingResolutions[] = {
    {600, 1}, {400, 1}, {300, 1}, {240, 1}, {200, 1}, {150, 1}, {100, 1}, {0, 0},
};

// The largest READ length the command's 24-bit field carries.
constexpr DWORD MaxShadingReadLength = 0xFFFFFF;
// Where the stamp lies in the service data (the first four bytes of the vendor area).
constexpr size_t ShadingStampOffset = 64;

// Set by the first shading load of the process.
std::atomic<bool> g_bShadingLoaded{false};

unsigned LogAddress(const void* address) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(address));
}

// A block for one shading read: its bytes as read and its allocation, which is at least the
// driver's shading array (GetLineByteCount 16-bit entries, which the driver's record copies)
// and zero-filled beyond what is read or stored.
struct ShadingBlock {
    std::unique_ptr<BYTE[]> bytes;
    DWORD readLength = 0;
};

bool IsShadingIndex(BYTE index) {
    return index < std::size(VobShadingKinds);
}

ShadingBlock NewShadingBlock(SDK_VobC& driver, LONG resolution) {
    // One 16-bit value per pixel of the widest window at the block's resolution.
    const LONG pixels = driver.GetMaxWidthPixelsAt(resolution);
    const std::optional<DWORD> read = tovex::base::TryMultiply<DWORD>(pixels, 2);
    if (pixels <= 0 || !read || *read > MaxShadingReadLength)
        throw PIX_ERR_SOFTWARE;
    const std::optional<size_t> array =
        tovex::base::TryMultiply<size_t>(driver.GetLineByteCount(resolution, 0, 0, 0), 2);
    if (!array)
        throw PIX_ERR_NOMEM;
    ShadingBlock block;
    block.readLength = *read;
    block.bytes.reset(new (std::nothrow) BYTE[std::max<size_t>(*read, *array)]());
    if (!block.bytes)
        throw PIX_ERR_NOMEM;
    return block;
}

}  // namespace

BYTE* SDK_VobC::ShadingRead(ShadingRequest request) {
    ShadingBlock block;
    try {
        if (!IsShadingIndex(request.kind))
            throw PIX_ERR_SOFTWARE;
        const VobShadingKind kind = VobShadingKinds[request.kind];
        const LONG dpi = request.resolution.ToLong();
        block = NewShadingBlock(*this, dpi);
        if (IsSimulated()) {
            std::memset(block.bytes.get(), kind.dataType == 0 ? 0x00 : 0xFF, block.readLength);
        } else {
            ShadingRead::ReadCDB cdb;
            cdb.DataTypeCode().SetByte(kind.dataTypeCode);
            cdb.DataType().SetBits(kind.dataType);
            cdb.Resolution().SetByte(static_cast<DWORD>(dpi / 10) & 0xFF);
            cdb.TransferLength().SetTriple(block.readLength);
            ExecuteRead(&cdb, block.bytes.get(), static_cast<LONG>(block.readLength));
        }
        SplitShadingLine(block.bytes.get(), static_cast<LONG>(block.readLength));
        char fileName[MAX_PATH] = {};
        VobShadingFile file;
        if (GetShadingFileName(fileName, sizeof fileName) == nullptr ||
            file.Open(fileName) == nullptr)
            throw PIX_ERR_OPEN;
        const DWORD stamp = m_Vob.m_dwShadingStamp.load();
        if (!file.WriteStamp(stamp) ||
            !file.ReplaceEntry(block.bytes.get(), kind.dataType, request.resolution.Numerator(),
                               request.resolution.Denominator(), block.readLength))
            DriverLogPrintf("ShadingRead: the shading file %s was not written", fileName);
        WriteDriverLog("ShadingRead");
        return block.bytes.release();
    } catch (LONG code) {
        if (block.bytes) {
            DriverLogPrintf("VobNative(2320) : delete pbShadingData 0x%08x",
                            LogAddress(block.bytes.get()));
        }
        DriverLogPrintf("ShadingRead(%d, %d/%d) failed (%d)", static_cast<int>(request.kind),
                        static_cast<int>(request.resolution.Numerator()),
                        static_cast<int>(request.resolution.Denominator()), static_cast<int>(code));
        return nullptr;
    }
}

BYTE* SDK_VobC::ShadingReadKind(BYTE kind, LONG numerator, LONG denominator) {
    const SDKRatC resolution(numerator, denominator);
    try {
        if (!IsShadingIndex(kind))
            throw PIX_ERR_SOFTWARE;
        ShadingBlock block = NewShadingBlock(*this, resolution.ToLong());
        {
            char fileName[MAX_PATH] = {};
            VobShadingFile file;
            // A missing file is a stamp of 0 and no record.
            if (GetShadingFileName(fileName, sizeof fileName) != nullptr)
                file.OpenForReading(fileName);
            m_Vob.m_dwShadingStamp.store(file.GetStamp());
            if (file.ReadEntryIfFits(block.bytes.get(), VobShadingKinds[kind].dataType, numerator,
                                     denominator, block.readLength) != nullptr) {
                WriteDriverLog("ShadingRead");
                return block.bytes.release();
            }
        }
        DriverLogPrintf("VobNative(2367) : delete pbShadingData 0x%08x",
                        LogAddress(block.bytes.get()));
    } catch (LONG code) {
        DriverLogPrintf("ShadingReadKind(%d, %d/%d) failed (%d)", static_cast<int>(kind),
                        static_cast<int>(numerator), static_cast<int>(denominator),
                        static_cast<int>(code));
        return nullptr;
    }
    return ShadingRead(ShadingRequest{kind, resolution});
}

LONG SDK_VobC::HasShadingChanged() {
    // A failed read keeps the copy as it was.
    GetServiceData(nullptr);
    const auto& data = m_Commands.m_ServiceData;
    const DWORD stamp = static_cast<DWORD>(data[ShadingStampOffset]) << 24 |
                        static_cast<DWORD>(data[ShadingStampOffset + 1]) << 16 |
                        static_cast<DWORD>(data[ShadingStampOffset + 2]) << 8 |
                        static_cast<DWORD>(data[ShadingStampOffset + 3]);
    return m_Vob.m_dwShadingStamp.exchange(stamp) != stamp ? 1 : 0;
}

LONG SDK_VobC::IsFirstShadingRead() {
    return g_bShadingLoaded.exchange(true) ? 0 : 1;
}

void SDK_VobC::ResetShadingLoad() {
    g_bShadingLoaded.store(false);
}

const ShadingResolution* SDK_VobC::GetShadingReadList() {
    return VobShadingResolutions;
}

char* SDK_VobC::GetShadingProgram(char* program, size_t programSize, char* arguments,
                                  size_t argumentsSize) {
    char folder[MAX_PATH] = {};
    // Without a folder the program has none.
    if (GetMakerFolder(folder, sizeof folder, kMakerFolderKind, 0) != 0)
        folder[0] = '\0';
    char baseName[MAX_PATH + 1] = {};
    SDKGetModuleBaseName(baseName, sizeof baseName);
    char path[2 * MAX_PATH + 32] = {};
    std::snprintf(path, sizeof path, "%s%s\\shading.exe", folder, baseName);
    char line[96] = {};
    std::snprintf(line, sizeof line, "-card %d -target %d -lang %d -ignore_multiple",
                  static_cast<int>(GetHostAdapter()), static_cast<int>(GetID()),
                  static_cast<int>(IsisRuntime::CurrentLanguage()));
    tovex::base::CopyText(program, programSize, path);
    tovex::base::CopyText(arguments, argumentsSize, line);
    return program;
}
