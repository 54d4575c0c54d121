// The device lock of the maker's driver. The device part counts the holders; its hooks lock the
// still-image device on the way up and unlock it when the last holder lets go. While the
// still-image thread runs, both go there as a request and the caller waits for the answer, so
// that the device is always locked and unlocked on that one thread; otherwise they go straight
// to the passthrough. The page lock is one holder the page steps take and give back.
#include "IsisErrorCodes.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "object/device/StiThread.h"

namespace {

constexpr DWORD LockAnswerTimeout = 60000;
constexpr DWORD UnlockAnswerTimeout = 10000;

// Posts the request and waits for its answer at most `timeout`: the thread's result, or
// PIX_ERR_LOCK_FAILED when it did not answer in time. An unposted request ends in the time-out.
LONG AskStiThread(DWORD threadId, const std::shared_ptr<StiLockRequest>& request, DWORD timeout) {
    PostStiLockRequest(threadId, request);
    if (WaitForSingleObject(request->DoneEvent(), timeout) != WAIT_OBJECT_0) {
        return PIX_ERR_LOCK_FAILED;
    }
    return request->Result();
}

std::shared_ptr<StiLockRequest> MakeRequest(LONG lock) {
    try {
        auto request = std::make_shared<StiLockRequest>(lock);
        return request->IsValid() ? request : nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

void SDK_DRIVERC::DoLockDevice() {
    DoLockDeviceThrow();
}

void SDK_DRIVERC::DoUnlockDevice() {
    DoUnlockDeviceThrow();
}

void SDK_DRIVERC::LockStillImageDevice() {
    SDKSTIPassthroughC::DoLockDevice();
}

void SDK_DRIVERC::UnlockStillImageDevice() {
    SDKSTIPassthroughC::DoUnlockDevice();
}

void SDK_DRIVERC::DoLockDeviceThrow() {
    WriteDriverLog("DoLockDeviceThrow");
    const DWORD threadId = m_Device.m_dwStiThreadId.load();
    if (threadId == 0) {
        if (LockCount() == 1) {
            m_Device.m_bStiDeviceLocked = false;
        }
        LockStillImageDevice();
        return;
    }
    const auto request = MakeRequest(1);
    if (request == nullptr) {
        DriverLogPrintf("DeviceLock(%d) : throw %d", __LINE__,
                        static_cast<int>(PIX_ERR_LOCK_FAILED));
        throw PIX_ERR_LOCK_FAILED;
    }
    const LONG result = AskStiThread(threadId, request, LockAnswerTimeout);
    DriverLogPrintf("DoLockDeviceThrow end %d", static_cast<int>(result));
    if (result != 0) {
        DriverLogPrintf("DeviceLock(%d) : throw %d", __LINE__, static_cast<int>(result));
        throw result;
    }
    if (LockCount() == 1) {
        m_Device.m_bStiDeviceLocked = true;
    }
}

void SDK_DRIVERC::DoUnlockDeviceThrow() {
    WriteDriverLog("DoUnlockDeviceThrow");
    const DWORD threadId = m_Device.m_dwStiThreadId.load();
    if (threadId == 0 || !m_Device.m_bStiDeviceLocked) {
        UnlockStillImageDevice();
        return;
    }
    if (LockCount() == 0) {
        m_Device.m_bStiDeviceLocked = false;
    }
    const auto request = MakeRequest(0);
    if (request == nullptr) {
        DriverLogPrintf("DeviceLock(%d) : throw %d", __LINE__, static_cast<int>(PIX_ERR_NOMEM));
        throw PIX_ERR_NOMEM;
    }
    const LONG result = AskStiThread(threadId, request, UnlockAnswerTimeout);
    DriverLogPrintf("DoUnlockDeviceThrow end %d", static_cast<int>(result));
    if (result != 0) {
        DriverLogPrintf("DeviceLock(%d) : throw %d", __LINE__, static_cast<int>(result));
        throw result;
    }
}

void SDK_DRIVERC::QorDeviceLock() {
    if (!IsStarted() || !IsDevicePrepared()) {
        return;
    }
    CSectionLock lock(&m_Device.m_csDeviceLock);
    if (!m_Device.m_bDeviceLockHeld) {
        WriteDriverLog("QorDeviceLock");
        // Set first: a lock that fails after counting its holder is still given back by the
        // next QorDeviceUnlock.
        m_Device.m_bDeviceLockHeld = true;
        LockDevice();
    }
}

void SDK_DRIVERC::QorDeviceUnlock() {
    if (!IsStarted() || !IsDevicePrepared()) {
        return;
    }
    CSectionLock lock(&m_Device.m_csDeviceLock);
    if (m_Device.m_bDeviceLockHeld) {
        WriteDriverLog("QorDeviceUnlock");
        UnlockDevice();
        m_Device.m_bDeviceLockHeld = false;
    }
}
