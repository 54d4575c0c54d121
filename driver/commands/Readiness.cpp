// Readiness and identification: TEST UNIT READY (with the configured pause), the standard
// INQUIRY asked once per process, its vendor, product and revision texts, the command
// time-out, and the version texts of files.
#include "commands/Readiness.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>

#include "commands/SystemLibrary.h"
#include "tovex/FileVersion.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"

namespace {

// The INQUIRY data of the process: written once by the first INQUIRY that succeeds, under its
// lock, and never changed after that; readers read it once it is valid.
struct InquiryCache {
    std::mutex lock;
    BYTE buffer[Readiness::InquiryBufferSize] = {};
    bool valid = false;
};

InquiryCache& ProcessInquiry() {
    static InquiryCache cache;
    return cache;
}

constexpr DWORD TimeoutEscape = 0x8000;

void CopyText(char* target, const BYTE* source, size_t count) {
    std::memcpy(target, source, count);
    target[count] = '\0';
    StripTrailingBlanks(target);
}

}  // namespace

void Readiness::ForgetInquiryCache() {
    InquiryCache& cache = ProcessInquiry();
    std::lock_guard<std::mutex> hold(cache.lock);
    std::memset(cache.buffer, 0, sizeof cache.buffer);
    cache.valid = false;
}

char* StripTrailingBlanks(char* text) {
    if (text == nullptr)
        return text;
    // The user's code page here is single-byte: each byte is a character.
    size_t length = std::strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        text[--length] = '\0';
    return text;
}

LONG SDK_DRIVERC::CheckUnitReady() {
    return 0;
}

LONG SDK_DRIVERC::PanelValueChanged(LONG, LONG) {
    return 0;
}

LONG SDK_DRIVERC::TestUnitReady() {
    try {
        TestUnitReadyCDB cdb;
        WriteDriverLog("SCSI TestUnitReady Start");
        ExecuteCmd(&cdb);
        WriteDriverLog("SCSI TestUnitReady End");
        return 0;
    } catch (LONG code) {
        return code;
    }
}

LONG SDK_DRIVERC::TestUnitReadyWithWait(LONG waitBefore, LONG waitAfter) {
    if (waitBefore < 0)
        waitBefore = 0;
    if (waitAfter < 0)
        waitAfter =
            static_cast<LONG>(SetupProfile().GetSetupProfileInt("Options", "TestUnitReadyTime", 0));
    if (waitBefore > 0)
        Sleep(static_cast<DWORD>(waitBefore));
    const LONG result = TestUnitReady();
    if (waitAfter > 0)
        Sleep(static_cast<DWORD>(waitAfter));
    return result;
}

const BYTE* SDK_DRIVERC::StandardInquiry() {
    InquiryCache& cache = ProcessInquiry();
    {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (cache.valid)
            return cache.buffer;
    }
    // The command runs outside the cache's lock (it takes the command lock); its answer goes
    // into the cache under it.
    Readiness::InquiryCDB cdb;
    BYTE answer[Readiness::InquiryBufferSize] = {};
    try {
        ExecuteRead(&cdb, answer, cdb.AllocationLength().GetByte());
    } catch (LONG) {
        std::lock_guard<std::mutex> hold(cache.lock);
        if (!cache.valid)
            std::memset(cache.buffer, 0, sizeof cache.buffer);
        throw;
    }
    std::lock_guard<std::mutex> hold(cache.lock);
    if (!cache.valid) {
        std::memcpy(cache.buffer, answer, sizeof answer);
        cache.valid = true;
    }
    return cache.buffer;
}

void SDK_DRIVERC::GetInquiryStrings(char* vendor, char* product, char* revision) {
    if (!IsStarted())
        return;
    const BYTE* data = StandardInquiry();
    if (IsSimulated()) {
        if (vendor != nullptr)
            std::strcpy(vendor, "VARKON");
        if (product != nullptr) {
            std::string name = GetModuleBaseNameText();
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            // The caller's room is 17 characters.
            std::snprintf(product, 17, "%s", name.c_str());
        }
        if (revision != nullptr)
            std::strcpy(revision, "Simulation Mode");
        return;
    }
    if (vendor != nullptr)
        CopyText(vendor, data + 8, 8);
    if (product != nullptr)
        CopyText(product, data + 16, 16);
    if (revision != nullptr)
        CopyText(revision, data + 32, 4);
}

LONG SDK_DRIVERC::SetTimeout(LONG milliseconds) {
    return SetScsiTimeout(milliseconds);
}

LONG SDK_DRIVERC::SetScsiTimeout(LONG milliseconds) {
    if (!IsAspiPath() && !IsSimulated() && GetIoObject() != nullptr) {
        LONG value = milliseconds;
        CustomEscape(&value, sizeof value, TimeoutEscape, nullptr, 0);
    }
    // This system is of the NT family: the value as it is.
    return SDKSTIPassthroughC::SetTimeout(milliseconds);
}

bool GetFileVersionText(LPCSTR path, LPCSTR name, char* output, DWORD size) {
    if (path == nullptr || name == nullptr || output == nullptr || size == 0)
        return false;
    const std::optional<std::string> value = tovex::base::ReadFileVersionText(path, name);
    if (!value)
        return false;
    std::snprintf(output, size, "%s", value->c_str());
    return true;
}

bool GetAspiFileVersion(char* output, DWORD size) {
    SystemLibrary library("wnaspi32.dll");
    if (!library)
        return false;
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(library.Handle(), path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return false;
    return GetFileVersionText(path, "FileVersion", output, size);
}
