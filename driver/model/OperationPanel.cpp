// The Varkon Tovex's operation panel: the panel information read of the start-page hook, the
// operation-panel record read and write, the extended key read of ScannerButton, the key
// latches' stop rule, the Start lamp's guard and the panel poll's cache.
#include "model/OperationPanel.h"

#include "logs/DriverLog.h"
#include "model/SDK_VobC.h"

// Turns the panel's key record into driver state. GetReadPanel and ReadOperationPanel fetch the
// 8-byte record and pass Start and Stop presses to the model's latches; ReadPanelKeys fetches it
// too but only returns a bit word. LatchStop picks between two stop latches: Keep when scanning
// ahead or in a batch on its own thread, Next otherwise, with a stop latched earlier able to
// decide the last two cases. TakeNextPageStopKey takes the Next latch, and SetStopKeyLatch sets or
// clears Keep. The lamp guard and the poll timer work independently of the latches.
PanelKeyLatches::StopLatched PanelKeyLatches::LatchStop(bool scanAhead, bool inBatchOnItsThread) {
    unsigned bits = m_Bits.load();
    // A failed exchange reloads bits, so the choice is made afresh. Example: outside a batch with
    // no latch set, Next is wanted; if another thread sets Keep first, the second pass finds it
    // and returns Unchanged.
    for (;;) {
        unsigned wanted = bits;
        StopLatched outcome = StopLatched::Unchanged;
        if (scanAhead) {
            wanted |= KeepStopOnButton;
            outcome = StopLatched::Keep;
        } else if (inBatchOnItsThread) {
            // A Next latch that is already set is not turned into Keep: the word stays as it is,
            // and the stop still waits for TakeNextPageStopKey.
            if ((bits & NextStopOnButton) == 0) {
                wanted |= KeepStopOnButton;
                outcome = StopLatched::Keep;
            } else {
                outcome = StopLatched::NextKept;
            }
        } else if ((bits & KeepStopOnButton) == 0) {
            wanted |= NextStopOnButton;
            outcome = StopLatched::Next;
        }
        // Both stop latches are looked at and changed in one step.
        if (wanted == bits || m_Bits.compare_exchange_weak(bits, wanted))
            return outcome;
    }
}

StartLedGuard::StartLedGuard(SDK_DRIVERC& driver, LONG value) : m_Driver(driver) {
    try {
        m_lOldValue = m_Driver.ExchangePanelValue(value);
        // Set only after the exchange succeeded, so the destructor never writes back an old value
        // that was not read.
        m_bDone = true;
    } catch (LONG code) {
        DriverLogPrintf("StartLedGuard: the lamp was not set (%d)", static_cast<int>(code));
    }
}

StartLedGuard::~StartLedGuard() {
    if (!m_bDone)
        return;
    // An exception leaving a destructor would end the process, so a failure to restore the lamp is
    // only logged.
    try {
        m_Driver.ExchangePanelValue(m_lOldValue);
    } catch (LONG code) {
        DriverLogPrintf("StartLedGuard: the lamp was not given back (%d)", static_cast<int>(code));
    }
}

PanelPollTimer& PanelPollTimer::Instance() {
    static PanelPollTimer timer;
    return timer;
}

void PanelPollTimer::Set(const LONG* flags) {
    std::lock_guard<std::mutex> hold(m_Lock);
    // Null drops the cached reading, so the next IsFresh answers false whatever the tick.
    if (flags == nullptr) {
        m_bValid = false;
        return;
    }
    m_lFlags = *flags;
    m_dwTick = GetTickCount();
    m_bValid = true;
}

bool PanelPollTimer::IsFresh() {
    std::lock_guard<std::mutex> hold(m_Lock);
    // The unsigned difference survives the tick counter's wrap: a stamp of 0xFFFFFFF0 read at 0x10
    // gives 0x20, or 32 ms.
    if (m_bValid && GetTickCount() - m_dwTick < Period)
        return true;
    // Forgetting an expired reading keeps it from looking fresh again once the tick counter has
    // gone full circle.
    m_bValid = false;
    return false;
}

namespace {

// The panel record read (READ type 0x84, identification `identification`, 8 bytes); a failure
// is thrown.
void ReadPanelRecord(SDK_DRIVERC& driver, VobPanel::PanelData& data, DWORD identification = 0) {
    VobPanel::ReadCDB cdb;
    cdb.TransferIdentification().SetWord(identification);
    driver.ExecuteReadData(&cdb, &data, data.GetSize());
}

LONG Flag(SDKCmdFieldC& field) {
    return field.GetBits() != 0 ? 1 : 0;
}

}  // namespace

// A batch runs on the calling thread: the page loop runs and the caller is the thread that
// scans (the scan thread, or the application's thread standing in for it at a page set-up).
static bool InBatchOnItsThread(const SDK_DRIVERC& driver, bool inScanPages) {
    return inScanPages && driver.IsScanThread();
}

// Before the start no command is sent and the caller gets a zeroed record. Null is accepted: the
// keys are still read and latched, and null is returned.
PanelReadRecord* SDK_VobC::GetReadPanel(PanelReadRecord* record) {
    WriteDriverLog("SDK_VobC::GetReadPanel Start");
    PanelReadRecord read{};
    if (IsStarted()) {
        VobPanel::PanelData data("ReadCDBData");
        ReadPanelRecord(*this, data);
        // Both keys at once count as Start only.
        read.StartKey = Flag(data.StartKey());
        // With both keys down StartKey is 1 and StopKey 0, so the branch below latches no stop.
        read.StopKey = read.StartKey == 0 ? Flag(data.StopKey()) : 0;
        read.CountOnlyKey = Flag(data.CountOnlyKey());
        read.MFKey = Flag(data.MFKey());
        read.NewFileKey = Flag(data.SeparationKey());
        read.PanelCounter = data.PanelCounter().GetDword();
        read.StartLED = Flag(data.StartLED());
        if (read.StartKey != 0) {
            WriteDriverLog("GetReadPanel StartKey Check  StartKey ON");
            m_Vob.m_Latches.LatchStart();
        }
        if (read.StopKey != 0) {
            WriteDriverLog("GetReadPanel StopKey Check  StopKey ON");
            const auto outcome = m_Vob.m_Latches.LatchStop(
                ScanAhead.GetLong(0) != 0, InBatchOnItsThread(*this, m_Commands.m_bInScanPages));
            if (outcome == PanelKeyLatches::StopLatched::Next) {
                WriteDriverLog("m_bNextStopOnBotton==true");
            } else if (outcome == PanelKeyLatches::StopLatched::Unchanged) {
                // Unchanged comes back only outside a batch with Keep already set, which is why
                // this line can state the Keep latch without testing it.
                WriteDriverLog("m_bKeepStopOnButton==true");
                DriverLogPrintf(
                    "m_bNextStopOnBotton=%s",
                    m_Vob.m_Latches.IsSet(PanelKeyLatches::NextStopOnButton) ? "true" : "false");
            }
        }
        WriteDriverLog("SDK_VobC::GetReadPanel End");
    }
    if (record != nullptr)
        *record = read;
    return record;
}

// Unlike GetReadPanel, this reads without asking whether the driver has started, and reports and
// latches Start and Stop independently when both are down. The caller's record is written only
// after the read succeeded, so a thrown failure leaves it untouched.
void SDK_VobC::ReadOperationPanel(OperationPanelRecord* record) {
    if (record == nullptr)
        throw PIX_ERR_PARAM;
    VobPanel::PanelData data("ReadData");
    ReadPanelRecord(*this, data);
    OperationPanelRecord read{};
    read.StartKey = Flag(data.StartKey());
    read.StopKey = Flag(data.StopKey());
    read.SeparationKey = Flag(data.SeparationKey());
    read.CountOnlyKey = Flag(data.CountOnlyKey());
    read.MFKey = Flag(data.MFKey());
    read.StartLED = Flag(data.StartLED());
    read.JobNumber = data.JobNumber().GetByte();
    read.PanelCounter = static_cast<std::int32_t>(data.PanelCounter().GetDword());
    *record = read;
    if (read.StartKey != 0) {
        WriteDriverLog("ReadOperationPanel StartKey Check  StartKey ON");
        m_Vob.m_Latches.LatchStart();
    }
    if (read.StopKey != 0) {
        WriteDriverLog("ReadOperationPanel StopKey Check  StopKey ON");
        m_Vob.m_Latches.LatchStop(ScanAhead.GetLong(0) != 0,
                                  InBatchOnItsThread(*this, m_Commands.m_bInScanPages));
    }
}

// Sends all six fields below together, so a caller changing one must fill the others from a fresh
// read: a record zeroed but for its job number would also send counter 0 and the lamp off. The
// Start and Stop keys are not copied from the record.
void SDK_VobC::WriteOperationPanel(OperationPanelRecord* record) {
    if (record == nullptr)
        throw PIX_ERR_PARAM;
    VobPanel::SendCDB cdb;
    VobPanel::PanelData data("SendData");
    data.SeparationKey().SetBits(record->SeparationKey != 0 ? 1 : 0);
    data.CountOnlyKey().SetBits(record->CountOnlyKey != 0 ? 1 : 0);
    data.MFKey().SetBits(record->MFKey != 0 ? 1 : 0);
    data.StartLED().SetBits(record->StartLED != 0 ? 1 : 0);
    data.JobNumber().SetByte(static_cast<BYTE>(record->JobNumber));
    data.PanelCounter().SetDword(static_cast<DWORD>(record->PanelCounter));
    ExecuteWriteData(&cdb, &data, data.GetSize());
}

// Leaves the latches alone, so polling the buttons cannot stop a batch. Keys held together add up:
// C and E give 0x80 | 0x200 = 0x280.
LONG SDK_VobC::ReadPanelKeys() {
    VobPanel::PanelData data("ReadData");
    ReadPanelRecord(*this, data);
    struct KeyBit {
        SDKCmdFieldC& field;
        LONG bit;
    };
    // The entries refer to fields inside data, so the table must not outlive it.
    const KeyBit keys[] = {
        {data.StartKey(), ScannerButtonStart},
        {data.StopKey(), ScannerButtonStop},
        {data.Copy(), 0x4},
        {data.File(), 0x8},
        {data.EMail(), 0x10},
        {data.AKey(), 0x20},
        {data.BKey(), 0x40},
        {data.MFKey(), 0x80},           // C
        {data.CountOnlyKey(), 0x100},   // D
        {data.SeparationKey(), 0x200},  // E
        {data.UpKey(), 0x400},
        {data.DownKey(), 0x800},
    };
    LONG word = 0;
    for (const KeyBit& key : keys) {
        if (key.field.GetBits() != 0)
            word |= key.bit;
    }
    return word;
}

// Concerns the Next latch alone; a stop held in Keep is not reported here.
bool SDK_VobC::TakeNextPageStopKey() {
    return m_Vob.m_Latches.Take(PanelKeyLatches::NextStopOnButton);
}

void SDK_VobC::ClearPanelKeyLatches() {
    SDK_DRIVERC::ClearPanelKeyLatches();
    m_Vob.m_Latches.Clear(PanelKeyLatches::StartOnButton | PanelKeyLatches::KeepStopOnButton |
                          PanelKeyLatches::NextStopOnButton);
}

// A pending Next latch is unaffected either way; ClearPanelKeyLatches is what drops both.
void SDK_VobC::SetStopKeyLatch(bool on) {
    if (on) {
        m_Vob.m_Latches.Set(PanelKeyLatches::KeepStopOnButton);
    } else {
        m_Vob.m_Latches.Clear(PanelKeyLatches::KeepStopOnButton);
    }
}
