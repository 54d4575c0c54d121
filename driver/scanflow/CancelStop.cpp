// Cancel and stop of a batch. A cancel drops the batch: the scanner and the scan variables are
// reset and the batch ends with PIX_ERR_CANCEL, whatever the reset answers. A stop keeps the
// pages scanned so far and ends the feeding: during a scan-ahead batch the scanner hears STOP
// BATCH and the stop key is latched, and the batch finish erases what the scanner still holds.
// A stop asked for while the batch finish runs is not recorded.
#include "IsisErrorCodes.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

void SDK_DRIVERC::SetScanCancel() {
    WriteDriverLog("Set ScanCancel Start");
    SDKDeviceDriverC::SetScanCancel();
    WriteDriverLog("Set ScanCancel End");
}

// A STOP BATCH that fails passes out; the lock is left on the way.
void SDK_DRIVERC::SetScanStop() {
    WriteDriverLog("Set SetScanStop Start");
    if (m_ScanSteps.m_bScanBatchFinish) {
        WriteDriverLog("Set SetScanStop is skipped because m_bScanBatchFinish");
        return;
    }
    CSectionLock lock(&m_ScanSteps.m_csStop);
    SDKDeviceDriverC::SetScanStop();
    if (IsScanThreadRunning()) {
        WriteDriverLog("m_bScanning = true");
        if (m_Panel.m_bScanAheadOn) {
            StopBatch();
        }
        SetStopKeyLatch(true);
    } else {
        WriteDriverLog("m_bScanning = false");
    }
    WriteDriverLog("Set SetScanStop End");
}

// The cancel ends with PIX_ERR_CANCEL also when a step of the reset fails: the batch is dropped
// either way, and the application must hear that it was cancelled.
void SDK_DRIVERC::_ScanCancel(DWORD scanFlags) {
    WriteDriverLog("ScanCancel Start");
    SDKDeviceDriverC::ScanCancel(scanFlags);
    try {
        ScanCancelCommon();
    } catch (LONG code) {
        DriverLogPrintf("ScanCancel ScanCancelCommon throw %d", static_cast<int>(code));
    }
    WriteDriverLog("ScanCancel End");
    DriverLogPrintf("CancelStop(%d) : throw %d", __LINE__, static_cast<int>(PIX_ERR_CANCEL));
    throw PIX_ERR_CANCEL;
}

void SDK_DRIVERC::_ScanStop(DWORD scanFlags) {
    WriteDriverLog("ScanStop Start");
    SDKDeviceDriverC::ScanStop(scanFlags);
    SetScanStop();
    if (m_Panel.m_bScanAheadOn) {
        StopBatch();
        m_ScanSteps.m_bEraseAtBatchFinish = true;
        m_Batch.m_bScanStop = true;
        SetStopKeyLatch(false);
    }
    WriteDriverLog("ScanStop End");
}

void SDK_DRIVERC::SetStopKeyLatch(bool) {}

bool SDK_DRIVERC::TakeNextPageStopKey() {
    return m_Commands.m_bStopKeyPending.exchange(false);
}

void SDK_DRIVERC::ClearPanelKeyLatches() {
    m_Commands.m_bStartKeyPressed = false;
    m_Commands.m_bStopKeyPressed = false;
    m_Commands.m_bStopKeyPending = false;
}

void SDK_DRIVERC::MeasureAheadonpagescanByScanPageStart() {
    if (m_Lifecycle.m_bTerminating) {
        WriteDriverLog("MeasureAheadonpagescanByScanPageStart PIX_ERR_CANCEL");
        ScanCancel(m_ScanSteps.m_dwCancelArgument);
    }
}

void SDK_DRIVERC::MeasureAheadonpagescanByScanReadData() {
    if (m_Lifecycle.m_bTerminating) {
        WriteDriverLog("MeasureAheadonpagescanByScanReadData PIX_ERR_CANCEL");
        ScanCancel(m_ScanSteps.m_dwCancelArgument);
    }
}
