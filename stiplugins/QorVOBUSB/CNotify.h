// The binding of the event-notification library that the device's registry names
// (DeviceData\QueryNotification): it starts with the device's parameters and port name and is
// polled for scanner events.
#pragma once

#include <windows.h>

#include "guiddef.h"

class CNotify {
public:
    using InitializeExFunction = BOOL (*)(DWORD reserved, HKEY parameters, LPCSTR portName,
                                          DWORD flags);
    using GetNotificationFunction = GUID (*)(DWORD reserved);
    using TerminateFunction = void (*)(DWORD reserved, DWORD flags);

    CNotify() = default;
    ~CNotify() { Stop(); }
    CNotify(const CNotify&) = delete;
    CNotify& operator=(const CNotify&) = delete;

    // Loads and binds the library; false when it does not load or lacks an entry.
    bool Bind(const char* path);
    // InitializeEx; false when the library did not start.
    bool Start(HKEY parameters, const char* portName);
    // The pending event, all zero when none (or nothing is bound).
    GUID GetNotification();
    // Terminate when bound, then unload.
    void Stop();
    bool IsBound() const { return library_ != nullptr; }

private:
    HMODULE library_ = nullptr;
    InitializeExFunction initializeEx_ = nullptr;
    GetNotificationFunction getNotification_ = nullptr;
    TerminateFunction terminate_ = nullptr;
};
