// The scan thread: one per started scan, it runs the batch loop with the device locked and ends
// with exactly one final message on the scan queue (scan done, or the error that ended the
// batch). It waits for a running filter stage to finish before it lets the device go; a cancel
// of the scan queue wakes that wait too, so that no path leaves the thread waiting for ever.
#include <new>

#include "runtime/UnexpectedException.h"
#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "messages/SDKMsgC.h"
#include "debuglog/SDKDebugLogC.h"

namespace {

// The filter stage signals when it is done; the wait looks this often whether a cancel of the
// scan queue released it instead, since a cancelled stage may never get that far.
constexpr DWORD FilterPollMilliseconds = 100;

// The batch's final error. Without memory for the message its reader is woken by a cancel of
// the reads instead, so that it never waits for a message that cannot come.
void PutFinalError(SDKQueueC& queue, LONG code) noexcept {
    try {
        queue.PutBuffer(new SDKMsgErrorC(code));
    } catch (...) {
        queue.CancelReads();
    }
}

}  // namespace

void SDKDriverBaseC::ScanThreadStarted() {
    if (m_Batch.m_hScanThreadEvent != nullptr) {
        SetEvent(m_Batch.m_hScanThreadEvent);
    }
}

void SDKDriverBaseC::StartScanThread(LONG pages, DWORD scanFlags) {
    if (m_Batch.m_hScanThread != nullptr) {
        // The previous batch's thread has put its final message; it only has its ending left.
        // One that does not end keeps its handle, and no second scan thread starts beside it.
        if (WaitForSingleObject(m_Batch.m_hScanThread, ScanThreadPatience) != WAIT_OBJECT_0) {
            SDKDebugPrint(SDK_DEBUG_SCAN_APP,
                          "StartScanThread: the previous scan thread has not ended after %lu ms",
                          static_cast<unsigned long>(ScanThreadPatience));
            m_Batch.m_bThreadsOutlived = true;
            throw PIX_ERR_SOFTWARE;
        }
        CloseHandle(m_Batch.m_hScanThread);
        m_Batch.m_hScanThread = nullptr;
    }
    m_Scan.m_dwPagesToScan = pages;
    m_Scan.m_dwScanFlags = scanFlags;
    m_Batch.m_bScanThreadRunning = true;
    // A lambda of a member function has the class's access, so the thread body reaches the
    // driver's state without widening its interface.
    const LPTHREAD_START_ROUTINE body = [](LPVOID parameter) -> DWORD {
        auto* driver = static_cast<SDKDriverBaseC*>(parameter);
        ScanBatch& batch = driver->m_Batch;
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
        batch.m_dwScanThreadId = GetCurrentThreadId();
        driver->ScanThreadStarted();
        if (batch.m_hScanThreadEvent != nullptr) {
            SetEvent(batch.m_hScanThreadEvent);
        }
        bool locked = false;
        try {
            driver->NotifyScanThread(true);
            driver->LockDevice();
            locked = true;
            driver->ScanPages(driver->m_Scan.m_dwPagesToScan, driver->m_Scan.m_dwScanFlags);
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread finishing with ScanDone message\n");
            batch.m_qScan.PutBuffer(new SDKMsgScanDoneC());
        } catch (LONG code) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread finishing with Error %d\n",
                          static_cast<int>(code));
            if (code != 0) {
                PutFinalError(batch.m_qScan, code);
            }
        } catch (...) {
            // Any other exception ends the batch with its code, as an ISIS code would.
            const LONG code = SDKAnswerCurrentException("ScanPagesThread");
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread finishing with Error %d\n",
                          static_cast<int>(code));
            PutFinalError(batch.m_qScan, code);
        }
        if (batch.m_hScanThreadEvent != nullptr) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                          "Scan Thread waiting for IP thread to uninitialize COM");
            if (batch.m_hFilterDoneEvent != nullptr) {
                while (WaitForSingleObject(batch.m_hFilterDoneEvent, FilterPollMilliseconds) ==
                           WAIT_TIMEOUT &&
                       !batch.m_qScan.IsCancelled()) {
                }
            }
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                          "Scan Thread done waiting for IP thread to uninitilize COM");
            CloseHandle(batch.m_hScanThreadEvent);
            if (batch.m_hFilterDoneEvent != nullptr) {
                CloseHandle(batch.m_hFilterDoneEvent);
            }
            batch.m_hScanThreadEvent = nullptr;
            batch.m_hFilterDoneEvent = nullptr;
        }
        batch.m_bScanThreadRunning = false;
        driver->ScanThreadEnded();
        batch.m_dwScanThreadId = 0;
        driver->DeleteTagCopies();
        bool noticed = true;
        try {
            driver->NotifyScanThread(false);
        } catch (...) {
            SDKAnswerCurrentException("ScanPagesThread end");
            noticed = false;
        }
        if (noticed && locked) {
            try {
                driver->UnlockDevice();
            } catch (...) {
                SDKAnswerCurrentException("ScanPagesThread unlock");
                // Its errors change nothing for the batch, which has ended.
            }
        }
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPagesThread now really returning.\n");
        return 0;
    };
    m_Batch.m_hScanThread = CreateThread(nullptr, 0, body, this, 0, nullptr);
    if (m_Batch.m_hScanThread == nullptr) {
        m_Batch.m_bScanThreadRunning = false;
        throw PIX_ERR_NOMEM;
    }
}
