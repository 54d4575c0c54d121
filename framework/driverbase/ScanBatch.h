// The queues, threads and requests of a batch: the queues between the scan thread, the filter
// stages and the application, the handles of the scan and filter threads, the events a filter
// stage shares with the scan thread, which thread is the scan thread, and the cancel and stop
// requests the application's thread makes of it.
//
// The queues lock themselves: the scan thread puts into the scan queue's bottom and holds
// messages back in the next-page queue, the application's thread reads through the fix-up layers
// on top, and either side may cancel a wait.
//
// Shared, atomic: the scan thread's id and running flag (the scan thread sets them as it starts
// and ends, the application's thread stands in as the scan thread for a hook outside a scan, and
// tags on any thread ask whether they run on the scan thread), and the cancel and stop requests
// (set by the application's thread and by tags it sets, cleared by the application's thread at
// a page set-up and after the threads ended, read by the scan thread's batch loop).
//
// Written by the application's thread at a page set-up, before any stage thread starts, and
// read by the stages afterwards: the stage wiring (each stage's input and output queue), the
// switches that choose the stages and the filter manager's chain. The stages' running flags are
// atomic: each stage sets and clears its own, anyone may read them.
//
// Handed over at the thread's start and end, no lock: the thread handles and the filter events.
// The application's thread (StartScanThread, a filter stage's starter) writes them before it
// creates the scan thread and reads them again only after waiting for its end
// (CancelScanAndWait); while the scan thread runs, only it closes a finished filter thread's
// handle and, at its end, the filter events.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>

#include "filters/CFilterManager.h"
#include "fixup/SDKWriteDataQueueC.h"
#include "queues/SDKMaxByteQueueC.h"
#include "queues/SDKQueueC.h"

struct ScanBatch {
    // The scan thread puts into the bottom queue; readers take through the fix-up layers.
    SDKWriteDataQueueC m_qScan;
    SDKMaxByteQueueC m_qDriver;
    SDKMaxByteQueueC m_qExtra;
    SDKMaxByteQueueC m_qPostFilter;
    SDKMaxByteQueueC m_qPreview;
    // Tag messages the scan thread holds back until the end of a sheet.
    SDKQueueC m_qNextPage;

    // The scan and filter threads of a batch (null when not running).
    HANDLE m_hScanThread = nullptr;
    HANDLE m_hFilterThread = nullptr;
    HANDLE m_hAdditionalFilterThread = nullptr;
    HANDLE m_hPostFilterThread = nullptr;
    // Made by whoever starts a filter stage with the scan: the first tells the stage that the
    // scan thread runs, the second tells the scan thread that the stage has finished.
    HANDLE m_hScanThreadEvent = nullptr;
    HANDLE m_hFilterDoneEvent = nullptr;

    // The filter stages' queues: custom filter (m_qExtra), filter (m_qDriver), post filter.
    SDKQueueC* m_pqExtraGet = nullptr;
    SDKQueueC* m_pqExtraPut = nullptr;
    SDKQueueC* m_pqDriverGet = nullptr;
    SDKQueueC* m_pqDriverPut = nullptr;
    SDKQueueC* m_pqPostGet = nullptr;
    SDKQueueC* m_pqPostPut = nullptr;
    // Which stages a batch gets: the custom filter stage and the post-filter stage on request of
    // the driver class, none at all (the application reads the scan queue), and the preview
    // pipe's source in place of a scan thread.
    bool m_bUseAdditionalFilterThread = false;
    bool m_bUsePostFilterThread = false;
    bool m_bNoFilterStages = false;
    bool m_bPreviewScan = false;
    bool m_bFiltersInitialised = false;
    // The page set-up's decision: the filter stage runs as a thread of its own, for this pipe.
    bool m_bStartFilterThread = false;
    const char* m_pFilterPipe = nullptr;
    std::atomic<bool> m_bFilterRunning{false};
    std::atomic<bool> m_bCustomFilterRunning{false};
    std::atomic<bool> m_bPostFilterRunning{false};
    // The driver's own filters (SetupFilters); empty unless a driver class adds some.
    CFilterManager m_FilterManager;

    // A thread of the batch outlived the application's wait for its end (CancelScanAndWait,
    // StartScanThread): its handle is kept and the driver must not be freed. Written and read
    // only by the application's thread.
    bool m_bThreadsOutlived = false;

    std::atomic<DWORD> m_dwScanThreadId{0};
    std::atomic<bool> m_bScanThreadRunning{false};
    std::atomic<bool> m_bScanCancel{false};
    std::atomic<bool> m_bScanStop{false};
    // Held by a scan's set-up on the application's thread until its scan thread runs, and by a
    // device re-open after a device change, which does not wait for it (SDKDriverBaseC).
    std::mutex m_DeviceRestartLock;
};
