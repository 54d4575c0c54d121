// Our stand-in of the maker's application-information library, qorchkap.dll: it reports what
// its settings file says about the calling application and keeps the notices it is given.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "base/TextCopy.h"
#include "QorChkApInterface.h"
#include "QorChkApTesting.h"
#include "tovex/export.h"

namespace {

// Reports stored values for the calling program and records the notices it sends.
// GetApplicationInformationA takes the program's file name as a section name in the settings file
// beside this library, and copies that section's numbers into the caller's structure.
// SetMultiStreamApp and SetBatchSepApp append to two lists under one lock, and the testing
// interface hands out copies of those lists.
struct NoticeState {
    std::mutex lock;
    std::vector<LONG> multiStream;
    std::vector<LONG> batchSeparation;
};

// Built on the first call, which C++ makes safe between threads, so nothing depends on
// initialisation order at load.
NoticeState& Notices() {
    static NoticeState state;
    return state;
}

// A path that does not fit returns the buffer's full size, so it yields an empty string rather
// than a cut path; so does a failure, with length 0.
std::string ModulePath(HMODULE module) {
    char path[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    return length < sizeof path ? std::string(path, length) : std::string();
}

// Keeps the trailing separator so that a file name can be appended directly; a path without one
// gives an empty string.
std::string FolderOf(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string FileNameOf(const std::string& path) {
    const auto separator = path.find_last_of("\\/");
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// The settings file beside this copy of the library.
std::string SettingsFile() {
    // Its address lies in this module, which finds the library under whatever name it was loaded.
    static const char insideThisLibrary = 0;
    HMODULE self = nullptr;
    GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        &insideThisLibrary, &self);
    return FolderOf(ModulePath(self)) + kQorChkApSettingsFile;
}

// A null key asks for the section's key names. A short buffer is enough, as only "some or none"
// matters; a section without keys counts as unknown.
bool IsKnownApplication(const std::string& file, const std::string& application) {
    char keys[16] = {};
    return GetPrivateProfileStringA(application.c_str(), nullptr, "", keys, sizeof keys,
                                    file.c_str()) > 0;
}

void FillReportedValues(const std::string& file, const std::string& application,
                        ApplicationInformation* information) {
    BYTE* bytes = reinterpret_cast<BYTE*>(information);
    for (DWORD offset = kFirstReportedOffset; offset + 4 <= sizeof(ApplicationInformation);
         offset += 4) {
        // Fits "Value", ten digits and the terminator exactly; offset 300 reads the key Value300.
        char key[16];
        std::snprintf(key, sizeof key, "Value%u", static_cast<unsigned>(offset));
        // A missing key reads as 0.
        const LONG value =
            static_cast<LONG>(GetPrivateProfileIntA(application.c_str(), key, 0, file.c_str()));
        std::memcpy(bytes + offset, &value, sizeof value);
    }
}

}  // namespace

extern "C" {

TOVEX_EXPORT LONG WINAPI GetApplicationInformationA(ApplicationInformation* information) try {
    // The caller must set dwSize before the call; any other size is refused before a byte is
    // written.
    if (information == nullptr || information->dwSize != sizeof(ApplicationInformation)) {
        return -1;
    }
    // Null names the process's executable, not this library.
    const std::string path = ModulePath(nullptr);
    tovex::base::CopyText(information->szApplication, sizeof information->szApplication, path);
    const std::string file = SettingsFile();
    const std::string application = FileNameOf(path);
    // The path is already filled in when 0 is returned.
    if (!IsKnownApplication(file, application)) {
        return 0;
    }
    FillReportedValues(file, application, information);
    return 1;
}
TOVEX_EXPORT_FAILS(-1)

TOVEX_EXPORT LONG WINAPI SetMultiStreamApp(LONG value) try {
    std::lock_guard lock(Notices().lock);
    Notices().multiStream.push_back(value);
    return 1;
}
TOVEX_EXPORT_FAILS(0)

TOVEX_EXPORT LONG WINAPI SetBatchSepApp(LONG value) try {
    std::lock_guard lock(Notices().lock);
    Notices().batchSeparation.push_back(value);
    return 1;
}
TOVEX_EXPORT_FAILS(0)

}  // extern "C"

namespace {

class NoticeTesting final : public QorChkApTesting {
public:
    std::vector<LONG> MultiStreamNotices() override {
        // The lock is held until the returned copy is made, so a notice arriving meanwhile cannot
        // disturb it.
        std::lock_guard lock(Notices().lock);
        return Notices().multiStream;
    }
    std::vector<LONG> BatchSeparationNotices() override {
        std::lock_guard lock(Notices().lock);
        return Notices().batchSeparation;
    }
};

}  // namespace

// The object is static and shared by all callers, who must not delete it.
extern "C" TOVEX_EXPORT QorChkApTesting* QorChkApTestingInterface() {
    static NoticeTesting testing;
    return &testing;
}

// Stops the build if an export's signature drifts from the type its callers use.
static_assert(
    std::is_same_v<decltype(&GetApplicationInformationA), GetApplicationInformationAEntry>);
static_assert(std::is_same_v<decltype(&SetMultiStreamApp), SetMultiStreamAppEntry>);
static_assert(std::is_same_v<decltype(&SetBatchSepApp), SetBatchSepAppEntry>);
