// The maker's overrides of the framework's scan hooks: each marks its busy bit while it runs,
// calls its body and logs a thrown code before passing it on; ScanPages frames the batch loop;
// the page-loaded check prepares a scan on the application's thread.
#include <windows.h>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* HookSource = "ScanHooks";
constexpr const char* ScanThreadLogName = "SCAN    ";
constexpr LONG AutomaticDocumentPlace = 0;
// The panel wait's second owner carries the document place for what follows; this value means none
// was chosen, and SetNextDocumentPlace then leaves the tags alone.
constexpr LONG NoNextDocumentPlace = -1;
constexpr LONG NextPlaceAfterNoPaper = 1;
constexpr LONG NextPlaceAfterFeed = 2;
constexpr LONG ScanSideWithoutPaper = 16;
// Upper bound of the wait in ScanPageToAppFinish. The wait's result is not examined, so after this
// time the application goes on even if the scan thread is still running.
constexpr DWORD PageToAppScanWaitMs = 5000;

// Sets a busy bit for the life of a hook's override.
class BusyBit {
public:
    // The atomic OR changes this one bit, so hooks on the application's thread and on the scan
    // thread do not lose each other's marks. The word keeps no count: of two objects alive for the
    // same bit, the first to be destroyed clears it for both.
    BusyBit(std::atomic<DWORD>& word, DWORD bit) : m_Word(word), m_dwBit(bit) {
        m_Word.fetch_or(m_dwBit);
    }
    ~BusyBit() { m_Word.fetch_and(~m_dwBit); }
    BusyBit(const BusyBit&) = delete;
    BusyBit& operator=(const BusyBit&) = delete;

private:
    std::atomic<DWORD>& m_Word;
    DWORD m_dwBit;
};

// The plain wrapper: the body under the busy bit, a thrown code logged and passed on.
template <class Body>
void RunHook(std::atomic<DWORD>& busy, DWORD bit, int line, Body body) {
    // Constructed before the try, so the bit is still set while the throw is logged and is cleared
    // when the exception leaves this function.
    BusyBit marked(busy, bit);
    try {
        body();
    } catch (LONG code) {
        // The line comes from the calling hook, so the log points at the hook and not at this
        // shared wrapper.
        tovex::commands::LogThrowLine(HookSource, line, code);
        throw;
    }
}

}  // namespace

LONG SDK_DRIVERC::ScanPages(LONG pages, DWORD scanFlags) {
    SetLogThreadName(ScanThreadLogName);
    WriteDriverLog("ScanPages Start");
    QorDeviceUnlock();
    HANDLE self = nullptr;
    // GetCurrentThread gives only a pudo handle that means "the calling thread" wherever it is
    // used; the duplicate is a real handle to this thread. If the duplication fails, the batch
    // runs without one and the member stays null.
    if (DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0,
                        FALSE, DUPLICATE_SAME_ACCESS))
        m_ScanFlow.m_hScanPagesThread = self;
    // Becomes true only once SetScanTypeForAutomatic has saved and changed the settings; until
    // then a failing batch has nothing to restore.
    bool automatic = false;
    // Whatever ends the loop: the place back, the handle closed, the automatic settings
    // restored.
    const auto finish = [&](LONG code) {
        m_Commands.m_bInScanPages = false;
        // This must come before RestoreScanTypeTags, which does nothing unless DocumentPlace reads
        // automatic. If SetNextDocumentPlace moved an automatic batch from 0 to 1, this puts back
        // 0 and the restore then takes effect.
        DocumentPlace.SetLong(0, m_ScanSupport.m_lDocumentPlaceAtStart.load());
        if (m_ScanFlow.m_hScanPagesThread != nullptr) {
            CloseHandle(m_ScanFlow.m_hScanPagesThread);
            m_ScanFlow.m_hScanPagesThread = nullptr;
        }
        if (automatic)
            RestoreScanTypeTags(scanFlags, code);
    };
    try {
        TestUnitReadyWithWait(-1, -1);
        m_Commands.m_bInScanPages = true;
        m_Messages.m_bFilterThreadFailed = false;
        m_ScanFlow.m_bSameSettingsBothSides = IsSameSettingsBothSides();
        // When a batch separation kept a page in the scanner, the values noted for the earlier
        // batch stay, so that finish still puts back the place from before the separation.
        if (!m_ScanFlow.m_bReSamplingNotErase) {
            m_ScanFlow.m_lDetectJobSepOfBatch = DetectJobSep.GetLong(0);
            m_ScanSupport.m_lDocumentPlaceAtStart = DocumentPlace.GetLong(0);
        }
        // If the page-loaded check or the batch start has set its hand-over flag, the place
        // already recorded for the batch is kept.
        if (m_ScanSupport.m_FirstCheck.bSetByPageLoaded == 0 &&
            m_ScanSupport.m_FirstCheck.bSetByBatchStart == 0)
            m_ScanFlow.m_lDocumentPlaceOfBatch = DocumentPlace.GetLong(0);
        automatic = SetScanTypeForAutomatic(scanFlags);
        InitPendingWindowCount();
        const LONG result = SDKDriverBaseC::ScanPages(pages, scanFlags);
        // Still inside the try: a code thrown here runs finish a second time from the handler. The
        // handle was set to null after closing, so it is not closed twice.
        finish(0);
        WriteDriverLog("ScanPages Finish");
        ClearLogThreadName();
        return result;
    } catch (LONG code) {
        // The cancel has done its work by ending this batch; left set, the flag would carry over
        // to later work.
        if (code == PIX_ERR_CANCEL)
            m_Batch.m_bScanCancel = false;
        try {
            finish(code);
        } catch (LONG) {
            // The code that ended the batch is the one the application hears.
        }
        ClearLogThreadName();
        // The inner handler is finished by now, so this passes on the code that ended the batch
        // and not one thrown by finish.
        throw;
    }
}

// Returns true only when the settings were saved, which tells ScanPages to restore them at the
// end. Running out of paper can also end in true: the scan side and the next place are then set
// for a scan without a sheet.
bool SDK_DRIVERC::SetScanTypeForAutomatic(DWORD) {
    if (DocumentPlace.GetLong(0) != AutomaticDocumentPlace)
        return false;
    WriteDriverLog("SetScanTypeForAutomatic start");
    // With blank skip on, one side is left alone: the back when ReverseScanType is 0, the front
    // otherwise. RestoreScanTypeTags makes the opposite comparison.
    if (TagBlankSkip.GetLong(0) != 0 &&
        m_ScanSupport.m_bQor_Front.load() == (ReverseScanType.GetLong(0) != 0)) {
        WriteDriverLog("SetScanTypeForAutomatic does nothing");
        return false;
    }
    SavedScanTypeTags& saved = m_ScanFlow.m_SavedScanType;
    // Saved before the sheet is loaded, because SetScanSideTagForFeeder may overwrite the blank
    // skip.
    saved.bSaved = true;
    saved.lDocumentPlace = DocumentPlace.GetLong(0);
    saved.lScanningSide = ScanningSide.GetLong(0);
    saved.lBlankSkip = TagBlankSkip.GetLong(0);
    saved.lSpreadSize = TagSpreadSize.GetLong(0);
    try {
        // A page waiting in either buffer means there is already something to deliver, so no
        // further sheet is loaded.
        if (!m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() &&
            !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent())
            ObjectPosition(1);
        SetScanSideTagForFeeder();
        m_Panel.m_ManualFeedPanelWait.SetSecondOwner(NextPlaceAfterFeed);
    } catch (LONG code) {
        // Only an empty feeder with ManualFeedEx at 0 is turned into a scan without paper; every
        // other code, and an empty feeder in a manual-feed mode, goes to the caller.
        if (code != PIX_ERR_NOPAGE || ManualFeedEx.GetLong(0) != 0)
            throw;
        ScanSide.SetLong(0, ScanSideWithoutPaper);
        m_Panel.m_ManualFeedPanelWait.SetSecondOwner(NextPlaceAfterNoPaper);
    }
    WriteDriverLog("SetScanTypeForAutomatic end");
    return true;
}

void SDK_DRIVERC::RestoreScanTypeTags(DWORD, LONG code) {
    if (DocumentPlace.GetLong(0) != AutomaticDocumentPlace)
        return;
    WriteDriverLog("RestoreScanTypeTags start");
    // Applies only to a batch that ended without error; after an error code the settings are
    // restored whichever side is current.
    if (code == 0 && TagBlankSkip.GetLong(0) != 0 &&
        m_ScanSupport.m_bQor_Front.load() == (ReverseScanType.GetLong(0) == 0)) {
        WriteDriverLog("RestoreScanTypeTags does nothing");
        return;
    }
    SavedScanTypeTags& saved = m_ScanFlow.m_SavedScanType;
    DocumentPlace.SetLong(0, saved.lDocumentPlace);
    ScanningSide.SetLong(0, saved.lScanningSide);
    TagBlankSkip.SetLong(0, saved.lBlankSkip);
    TagSpreadSize.SetLong(0, saved.lSpreadSize);
    saved.bSaved = false;
    // Must follow the restore of the blank skip above: on the running scan thread, a second value
    // in the tag replaces the one just put back.
    if (IsScanThread() && IsScanThreadRunning() && TagBlankSkip.GetLength() > 1)
        TagBlankSkip.SetLong(0, TagBlankSkip.GetLong(1));
    WriteDriverLog("RestoreScanTypeTags end");
}

// Turns the feeder option into a scan side: 0 gives 0, 1 gives 2 and 2 gives 6. Any other option
// leaves ScanSide as it was.
void SDK_DRIVERC::SetScanSideTagForFeeder() {
    WriteDriverLog("SetScanSideTagForFeeder");
    switch (FeederAutomaticOption.GetLong(0)) {
        case 0:
            ScanSide.SetLong(0, 0);
            break;
        case 1:
            ScanSide.SetLong(0, 2);
            break;
        case 2:
            ScanSide.SetLong(0, 6);
            break;
        default:
            break;
    }
    if (IsScanThread() && IsScanThreadRunning() && TagBlankSkip.GetLength() > 1)
        TagBlankSkip.SetLong(0, TagBlankSkip.GetLong(1));
}

void SDK_DRIVERC::SetNextDocumentPlace() {
    WriteDriverLog("SetNextDocumentPlace");
    const LONG next = m_Panel.m_ManualFeedPanelWait.SecondOwner();
    if (next == NoNextDocumentPlace)
        return;
    // An automatic place with next place 2 stays automatic and only has its scan side set again.
    // With next place 1 it becomes 1, and a place that was not automatic takes the next place in
    // either case.
    if (DocumentPlace.GetLong(0) != AutomaticDocumentPlace || next != NextPlaceAfterFeed)
        DocumentPlace.SetLong(0, next);
    else
        SetScanSideTagForFeeder();
}

void SDK_DRIVERC::ScanBatchStart(DWORD scanFlags) {
    RunHook(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::BatchStart, __LINE__,
            [&] { _ScanBatchStart(scanFlags); });
}

void SDK_DRIVERC::ScanBatchFinish(DWORD scanFlags) {
    RunHook(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::BatchFinish, __LINE__,
            [&] { _ScanBatchFinish(scanFlags); });
}

void SDK_DRIVERC::ScanPageFinish(DWORD scanFlags) {
    RunHook(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::PageFinish, __LINE__,
            [&] { _ScanPageFinish(scanFlags); });
}

void SDK_DRIVERC::ScanCancel(DWORD scanFlags) {
    RunHook(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::Cancel, __LINE__,
            [&] { _ScanCancel(scanFlags); });
}

void SDK_DRIVERC::ScanStop(DWORD scanFlags) {
    RunHook(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::Stop, __LINE__, [&] { _ScanStop(scanFlags); });
}

void SDK_DRIVERC::ScanReadPanel() {
    RunHook(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::ReadPanel, __LINE__,
            [&] { _ScanReadPanel(); });
}

// Does not use RunHook because the code must also be kept in m_lLastScanError, which the page and
// batch finish read. A cancel is kept there too, before its flag is cleared.
void SDK_DRIVERC::ScanPageStart(DWORD scanFlags) {
    ResetLogElapsedTime();
    BusyBit marked(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::PageStart);
    try {
        _ScanPageStart(scanFlags);
    } catch (LONG code) {
        m_ScanFlow.m_lLastScanError = code;
        if (code == PIX_ERR_CANCEL)
            m_Batch.m_bScanCancel = false;
        throw;
    }
}

void SDK_DRIVERC::ScanForwardTags(DWORD scanFlags) {
    BusyBit marked(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::TagForwarding);
    try {
        _ScanForwardTags(scanFlags);
    } catch (LONG code) {
        m_ScanFlow.m_lLastScanError = code;
        tovex::commands::LogThrowLine(HookSource, __LINE__, code);
        throw;
    }
}

// Marks no busy bit, as ScanHookBusy has one for the first read only.
void SDK_DRIVERC::ScanReadData(SDKMsgC** message, DWORD scanFlags) {
    try {
        _ScanReadData(message, scanFlags);
    } catch (LONG code) {
        // The first end of zone of a page hands a pending separation to the TWAIN side. The saved
        // flag is set even when nothing is pending, so later zones of the same page do not hand
        // over again.
        if (code == PIX_ERR_ENDZONE && IsScanDialogMode() && !m_ScanFlow.m_bTwainBatchSepSaved) {
            m_ScanFlow.m_bTwainBatchSepSaved = true;
            if (m_ScanFlow.m_bTwainExecBatchSep) {
                m_ScanFlow.m_bTwainExecBatchSep = false;
                TwainExecBatchSep(0);
            }
        }
        // The end of a zone and a batch separation are ordinary ends of reading, so they do not
        // count as the page's error.
        if (code != PIX_ERR_ENDZONE && code != PIX_ERR_BATCHSEP)
            m_ScanFlow.m_lLastScanError = code;
        throw;
    }
}

void SDK_DRIVERC::ScanReadFirstData(SDKMsgC**, DWORD) {
    BusyBit marked(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::ReadDataFirst);
    m_Panel.m_ManualFeedPanelWait.Reset(true);
    // With the same mode on both sides the computed transfer serves the next page too; otherwise
    // it has to be computed again for this side.
    if (!m_ScanFlow.m_bFrontBackSame) {
        m_ScanFlow.m_bTransferSetupValid = false;
    }
    PatchCodeBatchPartitionProc();
}

void SDK_DRIVERC::ScanPageToAppFinish(LONG) {
    WriteDriverLog("ScanPageToAppFinish");
    // The order of the tests matters: the pending windows are counted down only while ScanAhead is
    // off, and the thread is waited for only when the countdown says so.
    if (ScanAhead.GetLong(0) == 0 && CountDownPendingWindows() && IsScanThreadRunning() &&
        m_Batch.m_hScanThread != nullptr) {
        WriteDriverLog("WaitForSingleObject(m_hScanPages)");
        WaitForSingleObject(m_Batch.m_hScanThread, PageToAppScanWaitMs);
    }
    // Taken after the wait, so the time spent waiting for the scan thread does not count as time
    // since the last page.
    m_ScanFlow.m_dwLastPageToAppTick = GetTickCount();
}

// Serves two callers: the application before a batch, and the scan thread inside ScanPages.
// m_bInScanPages tells them apart and decides who handles the stop key, records the batch's place
// and puts the place back.
bool SDK_DRIVERC::ScanPageLoaded(DWORD scanFlags) {
    DriverLogPrintf("ScanPageLoaded START %d", static_cast<int>(scanFlags));
    m_Batch.m_bScanCancel = false;
    const LONG notedPlace = DocumentPlace.GetLong(0);
    BusyBit marked(m_ScanFlow.m_ScanHookBusy, ScanHookBusy::PageLoaded);
    CheckArea();
    // Inside ScanPages this is left to finish, which puts back the place noted at the batch's
    // start; doing it here would undo a place chosen during the batch.
    const auto putPlaceBack = [&] {
        if (!m_Commands.m_bInScanPages)
            DocumentPlace.SetLong(0, notedPlace);
    };
    try {
        m_ScanFlow.m_bInScanPageLoaded = true;
        m_Commands.m_lCompressionOfBatch = Compression.GetLong(0);
        m_ScanFlow.m_bFrontBackSame = IsFrontBackModeSame();
        m_ScanFlow.m_bSameSettingsBothSides = IsSameSettingsBothSides();
        ResetIfParametersChanged();
        QorDeviceLock();
        TestUnitReadyWithWait(-1, -1);
        // A filter thread that failed in an earlier batch does not stop this one's panel wait.
        m_Messages.m_bFilterThreadFailed = false;
        if (!m_Commands.m_ScannerState.bScan)
            ExchangePanelValue(0);
        // The stop key pressed between batches ends the next one before it loads a sheet,
        // unless it cleared the error that ended the batch before: that press is dropped here
        // with every key the panel holds (whether or not its poll has reached the latches yet,
        // so that it cannot stop the batch a sheet later instead).
        if (!m_Commands.m_bInScanPages && ScanAhead.GetLong(0) == 0) {
            // Reads and clears the flag in one step, so the finished batch's error excuses one
            // page-loaded question and not the following ones.
            if (m_ScanFlow.m_bStopKeyOwedToError.exchange(false)) {
                PanelReadRecord record{};
                GetReadPanel(&record);
                ClearPanelKeyLatches();
                m_Panel.m_bPanelStopRequest = false;
                WriteDriverLog("ScanPageLoaded : the stop key cleared the scanner's error");
            } else if (TakeNextPageStopKey()) {
                tovex::commands::LogThrowLine(HookSource, __LINE__, PIX_ERR_NOPAGE);
                throw static_cast<LONG>(PIX_ERR_NOPAGE);
            }
        }
        if (!m_Commands.m_bInScanPages)
            m_ScanFlow.m_lDocumentPlaceOfBatch = DocumentPlace.GetLong(0);
        SetScanTypeForAutomatic(scanFlags);
        const bool loaded = _ScanPageLoaded(scanFlags);
        m_ScanFlow.m_bInScanPageLoaded = false;
        // With a scan already on the scanner the lock is kept, and ScanPages gives it back as its
        // first device step.
        if (!m_Commands.m_ScannerState.bScan)
            QorDeviceUnlock();
        putPlaceBack();
        WriteDriverLog("ScanPageLoaded END");
        return loaded;
    } catch (LONG) {
        // Without a scan on the scanner no batch follows that would release the lock: it is
        // given back here, so that the monitor and other programs are not shut out.
        try {
            if (!m_Commands.m_ScannerState.bScan)
                QorDeviceUnlock();
            putPlaceBack();
        } catch (LONG) {
            // The check's own failure is what the application hears.
        }
        m_ScanFlow.m_bInScanPageLoaded = false;
        WriteDriverLog("ScanPageLoaded throw");
        throw;
    }
}

// The driver class's forwarded tags are the framework's; the model gives its own.
void SDK_DRIVERC::_ScanForwardTags(DWORD scanFlags) {
    SDKDriverBaseC::ScanForwardTags(scanFlags);
}
