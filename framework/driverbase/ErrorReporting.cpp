// Error texts, the error box and the out-of-memory handler.
#include "driverbase/ErrorReporting.h"

#include <cstdio>
#include <new>
#include <string>

#include "IsisDefinitions.h"
#include "runtime/IsisRuntime.h"
#include "driverbase/SDKDriverBaseC.h"
#include "runtime/SDKDriverContextGuardC.h"
#include "debuglog/SDKDebugLogC.h"

namespace {

constexpr LONG MainTextSize = 132;
constexpr LONG ExtendedTextSize = 256;
constexpr DWORD ErrorBoxTextSize = 256;

// Set while a lookup runs on this thread: the run-time module's text functions may call back.
thread_local bool lookupRunning = false;

// The destructor sets false instead of restoring an earlier value. That is enough because
// SDKGetErrorText creates this object only after finding the flag clear, so two never nest on one
// thread.
struct LookupFlag {
    LookupFlag() { lookupRunning = true; }
    ~LookupFlag() { lookupRunning = false; }
};

// The allocator passes no size, so the message reports 0. The throw is essential: operator new
// calls its handler again and again until memory is found, so a plain return here would repeat the
// message box endlessly.
void NewHandler() {
    SDKOutOfMemoryHandler(0);
    throw std::bad_alloc();
}

}  // namespace

LONG SDKGetErrorText(SDKDriverBaseC* driver, LONG code, char* buffer, DWORD size, DWORD flags) {
    if (code >= 0) {
        return 0;
    }
    // Without a driver the low word cannot be looked up, so the high word becomes a sign-extended
    // code: 0xEE6B0005 turns into 0xFFFFEE6B, which is -4501.
    if (driver == nullptr && !IsPlainIsisCode(code)) {
        code = static_cast<LONG>(0xFFFF0000u | (static_cast<DWORD>(code) >> 16));
    }
    if (IsPlainIsisCode(code)) {
        driver = nullptr;
    }
    // Computed before the re-entry check, so a nested call still returns the code although it
    // leaves the buffer untouched.
    const LONG result = IsisCodeOf(code);
    if (lookupRunning) {
        return result;
    }
    LookupFlag running;
    char mainText[MainTextSize] = {};
    char extendedText[ExtendedTextSize] = {};
    bool hasExtended = false;
    if (driver != nullptr) {
        IsisRuntime::ErrorText(driver->HandleBlock(), code, mainText, MainTextSize);
        // The low word selects the extended text; a negative result from the second look-up means
        // there is none, and the brackets are then left out.
        const WORD extended = static_cast<WORD>(static_cast<DWORD>(code) & 0xFFFFu);
        hasExtended = IsisRuntime::ErrorText(driver->HandleBlock(), IsisExtendedTextCode(extended),
                                             extendedText, ExtendedTextSize) >= 0;
    } else {
        IsisRuntime::ErrorText(nullptr, code, mainText, MainTextSize);
    }
    mainText[MainTextSize - 1] = '\0';
    extendedText[ExtendedTextSize - 1] = '\0';
    if (buffer != nullptr && size > 0) {
        if (hasExtended && (flags & 0xFFu) == 0) {
            std::snprintf(buffer, size, "%s [%s] (%d)", mainText, extendedText,
                          static_cast<int>(result));
        } else {
            std::snprintf(buffer, size, "%s (%d)", mainText, static_cast<int>(result));
        }
    }
    return result;
}

LONG SDKShowError(SDKDriverBaseC* driver, LONG code) {
    if (code >= 0) {
        return 0;
    }
    SDKDriverContextGuardC guard(driver);
    char text[ErrorBoxTextSize] = {};
    const LONG result = SDKGetErrorText(driver, code, text, sizeof text, 0);
    const std::string caption = IsisRuntime::Translate("Scanner Error");
    // With no driver the box has no owner window.
    HWND owner = driver != nullptr ? driver->DialogWindow() : nullptr;
    MessageBoxA(owner, text, caption.c_str(), MB_OK | MB_ICONINFORMATION);
    return result;
}

int SDKOutOfMemoryHandler(size_t size) {
    const std::string format = IsisRuntime::Translate("VAZID: Out of Memory (allocation size %d)");
    const std::string caption = IsisRuntime::Translate("Memory Error");
    // The size goes where the (translated) text has its number; the text is never a format.
    std::string text = format;
    // A translation that lacks "%d" is shown unchanged, without the size.
    const size_t place = text.find("%d");
    if (place != std::string::npos) {
        text.replace(place, 2, std::to_string(size));
    }
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), MB_OK | MB_ICONINFORMATION);
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "VAZID: Out of Memory (allocation size %d)",
                  static_cast<int>(size));
    return 0;
}

void SDKInstallOutOfMemoryHandler() {
    // The handler applies to the whole process and replaces any earlier one, which is not kept.
    std::set_new_handler(&NewHandler);
}
