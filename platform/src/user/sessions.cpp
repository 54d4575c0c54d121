// Session notifications (wtsapi32.h): a registration answers TRUE for a window of this process
// and is remembered until the window unregisters. No console connect or disconnect happens on
// this machine, so nothing is ever sent to the registered windows.
#include <mutex>
#include <set>

#include "errhandlingapi.h"
#include "tovex/ui_testing.h"
#include "winerror.h"
#include "winuser.h"
#include "wtsapi32.h"

namespace {

struct SessionRegistrations {
    std::mutex lock;
    std::set<HWND> windows;
};

SessionRegistrations& SessionRegistered() {
    static SessionRegistrations* registrations = new SessionRegistrations;
    return *registrations;
}

}  // namespace

BOOL WINAPI WTSRegisterSessionNotification(HWND hWnd, DWORD dwFlags) {
    if (!IsWindow(hWnd) ||
        (dwFlags != NOTIFY_FOR_THIS_SESSION && dwFlags != NOTIFY_FOR_ALL_SESSIONS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SessionRegistrations& registrations = SessionRegistered();
    std::lock_guard lock(registrations.lock);
    registrations.windows.insert(hWnd);
    return TRUE;
}

BOOL WINAPI WTSUnRegisterSessionNotification(HWND hWnd) {
    SessionRegistrations& registrations = SessionRegistered();
    std::lock_guard lock(registrations.lock);
    if (registrations.windows.erase(hWnd) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

namespace tovex::platform {

bool IsRegisteredForSessionNotifications(HWND window) {
    SessionRegistrations& registrations = SessionRegistered();
    std::lock_guard lock(registrations.lock);
    return registrations.windows.count(window) != 0;
}

}  // namespace tovex::platform
