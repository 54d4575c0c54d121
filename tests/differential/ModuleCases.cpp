// Module cases: our own libraries as Windows sees them. Every ordinal of a library's ordinal
// table leads to the function the table names (through the PE export table on Windows, through
// the table itself on the stand-in), a name that only stands at a further ordinal is not
// exported by name, the low-level driver carries its file version, and the renderer's pictures
// are bitmap resources of its file, and the image-processing library computes the same pixels.
// They need the libraries beside the program (scripts/windows-check.sh says which it builds;
// the program brings the renderer).
#include <cstdint>
#include <vector>

#include "QorIpExports.h"
#include "tovex/modules.h"
#include "Win32Cases.h"

namespace {

FARPROC Entry(HMODULE module, const char* name) {
    return GetProcAddress(module, name);
}

std::string Ordinals(const char* library) {
    HMODULE module = LoadLibraryA(library);
    if (module == nullptr)
        return Answer("load_error", GetLastError());
    const auto* table =
        reinterpret_cast<const TovexOrdinalEntry*>(Entry(module, "TovexOrdinalTable"));
    int entries = 0;
    int found = 0;
    int aliasesByName = 0;
    std::string missing;
    for (const TovexOrdinalEntry* entry = table; entry != nullptr && entry->ordinal != 0; ++entry) {
        ++entries;
        const FARPROC byOrdinal = Entry(module, MAKEINTRESOURCEA(entry->ordinal));
        const FARPROC byName = Entry(module, entry->name);
        if (byOrdinal != nullptr && byOrdinal == byName)
            ++found;
        else
            missing += (missing.empty() ? "" : ",") + std::to_string(entry->ordinal);
        // A name at a further ordinal is exported without a name there.
        const std::string alias = std::string(entry->name) + "_" + std::to_string(entry->ordinal);
        if (Entry(module, alias.c_str()) != nullptr)
            ++aliasesByName;
    }
    FreeLibrary(module);
    return Answer("entries", entries, "found", found, "missing", missing.empty() ? "-" : missing,
                  "aliases_by_name", aliasesByName);
}

std::string RuntimeOrdinals() {
    return Ordinals("Wrex1.dll");
}

std::string LowLevelDriverOrdinals() {
    return Ordinals("KLDV3150.dll.org");
}

std::string VirtualScannerOrdinals() {
    return Ordinals("QorVSTarsin.dll");
}

// The fixed version record, read from the file without loading it.
std::string FileVersion() {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string file(path, length);
    file = file.substr(0, file.find_last_of('\\') + 1) + "KLDV3150.dll.org";
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeA(file.c_str(), &handle);
    if (size == 0)
        return Answer("size_error", GetLastError());
    std::string block(size, '\0');
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoLength = 0;
    if (!GetFileVersionInfoA(file.c_str(), 0, size, block.data()) ||
        !VerQueryValueA(block.data(), "\\", reinterpret_cast<LPVOID*>(&info), &infoLength) ||
        info == nullptr)
        return Answer("read_error", GetLastError());
    const std::string version = std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(info->dwFileVersionLS));
    const bool sameProduct = info->dwProductVersionMS == info->dwFileVersionMS &&
                             info->dwProductVersionLS == info->dwFileVersionLS;
    return Answer("handle", handle, "record", infoLength, "signature", info->dwSignature, "version",
                  version, "product_same", sameProduct ? 1 : 0, "os", info->dwFileOS, "type",
                  info->dwFileType, "flags_mask", info->dwFileFlagsMask);
}

// An FNV-1a checksum of bytes made.
std::uint32_t Checksum(const std::vector<BYTE>& bytes) {
    std::uint32_t sum = 2166136261u;
    for (const BYTE byte : bytes)
        sum = (sum ^ byte) * 16777619u;
    return sum;
}

// One of the renderer's own pictures (32511, a sheet entering a scanner), found as a bitmap
// resource of Glyphbits.dll and loaded as a bitmap of its size (a number it does not have is not
// found); GetBitmapBits reads its rows, top first in whole 16-bit words, a set bit white: the
// size without a buffer, then the bits (a count short of them gets what fits).
std::string RendererPicture() {
    HMODULE module = LoadLibraryA("Glyphbits.dll");
    if (module == nullptr)
        return Answer("load_error", GetLastError());
    const LPCSTR picture = MAKEINTRESOURCEA(32511);
    const HRSRC resource = FindResourceA(module, picture, RT_BITMAP);
    const HRSRC missing = FindResourceA(module, MAKEINTRESOURCEA(32512), RT_BITMAP);
    const DWORD missingError = GetLastError();
    const HBITMAP bitmap = LoadBitmapA(module, picture);
    BITMAP size{};
    const int sizeRead = bitmap != nullptr ? GetObjectA(bitmap, sizeof size, &size) : 0;
    const LONG bitsSize = bitmap != nullptr ? GetBitmapBits(bitmap, 0, nullptr) : 0;
    std::vector<BYTE> bits(bitsSize > 0 ? static_cast<std::size_t>(bitsSize) : 0);
    const LONG bitsRead =
        bitmap != nullptr ? GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data()) : 0;
    BYTE firstRows[6] = {};
    const LONG partRead = bitmap != nullptr ? GetBitmapBits(bitmap, 6, firstRows) : 0;
    if (bitmap != nullptr)
        DeleteObject(bitmap);
    FreeLibrary(module);
    return Answer("found", resource != nullptr ? 1 : 0, "other_found", missing != nullptr ? 1 : 0,
                  "other_error", missingError, "loaded", bitmap != nullptr ? 1 : 0, "object",
                  sizeRead, "width", size.bmWidth, "height", size.bmHeight, "planes", size.bmPlanes,
                  "bits", size.bmBitsPixel, "bits_size", bitsSize, "bits_read", bitsRead,
                  "bits_checksum", Checksum(bits), "part_read", partRead, "part_checksum",
                  Checksum(std::vector<BYTE>(firstRows, firstRows + partRead)));
}

// The virtual scanner's display pictures, bitmap resources 101-103 of QorVSTarsin.dll, loaded
// and read as device bits: each one bit a pixel, 320 x 32, and a checksum of its bits.
std::string VirtualScannerPictures() {
    HMODULE module = LoadLibraryA("QorVSTarsin.dll");
    if (module == nullptr)
        return Answer("load_error", GetLastError());
    std::string answer;
    for (const WORD number : {101, 102, 103}) {
        const HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(number));
        BITMAP size{};
        if (bitmap != nullptr)
            GetObjectA(bitmap, sizeof size, &size);
        std::vector<BYTE> bits(40 * 32);
        const LONG read = bitmap != nullptr
                              ? GetBitmapBits(bitmap, static_cast<LONG>(bits.size()), bits.data())
                              : 0;
        if (bitmap != nullptr)
            DeleteObject(bitmap);
        answer += Answer("picture", number, "loaded", bitmap != nullptr ? 1 : 0, "width",
                         size.bmWidth, "height", size.bmHeight, "bits", size.bmBitsPixel, "read",
                         read, "checksum", Checksum(bits)) +
                  " ";
    }
    FreeLibrary(module);
    answer.pop_back();  // the space after the last picture
    return answer;
}

// The image-processing library over one grey ramp: its level and diffused binarisations, its
// edge emphasis and the content it finds, each as a checksum of the bytes made.
std::string ImageLibrary() {
    HMODULE module = LoadLibraryA(qorip::kLibraryName);
    if (module == nullptr)
        return Answer("load_error", GetLastError());
    const auto bind = [&](const char* name) { return Entry(module, name); };
    const auto binalize = reinterpret_cast<qorip::BinalizeRectExProc>(
        reinterpret_cast<void (*)()>(bind(qorip::kBinalizeRectEx)));
    const auto edge = reinterpret_cast<qorip::EdgeFuncExProc>(
        reinterpret_cast<void (*)()>(bind(qorip::kEdgeFuncEx)));
    const auto detect = reinterpret_cast<qorip::DetectWidthProc>(
        reinterpret_cast<void (*)()>(bind(qorip::kDetectWidth)));
    if (binalize == nullptr || edge == nullptr || detect == nullptr) {
        FreeLibrary(module);
        return Answer("entries", 0);
    }
    const int width = 24, height = 16;
    std::vector<BYTE> grey(width * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey[y * width + x] = static_cast<BYTE>(x > 3 && x < 20 && y > 2 ? x * 11 + y * 3 : 9);
    const auto record = [](std::vector<BYTE>& bytes, int bits, int sync) {
        ImageInfoRecord image{};
        image.lSize = sizeof image;
        image.lpBuffer = bytes.data();
        image.lWidth = 24;
        image.lHeight = 16;
        image.lSync = sync;
        image.lBufferSize = static_cast<LONG>(bytes.size());
        image.lBps = bits;
        image.lSpp = 1;
        return image;
    };
    const auto checksum = Checksum;
    ImageInfoRecord source = record(grey, 8, width);
    std::vector<BYTE> levelBits(3 * height), diffusedBits(3 * height);
    ImageInfoRecord level = record(levelBits, 1, 3), diffused = record(diffusedBits, 1, 3);
    QorIpBinalizeParams threshold{sizeof threshold, kQorIpBinalizeThreshold, 128, 128, 0, 0};
    QorIpBinalizeParams diffusion{sizeof diffusion, kQorIpBinalizeDiffusion, 128, 128, 0, 0};
    const LONG levelResult = binalize(&level, &source, &threshold);
    const LONG diffusedResult = binalize(&diffused, &source, &diffusion);
    std::vector<BYTE> sharp(grey.size());
    ImageInfoRecord sharpRecord = record(sharp, 8, width);
    QorIpEdgeParams edgeParams{sizeof edgeParams, 6, 0, 0};
    const LONG edgeResult = edge(&sharpRecord, &source, &edgeParams);
    QorIpDetectWidthParams content{sizeof content, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const LPLONG found = detect(&source, &content);
    FreeLibrary(module);
    return Answer("level", levelResult, "level_bits", checksum(levelBits), "diffused",
                  diffusedResult, "diffused_bits", checksum(diffusedBits), "edge", edgeResult,
                  "edge_bytes", checksum(sharp), "content", found == &content.lX ? 1 : 0, "x",
                  content.lX, "y", content.lY, "width", content.lWidth, "height", content.lHeight);
}

}  // namespace

std::vector<Win32Case> ModuleCases() {
    return {
        {"modules.runtime_ordinals", RuntimeOrdinals},
        {"modules.low_level_driver_ordinals", LowLevelDriverOrdinals},
        {"modules.virtual_scanner_ordinals", VirtualScannerOrdinals},
        {"modules.virtual_scanner_pictures", VirtualScannerPictures},
        {"modules.file_version", FileVersion},
        {"modules.renderer_picture", RendererPicture},
        {"modules.image_library", ImageLibrary},
    };
}
