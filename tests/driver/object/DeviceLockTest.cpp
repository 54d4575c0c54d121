// The device lock while the still-image thread runs: every lock and the last unlock of the
// still-image device are carried out on that thread, the page lock counts one holder, a
// requester that waited in vain gets -4630 and the late answer harms nothing, and without the
// thread the calls go straight to the device. The thread itself: failures come back as the
// request's result and the quit message's value is its exit code.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "DriverLogCapture.h"
#include "MakerDriverTestSupport.h"
#include "devicecommands/DeviceErrorCodes.h"
#include "object/device/StiThread.h"
#include "tovex/wait_testing.h"

namespace {

// A driver whose still-image device records on which thread it is locked and unlocked, and
// can be told to fail or to hold a lock until the test lets it go.
class LockingDriver : public TestMakerDriver {
public:
    LockingDriver() : TestMakerDriver(TestModel()) {}
    ~LockingDriver() override {
        if (m_hHold != nullptr) {
            CloseHandle(m_hHold);
        }
    }
    void InitializeScanner() override {}
    void InitializeVariable() override {}
    void LockStillImageDevice() override {
        Record(true);
        if (m_hHold != nullptr) {
            WaitForSingleObject(m_hHold, INFINITE);
        }
        if (m_lLockFailure != 0) {
            throw m_lLockFailure;
        }
    }
    void UnlockStillImageDevice() override { Record(false); }

    struct Call {
        bool lock;
        DWORD thread;
    };
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Calls;
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Calls.clear();
    }

    LONG m_lLockFailure = 0;
    HANDLE m_hHold = nullptr;

private:
    void Record(bool lock) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Calls.push_back({lock, GetCurrentThreadId()});
    }
    std::mutex m_Lock;
    std::vector<Call> m_Calls;
};

class DeviceLock : public MakerDriverTest {
protected:
    LockingDriver& Started() {
        auto made = std::make_unique<LockingDriver>();
        LockingDriver& started = *made;
        driver = std::move(made);
        started.ApplicationOpen();
        started.ApplicationStart();
        started.ClearCalls();
        return started;
    }
    tovex::platform::AutoAdvancingClock clock;
};

TEST_F(DeviceLock, ThePageLockCountsOneHolderAndWorksOnTheStillImageThread) {
    LockingDriver& started = Started();
    const DWORD stiThread = started.StiThreadId();
    ASSERT_NE(stiThread, 0u);
    started.QorDeviceLock();
    started.QorDeviceLock();
    EXPECT_EQ(started.LockCount(), 1);
    EXPECT_TRUE(started.m_Device.m_bStiDeviceLocked);
    // A second holder: a second lock request reaches the thread.
    started.LockDevice();
    EXPECT_EQ(started.LockCount(), 2);
    // Two releases: one unlock request, with the second.
    started.UnlockDevice();
    EXPECT_EQ(started.Calls().size(), 2u);
    started.QorDeviceUnlock();
    started.QorDeviceUnlock();
    EXPECT_EQ(started.LockCount(), 0);
    const auto calls = started.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_TRUE(calls[0].lock);
    EXPECT_TRUE(calls[1].lock);
    EXPECT_FALSE(calls[2].lock);
    for (const auto& call : calls) {
        EXPECT_EQ(call.thread, stiThread);
    }
    started.ApplicationClose();
}

TEST_F(DeviceLock, WithoutTheThreadTheCallsGoStraightToTheDevice) {
    auto made = std::make_unique<LockingDriver>();
    LockingDriver& opened = *made;
    driver = std::move(made);
    opened.ApplicationOpen();
    // Before the start: no page lock, and the device part's lock works on this thread.
    opened.QorDeviceLock();
    EXPECT_EQ(opened.LockCount(), 0);
    opened.LockDevice();
    opened.UnlockDevice();
    auto calls = opened.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].thread, GetCurrentThreadId());
    EXPECT_EQ(calls[1].thread, GetCurrentThreadId());
    EXPECT_FALSE(opened.m_Device.m_bStiDeviceLocked);
    // After the end the thread is gone: straight again.
    opened.ApplicationStart();
    opened.ApplicationClose();
    opened.ClearCalls();
    opened.LockDevice();
    opened.UnlockDevice();
    calls = opened.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].thread, GetCurrentThreadId());
}

TEST_F(DeviceLock, AFailureOnTheThreadIsThrownAsItsOwnCode) {
    DriverLogCapture log;
    LockingDriver& started = Started();
    started.m_lLockFailure = PIX_ERR_LOCK_FAILED;
    ExpectIsisFailure(PIX_ERR_LOCK_FAILED, [&] { started.LockDevice(); });
    EXPECT_TRUE(log.HasLine("DoLockDeviceThrow end -4630"));
    // The count stays raised; the holder gives it back.
    EXPECT_EQ(started.LockCount(), 1);
    started.m_lLockFailure = PIX_ERR_SOFTWARE;
    ExpectIsisFailure(PIX_ERR_SOFTWARE, [&] { started.LockDevice(); });
    started.m_lLockFailure = 0;
    started.UnlockDevice();
    started.UnlockDevice();
    EXPECT_EQ(started.LockCount(), 0);
    started.ApplicationClose();
}

TEST_F(DeviceLock, ALockNotAnsweredWithinAMinuteFailsAndTheLateAnswerHarmsNothing) {
    LockingDriver& started = Started();
    started.m_hHold = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const DWORD before = GetTickCount();
    ExpectIsisFailure(PIX_ERR_LOCK_FAILED, [&] { started.LockDevice(); });
    EXPECT_EQ(GetTickCount() - before, 60000u);
    // The thread still holds the request; now it answers, into a record that still lives.
    ASSERT_TRUE(tovex::platform::WaitUntilThreadWaits(started.StiThreadId()));
    SetEvent(started.m_hHold);
    started.UnlockDevice();
    EXPECT_EQ(started.LockCount(), 0);
    started.QorDeviceLock();
    EXPECT_EQ(started.LockCount(), 1);
    started.QorDeviceUnlock();
    started.ApplicationClose();
}

TEST_F(DeviceLock, TheThreadServesRequestsAndEndsWithTheQuitValue) {
    DriverLogCapture log;
    auto made = std::make_unique<LockingDriver>();
    LockingDriver& opened = *made;
    driver = std::move(made);
    // The thread takes its copy of the ready event and closes it.
    HANDLE ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE threadCopy = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), ready, GetCurrentProcess(), &threadCopy, 0,
                                FALSE, DUPLICATE_SAME_ACCESS));
    opened.m_Device.m_hStiReady = threadCopy;
    DWORD threadId = 0;
    HANDLE thread = CreateThread(nullptr, 0, StiThread, &opened, 0, &threadId);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(ready, 5000), WAIT_OBJECT_0);
    CloseHandle(ready);
    opened.m_lLockFailure = PIX_ERR_LOCK_FAILED;
    auto request = std::make_shared<StiLockRequest>(1);
    ASSERT_TRUE(PostStiLockRequest(threadId, request));
    ASSERT_EQ(WaitForSingleObject(request->DoneEvent(), 5000), WAIT_OBJECT_0);
    EXPECT_EQ(request->Result(), PIX_ERR_LOCK_FAILED);
    // A request without a record and a message of another kind are logged and ignored.
    ASSERT_TRUE(PostThreadMessageA(threadId, QOR_WM_LOCKSTI, 0, 0));
    ASSERT_TRUE(PostThreadMessageA(threadId, WM_USER + 5, 0, 0));
    ASSERT_TRUE(PostThreadMessageA(threadId, QOR_WM_QUITSTI, 7, 0));
    ASSERT_EQ(WaitForSingleObject(thread, 5000), WAIT_OBJECT_0);
    DWORD exitCode = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &exitCode));
    EXPECT_EQ(exitCode, 7u);
    CloseHandle(thread);
    EXPECT_EQ(opened.m_Device.m_hStiReady.load(), nullptr);
    EXPECT_EQ(opened.Calls().size(), 1u);
    EXPECT_TRUE(log.HasLine("StiThread process message 00000405"));
    EXPECT_TRUE(log.HasLine("StiThread end"));
}

}  // namespace
