// Module cases: our own libraries as Windows sees them. Every ordinal of a library's ordinal
// table leads to the function the table names (through the PE export table on Windows, through
// the table itself on the stand-in), a name that only stands at a further ordinal is not
// exported by name, and the low-level driver carries its file version. They need the libraries
// beside the program (scripts/windows-check.sh says which it builds).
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

}  // namespace

std::vector<Win32Case> ModuleCases() {
    return {
        {"modules.runtime_ordinals", RuntimeOrdinals},
        {"modules.low_level_driver_ordinals", LowLevelDriverOrdinals},
        {"modules.file_version", FileVersion},
    };
}
