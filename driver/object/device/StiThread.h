// The still-image thread: a message loop that every started driver owns and on which every lock
// and unlock of the still-image device is carried out while it runs. Other threads post a lock
// request (QOR_WM_LOCKSTI) and wait for its event; the driver's end posts QOR_WM_QUITSTI.
//
// A requester may stop waiting (a time-out) while the thread still holds its request. The
// request and its event are therefore shared: the message carries one owner, the requester
// holds another, and whichever lets go last frees them; a late answer lands in a live record.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

class SDK_DRIVERC;

inline constexpr UINT QOR_WM_LOCKSTI = 0x8002;
inline constexpr UINT QOR_WM_QUITSTI = 0x8003;

// A lock (1) or unlock (0) request, its done event (manual reset) and the ISIS code of the
// failure or 0.
class StiLockRequest {
public:
    // The event is created unsignalled; IsValid is false when it could not be.
    explicit StiLockRequest(LONG lock);
    ~StiLockRequest();
    StiLockRequest(const StiLockRequest&) = delete;
    StiLockRequest& operator=(const StiLockRequest&) = delete;

    bool IsValid() const { return m_hDone != nullptr; }
    LONG Lock() const { return m_lLock; }
    HANDLE DoneEvent() const { return m_hDone; }
    LONG Result() const { return m_lResult.load(); }
    void SetResult(LONG result) { m_lResult.store(result); }

private:
    LONG m_lLock;
    HANDLE m_hDone;
    std::atomic<LONG> m_lResult{0};
};

// Posts the request to the thread: the message carries its own owner of the request, which the
// thread (or, when the post fails, this call) lets go. True when posted.
bool PostStiLockRequest(DWORD threadId, const std::shared_ptr<StiLockRequest>& request);

// The thread body; its argument is the driver. Answers the quit message's wParam.
DWORD WINAPI StiThread(LPVOID driver);
