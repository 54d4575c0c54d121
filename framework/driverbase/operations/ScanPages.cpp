// The kit's batch loop and what it calls besides the driver's scan hooks: the choice of the paper
// source, the window (side) bookkeeping after each page, the replay of tag messages held back
// for the end of a sheet and the batch-separator handling. Everything the loop produces goes
// onto the scan queue in stream order; the hooks report failure by throwing an ISIS code, which
// the loop treats as the hook's result.
#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "queues/TakeWithoutWaiting.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/SDKTagBaseC.h"
#include "IsisTagNumbers.h"

namespace {

constexpr LONG Success = 0;

// These values are compared with the ScanType tag. Types 5 and 6 begin on the back side, which is
// why SelectScanSource and RunBatch treat them apart from type 4.
constexpr LONG ScanTypeAutomatic = 0;
constexpr LONG ScanTypeFlatbed = 2;
constexpr LONG ScanTypeFeeder = 3;
constexpr LONG ScanTypeDuplex = 4;
constexpr LONG ScanTypeDuplexBackFirst = 5;
constexpr LONG ScanTypeBackOnly = 6;

// Bits tested in the Feeder tag. They combine: 0x50003 means a feeder, a flatbed, a page sensor
// and the feeder-first choice together.
constexpr LONG FeederPresent = 0x1;
constexpr LONG FlatbedPresent = 0x2;
constexpr LONG PageSensor = 0x10000;
constexpr LONG TryFeederFirst = 0x40000;
constexpr LONG StopByHooks = 0x8000000;

constexpr DWORD StackQueryFlag = 0x1000;

// The six values must stay contiguous from 1, because HandleBatchSep checks them as a range and
// uses mode - 1 as an index into its name table.
constexpr LONG NoStopNoEject = 1;
constexpr LONG NoStopEject = 2;
constexpr LONG StopNoEject = 3;
constexpr LONG StopEject = 4;
constexpr LONG NoStopEjectScan = 5;
constexpr LONG StopEjectScan = 6;

// Runs a hook and answers the ISIS code it threw, 0 when it returned.
template <class Hook>
LONG ResultOf(Hook hook) {
    // Only a LONG becomes a result. An exception of another type passes through the loop and is
    // turned into a code by the scan thread's body.
    try {
        hook();
        return Success;
    } catch (LONG code) {
        return code;
    }
}

// Sides of one sheet.
LONG SidesPerSheet(bool duplex) {
    return duplex ? 2 : 1;
}

}  // namespace

// The local state of one ScanPages call.
struct BatchLoopState {
    // Set just before ScanBatchStart, so that CleanUpBatch calls ScanBatchFinish even when the
    // start itself failed.
    bool batchStartCalled = false;
    // True from just before ScanPageStart until just before ScanPageFinish; CleanUpBatch uses it
    // to finish a page that was cut short.
    bool pageStarted = false;
    // Neither this flag nor stopCalled is reset, so ScanCancel and ScanStop run at most once in a
    // ScanPages call, even when it runs several batches.
    bool cancelCalled = false;
    bool stopCalled = false;
    // The page ended as a separator: RunPage then queues no window done and takes a whole sheet
    // off the count instead of one side.
    bool pageConsumed = false;
    bool firstRead = false;
    // Set while the feeder is tried first. A no page from ScanBatchStart or ScanPageStart then
    // leads back to the source choice; the first finished page clears it.
    bool tryFlatbed = false;
    // With this set, ScanStop is called and RunBatch does not break off by itself on a cancel or
    // stop; the hooks decide when the batch ends.
    bool stopByHooks = false;
    // Whether more than one sheet was asked for. It is worked out from the count before any page
    // is taken off, and decides what a kept page leads to when the batch ends.
    bool multiPage = false;
    LONG scanType = 0;
};

// The outer loop chooses a source and the inner loop runs batches on it. A page count of -1 means
// no limit. The only value returned is Success, upon which the scan thread queues the scan done;
// every other ending is thrown, and a thrown 0 says that the final message is already queued.
LONG SDKDriverBaseC::ScanPages(LONG pages, DWORD scanFlags) {
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Called ScanPages(%d)\n", static_cast<int>(pages));
    BatchLoopState state;
    state.stopByHooks = (TagGetLongNE(IsisTag::Feeder, 0, 0) & StopByHooks) != 0;
    m_Scan.m_bSimulateNopage = false;
    m_Scan.m_bKeepPage = false;
    // Messages still held from an earlier scan would otherwise be replayed after this scan's first
    // sheet. A message taken from the queue belongs to the taker, hence the delete.
    while (SDKMsgC* held = TakeWithoutWaiting(m_Batch.m_qNextPage)) {
        delete held;
    }
    m_Scan.m_iNumberOfPages = pages;
    m_Scan.m_lPagesScanned = 0;
    for (;;) {
        // Errors of the source choice leave at once, without the clean-up.
        EndTagValueCache();
        SelectScanSource(scanFlags, state.tryFlatbed);
        // For example, 2 pages in duplex are one sheet and give false, while 2 pages in simplex
        // give true.
        state.multiPage = m_Scan.m_iNumberOfPages == -1 ||
                          m_Scan.m_iNumberOfPages > SidesPerSheet(m_Scan.m_bDuplex);
        m_Scan.m_iBatchSepMode = TagGetLongNE(IsisTag::DetectJobSep, 0, 0);
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                      "ScanPages set Window=%d, bFront=%d, bDuplex=%d, m_Scan.m_iNumberOfPages=%d",
                      static_cast<int>(TagGetLongNE(IsisTag::Window, 0, 0)),
                      m_Scan.m_bFront ? 1 : 0, m_Scan.m_bDuplex ? 1 : 0,
                      static_cast<int>(m_Scan.m_iNumberOfPages));
        // Read again after the source choice, which may have replaced automatic with a definite
        // type in the tag.
        state.scanType = TagGetLongNE(IsisTag::ScanType, 0, 0);
        for (;;) {
            LONG pending = Success;
            bool chooseSourceAgain = false;
            try {
                chooseSourceAgain = RunBatch(scanFlags, state);
            } catch (LONG code) {
                // The code is held rather than passed on, so that the finish hooks run first and a
                // cancel or simulated no page can take its place.
                pending = code;
            }
            if (chooseSourceAgain) {
                // Leaves the inner loop without CleanUpBatch, so the next source begins with
                // another ScanBatchStart and no ScanBatchFinish in between.
                break;
            }
            CleanUpBatch(scanFlags, state);
            // The order of these checks sets the priority: a cancel hides a simulated no page, and
            // both hide the code the batch ended with.
            if (m_Batch.m_bScanCancel) {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanPages throwing PIX_ERR_CANCEL because m_Batch.m_bScanCancel\n");
                throw PIX_ERR_CANCEL;
            }
            if (m_Scan.m_bSimulateNopage) {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanPages queing PIX_ERR_NOPAGE(bsimulate==1) because "
                              "m_Scan.m_bSimulateNopage\n");
                m_Batch.m_qScan.PutBuffer(new SDKMsgErrorC(PIX_ERR_NOPAGE, true));
                // The error just queued is the batch's final message. Returning normally would
                // make the scan thread add a scan done after it; a thrown 0 makes it add nothing.
                throw Success;
            }
            // A stop that comes when the count has already reached 0 has cut nothing off, so that
            // batch ends as a normal one.
            if (m_Batch.m_bScanStop && m_Scan.m_iNumberOfPages != 0 && pending == Success) {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanPages throwing PIX_ERR_NOPAGE because m_Batch.m_bScanStop\n");
                throw PIX_ERR_NOPAGE;
            }
            if (pending != Success) {
                throw pending;
            }
            // A kept separator page has opened a window that is still without data. When only one
            // sheet was asked for, that sheet has been used up by the separator, so another batch
            // fetches the page that fills the window.
            if (!(m_Scan.m_bKeepPage && !state.multiPage)) {
                return Success;
            }
            // A continued sheet gets a batch start of its own; the source stays.
            m_Scan.m_iNumberOfPages = SidesPerSheet(m_Scan.m_bDuplex);
        }
    }
}

// Batch start (retried on a separator) and the page loop. True: no page with the flatbed still
// to try, so the source is chosen again.
bool SDKDriverBaseC::RunBatch(DWORD scanFlags, BatchLoopState& state) {
    m_Scan.m_bContinueBatch = true;
    for (;;) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                      "Calling ScanBatchStart(m_Scan.m_iNumberOfPages=%d,dwFlags=0x%x)",
                      static_cast<int>(m_Scan.m_iNumberOfPages), static_cast<unsigned>(scanFlags));
        state.batchStartCalled = true;
        BeginTagValueCache();
        const LONG result = ResultOf([&] { ScanBatchStart(scanFlags); });
        EndTagValueCache();
        // This branch queues nothing, and a separator found here takes no page off the count.
        if (result == PIX_ERR_BATCHSEP) {
            continue;
        }
        if (result == PIX_ERR_NOPAGE) {
            if (state.tryFlatbed) {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanBatchStart() returned PIX_ERR_NOPAGE, trying flatbed\n");
                return true;
            }
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanBatchStart() returns PIX_ERR_NOPAGE");
            throw PIX_ERR_NOPAGE;
        }
        if (result != Success) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanBatchStart() returns %d",
                          static_cast<int>(result));
            throw result;
        }
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanBatchStart() returns PIX_SUCCESS");
        break;
    }
    // A count of -1 is not 0, so an unlimited batch runs until a hook reports no page, an error
    // occurs or one of the flags ends it.
    while (m_Scan.m_bContinueBatch && m_Scan.m_iNumberOfPages != 0) {
        if (RunPage(scanFlags, state)) {
            return true;
        }
        // m_iWindow already names the window to come. After a duplex front side it is -1, so the
        // sheet is not complete and its back side is still scanned before a stop takes effect. For
        // types 5 and 6, -1 is the first window of a new sheet.
        const bool sheetComplete =
            m_Scan.m_iWindow == 0 || m_Scan.m_iWindow == 1 ||
            ((state.scanType == ScanTypeDuplexBackFirst || state.scanType == ScanTypeBackOnly) &&
             (m_Scan.m_iWindow == -1 || m_Scan.m_iWindow == 0));
        if (sheetComplete &&
            (m_Scan.m_bSimulateNopage ||
             (!state.stopByHooks && (m_Batch.m_bScanCancel || m_Batch.m_bScanStop)))) {
            break;
        }
    }
    return false;
}

// The cancel and stop checks before a page (`duringData` false) and before each data read.
void SDKDriverBaseC::CheckCancelAndStop(DWORD scanFlags, BatchLoopState& state, bool duringData) {
    if (m_Batch.m_bScanCancel && !state.cancelCalled) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanCancel(0x%x)",
                      static_cast<unsigned>(scanFlags));
        state.cancelCalled = true;
        // Before a page, a cancel or stop gives up the flatbed attempt, so that a following no
        // page ends the batch instead of starting on another source.
        if (!duringData) {
            state.tryFlatbed = false;
        }
        const LONG result = ResultOf([&] { ScanCancel(scanFlags); });
        // Only negative codes count as failures of ScanCancel; the loop goes on after any other
        // result.
        if (result < 0) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanCancel() returned %d",
                          static_cast<int>(result));
            throw result;
        }
    }
    if (m_Batch.m_bScanStop && !state.stopCalled && state.stopByHooks) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanStop(0x%x)",
                      static_cast<unsigned>(scanFlags));
        if (!duringData) {
            state.tryFlatbed = false;
        }
        const LONG result = ResultOf([&] { ScanStop(scanFlags); });
        state.stopCalled = true;
        // Once data reads have begun, the source can no longer be changed, so a no page that would
        // ask for the flatbed becomes a software error. Before a page, the result of ScanStop is
        // ignored.
        if (duringData && result == PIX_ERR_NOPAGE && state.tryFlatbed) {
            throw PIX_ERR_SOFTWARE;
        }
        if (duringData && result < 0) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanStop() returned %d", static_cast<int>(result));
            throw result;
        }
    }
}

// One page (one side). True: no page with the flatbed still to try.
bool SDKDriverBaseC::RunPage(DWORD scanFlags, BatchLoopState& state) {
    m_Scan.m_bBatchSepPage = false;
    m_Scan.m_bContinuePage = true;
    CheckCancelAndStop(scanFlags, state, false);
    state.pageConsumed = false;
    BeginTagValueCache();
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanPageStart(0x%x)",
                  static_cast<unsigned>(scanFlags));
    state.pageStarted = true;
    // The flag belongs to the page before. It is saved for the window start below and cleared
    // before the hook, which may set it again for this page.
    const bool keep = m_Scan.m_bKeepPage;
    m_Scan.m_bKeepPage = false;
    LONG result = ResultOf([&] { ScanPageStart(scanFlags); });
    if (result == PIX_ERR_BATCHSEP) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                      "ScanPageStart() returns PIX_ERR_BATCHSEP.  illegal.  throwing "
                      "PIX_ERR_SOFTWARE");
        throw PIX_ERR_SOFTWARE;
    }
    if (result == PIX_ERR_NOPAGE && state.tryFlatbed) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                      "ScanPageStart() returned PIX_ERR_NOPAGE, trying flatbed\n");
        return true;
    }
    if (result != Success) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                      result == PIX_ERR_NOPAGE ? "ScanPageStart() returns PIX_ERR_NOPAGE"
                                               : "ScanPageStart() returns %d",
                      static_cast<int>(result));
        throw result;
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPageStart() returns PIX_SUCCESS");
    // After a kept page the reader's window is still open, so this page goes into it without a
    // second window start.
    if (!keep) {
        m_Batch.m_qScan.PutBuffer(new SDKMsgWindowStartC(1));
    }
    // ScanPageStart may have cleared the flag, as ApplyJobSepAction does for action 2; the page
    // then has neither tags nor data reads.
    if (m_Scan.m_bContinuePage) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanForwardTags(0x%x)",
                      static_cast<unsigned>(scanFlags));
        result = ResultOf([&] { ScanForwardTags(scanFlags); });
        if (result == PIX_ERR_NOPAGE) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanForwardTags() returns PIX_ERR_NOPAGE");
            // The flatbed can be tried only on a no page from the two start hooks. Here the page
            // is already under way, so the code is changed while that attempt is still open.
            throw state.tryFlatbed ? PIX_ERR_SOFTWARE : PIX_ERR_NOPAGE;
        }
        if (result != Success) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanForwardTags() returns %d",
                          static_cast<int>(result));
            throw result;
        }
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanForwardTags() returns PIX_SUCCESS");
    }
    // A separator sheet is counted once, here or after its data reads.
    bool separatorCounted = false;
    if (m_Scan.m_bBatchSepPage) {
        // A separator sheet that is not delivered: an error replaces its data.
        if (!m_Scan.m_bKeepPage) {
            // A separator uses up a whole sheet: in duplex, 6 pages left become 4. An unlimited
            // count of -1 is left as it is.
            if (m_Scan.m_iNumberOfPages > 0) {
                m_Scan.m_iNumberOfPages -= SidesPerSheet(m_Scan.m_bDuplex);
                separatorCounted = true;
            }
            m_Batch.m_qScan.PutBuffer(new SDKMsgErrorC(PIX_ERR_BATCHSEP));
        }
        m_Scan.m_bContinuePage = false;
        // Set for kept separators too. Those are not counted above, so the sheet comes off the
        // count after ScanPageFinish.
        state.pageConsumed = true;
    }
    state.firstRead = true;
    ReadPageData(scanFlags, state);

    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanPageFinish(0x%x)",
                  static_cast<unsigned>(scanFlags));
    // Cleared before the call, so that CleanUpBatch does not call ScanPageFinish a second time
    // when it fails here.
    state.pageStarted = false;
    result = ResultOf([&] { ScanPageFinish(scanFlags); });
    if (result != Success) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPageFinish() returned %d",
                      static_cast<int>(result));
        throw result;
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPageFinish() returned PIX_SUCCESS");
    // A page has come from this source, so a later no page means that the paper has run out and
    // not that the flatbed should be tried.
    state.tryFlatbed = false;
    EndTagValueCache();

    // For a consumed page the batch separator error ends the window in place of a window done, and
    // m_iWindow stays where it was because WindowDoneHook is not run.
    if (!state.pageConsumed) {
        m_Batch.m_qScan.PutBuffer(new SDKMsgWindowDoneC());
        WindowDoneHook(scanFlags);
    } else if (m_Scan.m_iNumberOfPages > 0 && !separatorCounted) {
        m_Scan.m_iNumberOfPages -= SidesPerSheet(m_Scan.m_bDuplex);
    }
    // The next window is the first front one or the only one, so a sheet has ended. After a duplex
    // front side m_iWindow is -1 and the held messages wait for the back.
    if (m_Scan.m_iWindow == 0 || m_Scan.m_iWindow == 1) {
        ReplayEndOfPageMessages();
        m_Scan.m_bDuplex = TagGetLongNE(IsisTag::ScanType, 0, 0) == ScanTypeDuplex;
    }
    // The notice has to come after the Window tag and the replayed tags: a pass-through stage
    // takes tags after a window done and then goes back to its start state on the notice. A kept
    // page gets none, since its window goes on.
    if (!m_Scan.m_bKeepPage) {
        QueueNextPageNotice();
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                  "Computed and set Window=%d, bFront=%d, bDuplex=%d, m_Scan.m_iNumberOfPages=%d",
                  static_cast<int>(m_Scan.m_iWindow), m_Scan.m_bFront ? 1 : 0,
                  m_Scan.m_bDuplex ? 1 : 0, static_cast<int>(m_Scan.m_iNumberOfPages));
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanPageCleanup(0x%x)",
                  static_cast<unsigned>(scanFlags));
    if (ResultOf([&] { ScanPageCleanup(scanFlags); }) != Success) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                      "ScanPageCleanup returned an error, but it will be ignored.");
    }
    return false;
}

// Data reads until the end of the zone; every message a read leaves goes onto the scan queue,
// whatever the read's result.
void SDKDriverBaseC::ReadPageData(DWORD scanFlags, BatchLoopState& state) {
    while (m_Scan.m_bContinuePage) {
        CheckCancelAndStop(scanFlags, state, true);
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanReadData(...,0x%x)",
                      static_cast<unsigned>(scanFlags));
        SDKMsgC* message = nullptr;
        // Taken and cleared before the hook runs, so ScanReadFirstData is called once per page
        // even if it leaves no message.
        const bool first = state.firstRead;
        state.firstRead = false;
        const LONG result = ResultOf([&] {
            if (first) {
                ScanReadFirstData(&message, scanFlags);
            } else {
                ScanReadData(&message, scanFlags);
            }
        });
        DWORD bytes = 0;
        if (message != nullptr) {
            if (message->GetType() == SDK_MSG_DATA) {
                // The size is read before PutBuffer, because the queue owns the message afterwards
                // and its reader may already have deleted it.
                bytes = static_cast<SDKMsgDataBaseC*>(message)->GetSize();
            }
            m_Batch.m_qScan.PutBuffer(message);
        }
        if (result == PIX_ERR_ENDZONE) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanReadData() returned PIX_ERR_ENDZONE");
            m_Scan.m_bContinuePage = false;
        } else if (result == PIX_ERR_BATCHSEP) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanReadData() returned PIX_ERR_BATCHSEP");
            m_Batch.m_qScan.PutBuffer(new SDKMsgErrorC(PIX_ERR_BATCHSEP));
            // The error just queued closes the window, so RunPage must not add a window done.
            state.pageConsumed = true;
            m_Scan.m_bContinuePage = false;
        } else if (result == Success) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanReadData() returned PIX_SUCCESS");
            if (message != nullptr) {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "got %d bytes", static_cast<int>(bytes));
            }
        } else {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanReadData() returned %d",
                          static_cast<int>(result));
            // pageStarted is still true here, so CleanUpBatch calls ScanPageFinish for the broken
            // page before ScanPages passes the code on.
            throw result;
        }
    }
}

// A next-page message keeps a running filter stage in step, and tells the reader that more
// pages follow.
void SDKDriverBaseC::QueueNextPageNotice() {
    bool filterRuns = false;
    for (HANDLE* thread : {&m_Batch.m_hFilterThread, &m_Batch.m_hAdditionalFilterThread,
                           &m_Batch.m_hPostFilterThread}) {
        if (*thread == nullptr) {
            continue;
        }
        // A wait of 0 ms only asks whether the thread has ended. An ended one has its handle
        // closed and cleared through the pointer, so the next page does not test a closed handle.
        if (WaitForSingleObject(*thread, 0) == WAIT_OBJECT_0) {
            CloseHandle(*thread);
            *thread = nullptr;
        } else {
            filterRuns = true;
        }
    }
    // A running stage needs the notice even after the last page. With a simulated no page it goes
    // out ahead of the error that ScanPages queues.
    if (filterRuns || (m_Scan.m_bContinueBatch && m_Scan.m_iNumberOfPages != 0) ||
        m_Scan.m_bSimulateNopage) {
        m_Batch.m_qScan.PutBuffer(new SDKMsgNextPageC());
    }
}

// Page finish when a page was started, batch finish when the batch was; their errors are only
// logged, the pending result stays.
void SDKDriverBaseC::CleanUpBatch(DWORD scanFlags, BatchLoopState& state) {
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPages about to clean up\n");
    if (state.pageStarted) {
        // Both flags are cleared before their hooks, so each start gets one finish; a further
        // batch on the same source sets them again. The page is finished before its batch.
        state.pageStarted = false;
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanPageFinish(0x%x)",
                      static_cast<unsigned>(scanFlags));
        const LONG result = ResultOf([&] { ScanPageFinish(scanFlags); });
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "returned %d", static_cast<int>(result));
    }
    if (state.batchStartCalled) {
        state.batchStartCalled = false;
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "Calling ScanBatchFinish(0x%x)",
                      static_cast<unsigned>(scanFlags));
        const LONG result = ResultOf([&] { ScanBatchFinish(scanFlags); });
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "returned %d", static_cast<int>(result));
    }
}

// Turns the ScanType tag into the source to use and sets the side, window and page count to match.
// Example: automatic with Feeder 0x50003 sets tryFlatbed and writes type 3 to the tag. If the
// feeder has no page, the second call reads 3 with tryFlatbed set and goes on with type 2 and one
// page.
void SDKDriverBaseC::SelectScanSource(DWORD scanFlags, bool& tryFlatbed) {
    LONG scanType = TagGetLongNE(IsisTag::ScanType, 0, ScanTypeAutomatic);
    if (scanType == ScanTypeFeeder && tryFlatbed) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPages() trying flatbed\n");
        scanType = ScanTypeFlatbed;
        // A caller that only asks about the stack must not start a flatbed scan, so it gets no
        // page instead.
        if ((scanFlags & StackQueryFlag) != 0) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                          "ScanPages() not trying flatbed because it's only a stack message\n");
            throw PIX_ERR_NOPAGE;
        }
    }
    if (scanType == ScanTypeAutomatic) {
        SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPages() entered with ScanType == AUTOMATIC\n");
        const LONG feeder = TagGetLongNE(IsisTag::Feeder, 0, 0);
        const bool hasFeeder = (feeder & FeederPresent) != 0;
        const bool hasFlatbed = (feeder & FlatbedPresent) != 0;
        if (hasFeeder && !hasFlatbed) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                          "ScanPages() had automatic; but no flatbed so switching to FEEDER\n");
            scanType = ScanTypeFeeder;
        } else if (hasFeeder && (feeder & PageSensor) == 0) {
            // Without a page sensor the choice cannot be made here: the type stays automatic and
            // the batch is limited to one page.
            m_Scan.m_iNumberOfPages = 1;
        } else if (hasFeeder && (feeder & TryFeederFirst) != 0) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPages() had automatic; going to try feeder\n");
            tryFlatbed = true;
            scanType = ScanTypeFeeder;
        } else if (hasFeeder) {
            bool loaded = false;
            const LONG result = ResultOf([&] { loaded = ScanPageLoaded(scanFlags); });
            // A no page from the query only means that the feeder is empty and leads on to the
            // flatbed; any other failure ends the scan.
            if (result != Success && result != PIX_ERR_NOPAGE) {
                throw result;
            }
            if (result == Success && loaded) {
                scanType = ScanTypeFeeder;
                SDKDebugPrint(
                    SDK_DEBUG_SCAN_THRD,
                    "ScanPages() had automatic; but page loaded so switching to FEEDER\n");
            } else if ((scanFlags & StackQueryFlag) != 0) {
                throw PIX_ERR_NOPAGE;
            } else {
                scanType = ScanTypeFlatbed;
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanPages() had automatic; no page loaded, so going to FLATBED\n");
            }
        } else if (hasFlatbed) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                          "ScanPages() had automatic; but no feeder so switching to FLATBED\n");
            scanType = ScanTypeFlatbed;
        }
    }
    if (scanType == ScanTypeFlatbed) {
        SDKDebugPrint(
            SDK_DEBUG_SCAN_THRD,
            "ScanPages() scanning from flatbed, so adjusting m_Scan.m_iNumberOfPages to 1\n");
        m_Scan.m_iNumberOfPages = 1;
    }
    if (FindTag(IsisTag::ScanType) != nullptr) {
        // Writing the choice back lets the later reads of the tag, in ScanPages, RunPage and
        // WindowDoneHook, see the source really in use.
        TagSetLong(IsisTag::ScanType, 0, scanType);
    }
    m_Scan.m_bDuplex = scanType == ScanTypeDuplex || scanType == ScanTypeDuplexBackFirst;
    m_Scan.m_bFront = scanType != ScanTypeDuplexBackFirst && scanType != ScanTypeBackOnly;
    // Front windows count up from 1 and back windows down from -1; 0 stands for the single window
    // of a driver without multiple windows.
    m_Scan.m_iWindow = IsMultiWindow() ? (m_Scan.m_bFront ? 1 : -1) : 0;
    if (FindTag(IsisTag::Window) != nullptr) {
        TagSetLong(IsisTag::Window, 0, m_Scan.m_iWindow);
    }
    // Delivered sides are counted one by one, so an odd duplex count would end the batch in the
    // middle of a sheet: 3 becomes 4. The unlimited -1 must not be rounded up to 0, which would
    // mean no pages.
    if (m_Scan.m_bDuplex && m_Scan.m_iNumberOfPages != -1 && m_Scan.m_iNumberOfPages % 2 != 0) {
        ++m_Scan.m_iNumberOfPages;
    }
}

// Moves to the next window after a delivered side and tells the reader which window follows.
void SDKDriverBaseC::WindowDoneHook(DWORD) {
    LONG window = TagGetLongNE(IsisTag::Window, 0, 0);
    EndTagValueCache();
    m_Scan.m_bDuplex = TagGetLongNE(IsisTag::ScanType, 0, 0) == ScanTypeDuplex ||
                       TagGetLongNE(IsisTag::ScanType, 0, 0) == ScanTypeDuplexBackFirst;
    const auto sideDone = [this] {
        // An unlimited count stays at -1; taking one off would lose that meaning.
        if (m_Scan.m_iNumberOfPages != -1) {
            --m_Scan.m_iNumberOfPages;
        }
    };
    if (window >= 1) {
        ++window;
        // A side counts as done only after its last window. With two front windows, 1 becomes 2
        // and nothing is counted; then 2 becomes 3, which is past the limit, so one side comes off
        // the count and duplex goes on at -1.
        if (window > TagGetLongNE(IsisTag::WindowCountFront, 0, 1)) {
            sideDone();
            window = m_Scan.m_bDuplex ? -1 : 1;
        }
    } else if (window <= -1) {
        --window;
        // The mirror of the front case: with one back window, -1 becomes -2, which is below -1, so
        // the side is counted and duplex returns to 1.
        if (window < -TagGetLongNE(IsisTag::WindowCountBack, 0, 1)) {
            sideDone();
            window = m_Scan.m_bDuplex ? 1 : -1;
        }
    } else {
        sideDone();
    }
    m_Scan.m_bFront = window >= 0;
    if (!IsMultiWindow()) {
        window = 0;
    }
    if (FindTag(IsisTag::Window) != nullptr) {
        TagSetLong(IsisTag::Window, 0, window);
    }
    m_Scan.m_iWindow = window;
    // The reader is told 0 for the first front window, while the tag and m_iWindow keep 1.
    m_Batch.m_qScan.PutBuffer(new SDKMsgTagLongC(IsisTag::Window, window == 1 ? 0 : window));
}

// Empties the queue of held messages in the order they were put there. Each tag message first sets
// the driver's own tag, if it has one, and then goes to the reader, so both change between sheets
// and not in the middle of one.
void SDKDriverBaseC::ReplayEndOfPageMessages() {
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanPages replaying end of page messages\n");
    while (SDKMsgC* message = TakeWithoutWaiting(m_Batch.m_qNextPage)) {
        switch (message->GetType()) {
            case SDK_MSG_TAG_LONG: {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanPages replaying end of page SDK_MSG_TAG_LONG\n");
                auto* tagMessage = static_cast<SDKMsgTagLongC*>(message);
                if (FindTag(tagMessage->GetTag()) != nullptr) {
                    TagSetLong(tagMessage->GetTag(), 0, tagMessage->GetValue());
                }
                // Queued last, because the message's tag and value are read above and the queue
                // owns it from here on. It goes out even when the driver has no such tag.
                m_Batch.m_qScan.PutBuffer(message);
                break;
            }
            case SDK_MSG_TAG_RAT: {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanPages replaying end of page SDK_MSG_TAG_RAT\n");
                auto* tagMessage = static_cast<SDKMsgTagRatC*>(message);
                if (FindTag(tagMessage->GetTag()) != nullptr) {
                    const LONG rational[2] = {tagMessage->GetNumerator(),
                                              tagMessage->GetDenominator()};
                    TagSetRational(tagMessage->GetTag(), 0, rational);
                }
                m_Batch.m_qScan.PutBuffer(message);
                break;
            }
            case SDK_MSG_TAG_ASCII: {
                SDKDebugPrint(SDK_DEBUG_SCAN_THRD,
                              "ScanPages replaying end of page SDK_MSG_TAG_ASCII\n");
                auto* tagMessage = static_cast<SDKMsgTagAsciiC*>(message);
                // A message without text leaves the driver's tag unchanged but is still passed on.
                if (FindTag(tagMessage->GetTag()) != nullptr && tagMessage->GetValue() != nullptr) {
                    TagSetAscii(tagMessage->GetTag(), tagMessage->GetValue());
                }
                m_Batch.m_qScan.PutBuffer(message);
                break;
            }
            default:
                // Other kinds are not replayed; they are deleted here because no queue takes them
                // over.
                delete message;
                break;
        }
    }
}

// Carries out the separator mode that ScanPages read at the source choice. Mode 1 only sends the
// notice; 2 also replaces the page's data with an error; 3 and 4 do as 1 and 2 but end the batch
// after the sheet; 5 and 6 leave by throwing. Values outside 1 to 6 do nothing.
void SDKDriverBaseC::HandleBatchSep() {
    static constexpr const char* Names[] = {
        "TAG_DETECTJOBSEP_NOSTOP_NOEJECT", "TAG_DETECTJOBSEP_NOSTOP_EJECT",
        "TAG_DETECTJOBSEP_STOP_NOEJECT",   "TAG_DETECTJOBSEP_STOP_EJECT",
        "TAG_DETECTJOBSEP_NOSTOP_EJTSCAN", "TAG_DETECTJOBSEP_STOP_EJTSCAN",
    };
    const LONG mode = m_Scan.m_iBatchSepMode;
    if (mode < NoStopNoEject || mode > StopEjectScan) {
        return;
    }
    SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "HandleBatchSep got %s\n", Names[mode - 1]);
    const bool now = mode == NoStopNoEject || mode == StopNoEject;
    QueueJobSepDetected(now);
    if (mode == NoStopEject || mode == StopEject) {
        m_Scan.m_bBatchSepPage = true;
    }
    if (mode == StopNoEject || mode == StopEject || mode == StopEjectScan) {
        m_Scan.m_bSimulateNopage = true;
    }
    if (mode == StopEjectScan) {
        // Ends the page loop after the current page even in the middle of a sheet; the simulated
        // no page set above then supplies the final message.
        m_Scan.m_bContinueBatch = false;
    }
    if (mode == NoStopEjectScan || mode == StopEjectScan) {
        // What the throw leads to depends on the hook it leaves: ScanBatchStart is called again, a
        // data read ends the page as consumed, and ScanPageStart makes the loop throw
        // PIX_ERR_SOFTWARE.
        throw PIX_ERR_BATCHSEP;
    }
}

// On the back side a notice "now" goes with the current page, otherwise after it; on the front
// it is the other way round.
void SDKDriverBaseC::QueueJobSepDetected(bool now) {
    auto* message = new SDKMsgTagLongC(IsisTag::JobSepDetected, 1);
    const bool back = TagGetLongNE(IsisTag::Window, 0, 0) < 0;
    // For example, mode 1 on a front side compares false with true, so the notice is held until
    // ReplayEndOfPageMessages runs at the end of the sheet; mode 2 on the same side compares false
    // with false and goes out at once.
    if (back == now) {
        m_Batch.m_qScan.PutBuffer(message);
    } else {
        m_Batch.m_qNextPage.PutBuffer(message);
    }
}
