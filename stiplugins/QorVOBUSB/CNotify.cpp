// The event-notification library binding.
#include "CNotify.h"

namespace {

// Loads a notification library by path and forwards start, poll and terminate to its three entry
// points. A non-null library_ means that all three pointers are set, so the other methods test
// only that handle.
template <typename Entry>
Entry LibraryEntry(HMODULE module, const char* name) {
    return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

}  // namespace

bool CNotify::Bind(const char* path) {
    Stop();
    if (path == nullptr || path[0] == '\0')
        return false;
    library_ = LoadLibraryA(path);
    if (library_ == nullptr)
        return false;
    initializeEx_ = LibraryEntry<InitializeExFunction>(library_, "InitializeEx");
    getNotification_ = LibraryEntry<GetNotificationFunction>(library_, "GetNotification");
    terminate_ = LibraryEntry<TerminateFunction>(library_, "Terminate");
    if (initializeEx_ == nullptr || getNotification_ == nullptr || terminate_ == nullptr) {
        // Unloads directly because Stop would call terminate_, which may be the missing entry.
        FreeLibrary(library_);
        library_ = nullptr;
        return false;
    }
    return true;
}

bool CNotify::Start(HKEY parameters, const char* portName) {
    return library_ != nullptr && initializeEx_(0, parameters, portName, 0) != 0;
}

GUID CNotify::GetNotification() {
    return library_ != nullptr ? getNotification_(0) : GUID{};
}

void CNotify::Stop() {
    if (library_ == nullptr)
        return;
    terminate_(0, 0);
    FreeLibrary(library_);
    // Makes a repeated Stop, such as the destructor's, do nothing.
    library_ = nullptr;
}
