// The still-image thread's body and the lock request that travels to it.
#include "object/device/StiThread.h"

#include "IsisErrorCodes.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

using SharedRequest = std::shared_ptr<StiLockRequest>;

// The request a message carries; taking it makes the caller its owner.
std::unique_ptr<SharedRequest> TakeRequest(LPARAM parameter) {
    return std::unique_ptr<SharedRequest>(reinterpret_cast<SharedRequest*>(parameter));
}

void Serve(SDK_DRIVERC& driver, StiLockRequest& request) {
    request.SetResult(0);
    try {
        if (request.Lock() != 0) {
            driver.LockStillImageDevice();
        } else {
            driver.UnlockStillImageDevice();
        }
    } catch (LONG code) {
        request.SetResult(code);
    } catch (...) {
        request.SetResult(PIX_ERR_SOFTWARE);
    }
    SetEvent(request.DoneEvent());
}

// Requests still queued when the loop ends are answered as failed, so that nobody waits for
// them and their records are freed.
void DropQueuedRequests() {
    MSG message{};
    while (PeekMessageA(&message, nullptr, QOR_WM_LOCKSTI, QOR_WM_LOCKSTI, PM_REMOVE)) {
        if (auto owner = TakeRequest(message.lParam); owner && *owner) {
            (*owner)->SetResult(PIX_ERR_LOCK_FAILED);
            SetEvent((*owner)->DoneEvent());
        }
    }
}

}  // namespace

StiLockRequest::StiLockRequest(LONG lock)
    : m_lLock(lock), m_hDone(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

StiLockRequest::~StiLockRequest() {
    if (m_hDone != nullptr) {
        CloseHandle(m_hDone);
    }
}

bool PostStiLockRequest(DWORD threadId, const std::shared_ptr<StiLockRequest>& request) {
    auto owner = std::make_unique<SharedRequest>(request);
    if (!PostThreadMessageA(threadId, QOR_WM_LOCKSTI, 0, reinterpret_cast<LPARAM>(owner.get()))) {
        return false;
    }
    owner.release();
    return true;
}

DWORD WINAPI StiThread(LPVOID parameter) {
    auto& driver = *static_cast<SDK_DRIVERC*>(parameter);
    SetLogThreadName("STI ");
    WriteDriverLog("StiThread start");
    // The queue exists before anybody is told that the thread is ready.
    MSG message{};
    PeekMessageA(&message, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
    WriteDriverLog("StiThread ready");
    if (HANDLE ready = driver.TakeStiReadyEvent()) {
        SetEvent(ready);
        CloseHandle(ready);
    }
    DWORD exitCode = 0;
    for (;;) {
        const BOOL got = GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            exitCode = static_cast<DWORD>(message.wParam);
            break;
        }
        if (got == -1) {
            break;
        }
        DriverLogPrintf("StiThread process message %08x", message.message);
        if (message.message == QOR_WM_LOCKSTI) {
            if (auto owner = TakeRequest(message.lParam); owner && *owner) {
                Serve(driver, **owner);
            }
        } else if (message.message == QOR_WM_QUITSTI) {
            PostQuitMessage(static_cast<int>(message.wParam));
        }
    }
    DropQueuedRequests();
    WriteDriverLog("StiThread end");
    ClearLogThreadName();
    return exitCode;
}
