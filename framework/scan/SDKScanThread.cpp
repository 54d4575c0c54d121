// The scan thread: one per started scan, it runs the batch loop with the device locked and ends
// with exactly one final message on the scan queue (scan done, or the error that ended the
// batch). It waits for a running filter stage to finish before it lets the device go; a cancel
// of the scan queue wakes that wait too, so that no path leaves the thread waiting for ever.
#include <new>

#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "messages/SDKMsgC.h"
#include "devicecommands/SDKDebugLogC.h"

namespace {

// The filter stage signals when it is done; the wait looks this often whether a cancel of the
// scan queue released it instead, since a cancelled stage may never get that far.
constexpr DWORD FilterPollMilliseconds = 100;

}  // namespace

void SDKDriverBaseC::ScanThreadStarted() {
    if (m_hScanThreadEvent != nullptr) {
        SetEvent(m_hScanThreadEvent);
    }
}

void SDKDriverBaseC::StartScanThread(LONG pages, DWORD scanFlags) {
    if (m_hScanThread != nullptr) {
        // The previous batch's thread has put its final message; it only has its ending left.
        WaitForSingleObject(m_hScanThread, INFINITE);
        CloseHandle(m_hScanThread);
        m_hScanThread = nullptr;
    }
    m_dwPagesToScan = pages;
    m_dwScanFlags = scanFlags;
    m_bScanThreadRunning = true;
    // A lambda of a member function has the class's access, so the thread body reaches the
    // driver's state without widening its interface.
    const LPTHREAD_START_ROUTINE body = [](LPVOID parameter) -> DWORD {
        auto* driver = static_cast<SDKDriverBaseC*>(parameter);
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        driver->m_dwScanThreadId = GetCurrentThreadId();
        driver->ScanThreadStarted();
        if (driver->m_hScanThreadEvent != nullptr) {
            SetEvent(driver->m_hScanThreadEvent);
        }
        bool locked = false;
        try {
            driver->NotifyScanThread(true);
            driver->LockDevice();
            locked = true;
            driver->ScanPages(driver->m_dwPagesToScan, driver->m_dwScanFlags);
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread finishing with ScanDone message\n");
            driver->m_qScan.PutBuffer(new SDKMsgScanDoneC());
        } catch (LONG code) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread finishing with Error %d\n",
                          static_cast<int>(code));
            if (code != 0) {
                driver->m_qScan.PutBuffer(new SDKMsgErrorC(code));
            }
        } catch (const std::bad_alloc&) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread finishing with Error %d\n",
                          static_cast<int>(PIX_ERR_NOMEM));
            driver->m_qScan.PutBuffer(new SDKMsgErrorC(PIX_ERR_NOMEM));
        }
        if (driver->m_hScanThreadEvent != nullptr) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                          "Scan Thread waiting for IP thread to uninitialize COM");
            if (driver->m_hFilterDoneEvent != nullptr) {
                while (WaitForSingleObject(driver->m_hFilterDoneEvent, FilterPollMilliseconds) ==
                           WAIT_TIMEOUT &&
                       !driver->m_qScan.IsCancelled()) {
                }
            }
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                          "Scan Thread done waiting for IP thread to uninitilize COM");
            CloseHandle(driver->m_hScanThreadEvent);
            if (driver->m_hFilterDoneEvent != nullptr) {
                CloseHandle(driver->m_hFilterDoneEvent);
            }
            driver->m_hScanThreadEvent = nullptr;
            driver->m_hFilterDoneEvent = nullptr;
        }
        driver->m_bScanThreadRunning = false;
        driver->ScanThreadEnded();
        driver->m_dwScanThreadId = 0;
        driver->DeleteTagCopies();
        bool noticed = true;
        try {
            driver->NotifyScanThread(false);
        } catch (LONG) {
            noticed = false;
        }
        if (noticed && locked) {
            try {
                driver->UnlockDevice();
            } catch (LONG) {
                // Its errors change nothing for the batch, which has ended.
            }
        }
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread now really returning.\n");
        return 0;
    };
    m_hScanThread = CreateThread(nullptr, 0, body, this, 0, nullptr);
    if (m_hScanThread == nullptr) {
        m_bScanThreadRunning = false;
        throw PIX_ERR_NOMEM;
    }
}
