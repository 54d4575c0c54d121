// The library's state from load to unload, and its own file version.
#include "library/LLDLibrary.h"

#include <cstdio>
#include <optional>

#include "windows.h"
#include "tovex/FileVersion.h"

namespace tovex::lld {
namespace {

// Any object of this module tells the module apart from the program and other libraries.
const char kModuleAnchor = 0;

}  // namespace

LLDLibrary::LLDLibrary() {
    ReadOwnVersion();
}

LLDLibrary::~LLDLibrary() {
    engine_.reset();
}

CLLDScanner& LLDLibrary::EngineCreated() {
    if (!engine_)
        engine_ = std::make_unique<CLLDScanner>(port_);
    return *engine_;
}

// Status() looks in the same place, the engine first and status_ otherwise, so the next
// GetScannerStatus finds this failure.
int LLDLibrary::Fail(std::uint8_t status) {
    if (engine_)
        return engine_->Fail(status);
    status_ = status;
    return 0;
}

int LLDLibrary::VersionNumber() const {
    return version_[0] * 1000 + version_[1] * 100 + version_[2] * 10 + version_[3];
}

void LLDLibrary::ReadOwnVersion() {
    HMODULE module = nullptr;
    // The unchanged reference count means no FreeLibrary is owed and the library can still unload.
    if (!GetModuleHandleExA(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            &kModuleAnchor, &module))
        return;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
    // A result of MAX_PATH means the path was cut short; the version then stays 0.0.0.0.
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::optional<VS_FIXEDFILEINFO> info = tovex::base::ReadFixedFileVersion(path);
    if (!info)
        return;
    // Each DWORD holds two parts, high word first: 0x00010002 gives 1 and 2.
    version_ = {HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS)};
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", version_[0], version_[1], version_[2],
                  version_[3]);
    versionText_ = text;
}

}  // namespace tovex::lld
