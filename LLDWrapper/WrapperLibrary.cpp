// The wrapper's attach and detach.
#include "WrapperLibrary.h"

#include <new>

namespace lldwrapper {
namespace {

// Where the out-of-memory line says it comes from.
constexpr int kOutOfMemoryLine = 209;
constexpr const char* kOutOfMemorySource = ".\\LLDCtrl";

}  // namespace

WrapperLibrary& WrapperLibrary::Instance() {
    // Made in static storage and never destroyed: a process's exit runs the static destructors
    // while its other threads may still call through the wrapper (the virtual scanner's control
    // thread does until the driver that opened it ends, which may come later in the same exit),
    // and a destructor would free the real driver under those calls. The real driver goes only
    // at the wrapper's detach, once its last user has freed it; after the detach nothing here
    // holds memory or a handle.
    alignas(WrapperLibrary) static unsigned char storage[sizeof(WrapperLibrary)];
    static WrapperLibrary* const library = new (storage) WrapperLibrary;
    return *library;
}

void WrapperLibrary::StartLog() {
    if (infoLog_.LoadLibraryAndEntries() == 0) {
        const InfoLogEntries& entries = infoLog_.Entries();
        // A failed creation keeps the handle of before.
        if (HQORINFO handle = entries.QorInfoCreateInfoHandle(module_))
            infoHandle_ = handle;
        if (infoHandle_ != nullptr)
            entries.QorInfoSetThreadNameA(infoHandle_, "MAIN", 0);
    }
    log_.Start(infoHandle_ != nullptr ? &infoLog_.Entries() : nullptr, infoHandle_);
}

bool WrapperLibrary::Attach(HMODULE module) {
    module_ = module;
    StartLog();
    driver_.reset(new (std::nothrow) CLLDDll(module_));
    if (!driver_) {
        log_.Write(LogKind::Error, "out of memory %d %s", kOutOfMemoryLine, kOutOfMemorySource);
        return false;
    }
    powerOff_.Forget();
    return driver_->LoadLibraryAndEntries() == 0;
}

void WrapperLibrary::Detach() {
    driver_.reset();
    powerOff_.Forget();
    if (infoHandle_ != nullptr && infoLog_.IsLoaded())
        infoLog_.Entries().QorInfoReleaseInfoHandle(infoHandle_);
    infoHandle_ = nullptr;
    log_.Stop();
    infoLog_.Unload();
}

}  // namespace lldwrapper
