// The driver object's message state: what the message pre-handling keeps between messages (the
// dialog in work, the last PIX_DRV_PERMS model, the scan-ahead stack and its ticks, the save
// depth, the page-size flag of scan-dialog mode, the filter-thread wait setting), and the
// additional filter thread's record and information queue.
//
// Writers: the application's thread, in the pre-handling of each message (MessagePreHandling.cpp)
// and the queue wrappers it calls. The additional filter thread records its id, its own handle,
// its end and its failure as it starts and ends (CustomFilterPages), which the queue wrappers,
// the panel-feeding wait and the wind-down read on other threads: those are std::atomic, and
// m_hFilterThreadDone is an event the stage resets and signals. m_qExtInfo is a queue with its own
// lock, put into by the filter thread and taken from at the page's end.
#pragma once

#include <windows.h>

#include <atomic>

#include "queues/SDKQueueC.h"

struct DriverMessageState {
    // The dialog in work (0 none, 1 settings, 2 more, 3 extended) and the extended dialog's
    // option.
    LONG m_nDialogKind = 0;
    bool m_bExtendedDialogOption = false;
    // The model text of the last PIX_DRV_PERMS.
    char m_szPermsModel[MAX_PATH] = {};
    // The stack scanned ahead in scan-dialog mode, the tick counts of the last stack end and
    // the batch start, and the new-page state of the scan flow (its page-loop state is
    // m_bInScanPages, with the device commands).
    bool m_bScanAheadStack = false;
    DWORD m_dwStackEndTick = 0;
    DWORD m_dwBatchStartTick = 0;
    bool m_bInNewPage = false;
    // Open requests to save every tag value less the requests to restore them.
    LONG m_nSavedValuesDepth = 0;
    // The application set PageSize in scan-dialog mode and nothing else since: the image size
    // is answered from the tags. One per driver, so that drivers of one process never share it.
    bool m_bPageSizeSetInScanDialog = false;
    // Setting Options/WaitFilterThread, read at each new stack.
    UINT m_nWaitFilterThread = 0;
    // Per-page information messages, moved to the extra queue at the page's end.
    SDKQueueC m_qExtInfo;
    // The additional filter thread's id (0 while none runs) and whether it has ended.
    std::atomic<DWORD> m_dwCustomFilterThreadId{0};
    // A real handle of the additional filter thread (SYNCHRONIZE, not inheritable; null while
    // none runs): the thread itself duplicates it as it starts and closes it as it ends, on
    // every way out; other threads may read it meanwhile.
    std::atomic<HANDLE> m_hCustomFilterThread{nullptr};
    // Set by the additional filter thread at every end, after its pages or after an error
    // (cleared as it starts); the scan thread's put into the scan queue stops then.
    std::atomic<bool> m_bFilterThreadEnded{false};
    // Set by the additional filter thread when it ends with an error (EndAfterError); cleared
    // before a batch's pages by the page-loaded question (the application's thread) and by the
    // scan frame (the scan thread). The panel-feeding wait, on whichever thread waits, reads it:
    // a failed filter thread ends the wait with a stop, one that ended after its pages does not.
    std::atomic<bool> m_bFilterThreadFailed{false};
    // Signalled when the additional filter thread has ended (reset as it starts).
    HANDLE m_hFilterThreadDone = nullptr;
};
