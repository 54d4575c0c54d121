// File version information. A library of ours exports its fixed version record as
// TovexVersionInfo (tovex/versioninfo.h); here it is read from the library's file through the
// file's dynamic symbol table, without loading the library, and handed out in the layout of a
// Windows version block: VS_VERSIONINFO with its fixed record and no string tables.
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "base/ByteFields.h"
#include "process/PathBridge.h"
#include "system/CallFailure.h"
#include "libloaderapi.h"
#include "winerror.h"
#include "winver.h"
#include "system/ExportBoundary.h"

using namespace tovex::platform;
namespace base = tovex::base;

namespace {

constexpr const char* kVersionSymbol = "TovexVersionInfo";
constexpr DWORD kFixedInfoBytes = 52;
// wLength, wValueLength, wType, u"VS_VERSION_INFO" with its NUL, padding to 4 bytes.
constexpr DWORD kFixedInfoOffset = 40;
constexpr DWORD kBlockBytes = kFixedInfoOffset + kFixedInfoBytes;
constexpr char16_t kBlockKey[] = u"VS_VERSION_INFO";
// Symbol and string tables of a sane library stay well below this.
constexpr std::uint64_t kMaxTableBytes = 64u << 20;

// 64-bit little-endian ELF: the offsets of the fields read here.
constexpr std::size_t kHeaderBytes = 64;
constexpr std::size_t kSectionTableOffset = 0x28;
constexpr std::size_t kSectionEntrySizeOffset = 0x3A;
constexpr std::size_t kSectionCountOffset = 0x3C;
constexpr std::size_t kSectionBytes = 64;
constexpr std::size_t kSymbolBytes = 24;
constexpr std::uint32_t kSectionDynamicSymbols = 11;  // SHT_DYNSYM
constexpr std::uint32_t kSectionNoBits = 8;           // SHT_NOBITS

struct Section {
    std::uint32_t type = 0;
    std::uint64_t address = 0;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t link = 0;
};

std::optional<std::vector<std::uint8_t>> ReadAt(std::ifstream& file, std::uint64_t offset,
                                                std::uint64_t size) {
    if (size > kMaxTableBytes)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(size);
    file.seekg(static_cast<std::streamoff>(offset));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

std::optional<std::vector<Section>> ReadSections(std::ifstream& file) {
    const auto header = ReadAt(file, 0, kHeaderBytes);
    if (!header ||
        std::memcmp(header->data(),
                    "\x7f"
                    "ELF",
                    4) != 0 ||
        (*header)[4] != 2 || (*header)[5] != 1)
        return std::nullopt;
    const std::uint64_t tableOffset = base::ReadLittle64(*header, kSectionTableOffset);
    const std::uint16_t entrySize = base::ReadLittle16(*header, kSectionEntrySizeOffset);
    const std::uint16_t count = base::ReadLittle16(*header, kSectionCountOffset);
    if (entrySize < kSectionBytes)
        return std::nullopt;
    const auto table = ReadAt(file, tableOffset, std::uint64_t{entrySize} * count);
    if (!table)
        return std::nullopt;
    std::vector<Section> sections;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * entrySize;
        sections.push_back(
            {base::ReadLittle32(*table, at + 4), base::ReadLittle64(*table, at + 0x10),
             base::ReadLittle64(*table, at + 0x18), base::ReadLittle64(*table, at + 0x20),
             base::ReadLittle32(*table, at + 0x28)});
    }
    return sections;
}

// The bytes of the exported version record in a library file.
std::optional<std::array<std::uint8_t, kFixedInfoBytes>> ReadVersionRecord(
    const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const auto sections = file ? ReadSections(file) : std::nullopt;
    if (!sections)
        return std::nullopt;
    for (const Section& symbols : *sections) {
        if (symbols.type != kSectionDynamicSymbols || symbols.link >= sections->size())
            continue;
        const Section& names = (*sections)[symbols.link];
        const auto table = ReadAt(file, symbols.offset, symbols.size);
        const auto text = ReadAt(file, names.offset, names.size);
        if (!table || !text)
            return std::nullopt;
        for (std::size_t at = 0; at + kSymbolBytes <= table->size(); at += kSymbolBytes) {
            const std::uint32_t name = base::ReadLittle32(*table, at);
            const std::size_t nameLength = std::strlen(kVersionSymbol);
            if (name + nameLength + 1 > text->size() ||
                std::memcmp(text->data() + name, kVersionSymbol, nameLength + 1) != 0)
                continue;
            const std::uint64_t value = base::ReadLittle64(*table, at + 8);
            // The record is the symbol's first 52 bytes: a compiler may pad the object (the
            // address sanitizer's red zone counts in its size).
            const std::uint64_t symbolSize = base::ReadLittle64(*table, at + 16);
            if (symbolSize < kFixedInfoBytes)
                return std::nullopt;
            const std::uint64_t size = kFixedInfoBytes;
            for (const Section& holder : *sections) {
                if (holder.type == kSectionNoBits || value < holder.address ||
                    value - holder.address + size > holder.size)
                    continue;
                const auto bytes = ReadAt(file, holder.offset + (value - holder.address), size);
                if (!bytes)
                    return std::nullopt;
                std::array<std::uint8_t, kFixedInfoBytes> record{};
                std::copy(bytes->begin(), bytes->end(), record.begin());
                return record;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The host file a name stands for: a path as given, a bare name as the module loaded under it.
std::optional<std::filesystem::path> VersionFile(LPCSTR name) {
    if (name == nullptr || *name == '\0')
        return std::nullopt;
    const std::string_view text = name;
    if (text.find_first_of("\\/:") == std::string_view::npos) {
        if (HMODULE module = GetModuleHandleA(name)) {
            char path[MAX_PATH + 1] = {};
            const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
            if (length > 0 && length < MAX_PATH)
                return MapToHostPath(std::string_view(path, length));
        }
    }
    auto path = MapToHostPath(text);
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error))
        return std::nullopt;
    return path;
}

// The whole block for a file, or the reason there is none.
std::optional<std::array<std::uint8_t, kBlockBytes>> VersionBlock(LPCSTR name, DWORD& error) {
    const auto path = VersionFile(name);
    if (!path) {
        error = ERROR_FILE_NOT_FOUND;
        return std::nullopt;
    }
    const auto record = ReadVersionRecord(*path);
    if (!record || base::ReadLittle32(*record, 0) != VS_FFI_SIGNATURE) {
        error = ERROR_RESOURCE_TYPE_NOT_FOUND;
        return std::nullopt;
    }
    std::array<std::uint8_t, kBlockBytes> block{};
    base::WriteLittle16(block, 0, kBlockBytes);
    base::WriteLittle16(block, 2, kFixedInfoBytes);
    base::WriteLittle16(block, 4, 0);  // binary value
    for (std::size_t i = 0; kBlockKey[i] != 0; ++i)
        base::WriteLittle16(block, 6 + 2 * i, kBlockKey[i]);
    std::copy(record->begin(), record->end(), block.begin() + kFixedInfoOffset);
    return block;
}

}  // namespace

DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle) try {
    if (lpdwHandle != nullptr)
        *lpdwHandle = 0;
    DWORD error = 0;
    if (!VersionBlock(lptstrFilename, error))
        return FailWith<DWORD>(error);
    return kBlockBytes;
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<DWORD>(0), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD, DWORD dwLen, LPVOID lpData) try {
    if (lpData == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    DWORD error = 0;
    const auto block = VersionBlock(lptstrFilename, error);
    if (!block)
        return FailWith(error);
    // A short buffer takes what fits; its length field still tells the whole size.
    std::memcpy(lpData, block->data(), std::min<DWORD>(dwLen, kBlockBytes));
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer, PUINT puLen) try {
    if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr || puLen == nullptr)
        return FALSE;
    const auto* bytes = static_cast<const std::uint8_t*>(pBlock);
    const std::span<const std::uint8_t> header(bytes, kFixedInfoOffset + 4);
    const bool root = std::string_view(lpSubBlock) == "\\" || std::string_view(lpSubBlock).empty();
    if (!root || base::ReadLittle16(header, 0) < kBlockBytes ||
        base::ReadLittle16(header, 2) != kFixedInfoBytes ||
        base::ReadLittle32(header, kFixedInfoOffset) != VS_FFI_SIGNATURE) {
        *puLen = 0;
        return FALSE;
    }
    *lplpBuffer = const_cast<std::uint8_t*>(bytes + kFixedInfoOffset);
    *puLen = kFixedInfoBytes;
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
