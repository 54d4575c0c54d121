// The operation panel commands of the maker's driver: the panel read with its cache and key
// flags, the panel SEND of one changed setting between key LOCK and UNLOCK, the key commands,
// the panel-state operations of the settings and the Start LED exchange.
#include "commands/PanelCommands.h"

#include <initializer_list>

#include "panel/QorPanelC.h"
#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

// A null record only drops the valid flag; the old contents stay in m_Record, so a caller must ask
// IsFresh before it trusts GetRecord.
void CPanelReadCache::Store(const PanelReadRecord* record) {
    std::lock_guard<std::mutex> hold(m_Lock);
    if (record == nullptr) {
        m_bValid = false;
        return;
    }
    m_Record = *record;
    // The age counts from the moment of storing, after the panel command has finished, so a slow
    // command does not use up part of the second.
    m_dwStoredAt = GetTickCount();
    m_bValid = true;
}

// Returns a copy made under the lock, so a Store from the other thread cannot leave the caller
// with half of an old record and half of a new one. It does not check validity.
PanelReadRecord CPanelReadCache::GetRecord() const {
    std::lock_guard<std::mutex> hold(m_Lock);
    return m_Record;
}

// The unsigned difference holds across the wrap: stored at 0xFFFFFF00 and asked at 0x100, the age
// is 0x200, or 512 ms, still fresh. Clearing the flag on expiry matters too, because otherwise an
// old record would look fresh again once the tick count had gone all the way round.
bool CPanelReadCache::IsFresh() {
    std::lock_guard<std::mutex> hold(m_Lock);
    // Tick counts wrap: the age is their difference.
    if (m_bValid && GetTickCount() - m_dwStoredAt >= MaximumAge)
        m_bValid = false;
    return m_bValid;
}

// Only sets bits and clears none, so it expects a newly built data block. Flags without an entry
// in the table are ignored. AllPanelKeys (0xFE0007) matches all ten entries and gives the two data
// bytes 0xC0 and 0xFF.
void KeyCommandData::SetKeys(DWORD flags) {
    struct KeyBit {
        DWORD flag;
        size_t field;
    };
    // Pairs a caller's flag with the field's index in KeyCommandData, where the BitField entries 0
    // and 3 count as well. The order is not regular: 0x800000 is the Rotation bit at index 5,
    // while 0x20000 starts at MinusKey, index 6. A change of that layout must be repeated here.
    static constexpr KeyBit Keys[] = {
        {0x1, 1},     {0x2, 2},      {0x4, 4},       {0x20000, 6},   {0x40000, 7},
        {0x80000, 8}, {0x100000, 9}, {0x200000, 10}, {0x400000, 11}, {0x800000, 5},
    };
    for (const KeyBit& key : Keys) {
        if ((flags & key.flag) != 0)
            Field(key.field).SetBits(1);
    }
}

namespace {

// The panel's keys locked for one SEND: unlocked however the SEND ends. A failed unlock after
// a failed SEND is logged; the SEND's own code is what the caller gets.
class PanelKeyLock {
public:
    // If the LOCK throws, the object was never constructed and its destructor does not run, so no
    // UNLOCK follows and the code goes to the caller.
    explicit PanelKeyLock(SDK_DRIVERC& driver) : m_Driver(driver) {
        m_Driver.SetLockKey(AllPanelKeys, 0);
    }
    // Does the unlocking when an exception skipped Unlock. The code is caught here because an
    // exception leaving a destructor would end the process.
    ~PanelKeyLock() {
        if (!m_bReleased) {
            try {
                m_Driver.SetUnlockKey(AllPanelKeys, 0);
            } catch (LONG code) {
                DriverLogPrintf("SetUnlockKey error %d", static_cast<int>(code));
            }
        }
    }
    PanelKeyLock(const PanelKeyLock&) = delete;
    PanelKeyLock& operator=(const PanelKeyLock&) = delete;
    // The flag is set before the command, so that when the UNLOCK throws, the code reaches the
    // caller and the destructor does not send the command again.
    void Unlock() {
        m_bReleased = true;
        m_Driver.SetUnlockKey(AllPanelKeys, 0);
    }

private:
    SDK_DRIVERC& m_Driver;
    bool m_bReleased = false;
};

// Sets one bit field (as 0 or 1); whether it changed.
bool Change(SDKCmdFieldC& field, bool on) {
    const bool changed = (field.GetBits() != 0) != on;
    field.SetBits(on ? 1 : 0);
    return changed;
}

// Of a group of exclusive bits, only `chosen` set for a non-zero value; a zero value leaves
// them as read but still asks for the SEND when `chosen` is set.
bool Choose(std::initializer_list<SDKCmdFieldC*> group, SDKCmdFieldC& chosen, BYTE value) {
    if (value == 0)
        return chosen.GetBits() != 0;
    bool changed = false;
    // Change stands before the `||` on purpose: the other way round, the first change would
    // short-circuit the rest and leave their bits as read.
    for (SDKCmdFieldC* field : group)
        changed = Change(*field, field == &chosen) || changed;
    return changed;
}

}  // namespace

// Returns the pointer it was given. A null record is allowed; the read then still serves the cache
// and the key flags. A scanner that is not started gives an all-zero record, and a fresh cache
// answers without a command and without raising the key flags again. If the command throws, cache
// and flags stay as they were.
PanelReadRecord* SDK_DRIVERC::GetReadPanel(PanelReadRecord* record) {
    WriteDriverLog("GetReadPanel Start");
    PanelReadRecord read{};
    if (!IsStarted()) {
        if (record != nullptr)
            *record = read;
        return record;
    }
    if (m_Commands.m_PanelReadCache.IsFresh()) {
        if (record != nullptr)
            *record = m_Commands.m_PanelReadCache.GetRecord();
        return record;
    }
    PanelRead::ReadCDB cdb;
    PanelRead::ReadCDBData data;
    // The length asked for is taken from the field layout, 8 bytes, so it follows any change made
    // to ReadCDBData.
    cdb.TransferLength().SetTriple(static_cast<DWORD>(data.GetSize()));
    ExecuteReadData(&cdb, &data, data.GetSize());
    read.StartKey = data.StartKey().GetBits() != 0;
    read.StopKey = data.StopKey().GetBits() != 0;
    read.AE = data.AE().GetBits() != 0;
    read.NPNegative = data.NPNegative().GetBits() != 0;
    read.NPPositive = data.NPPositive().GetBits() != 0;
    read.NPAuto = data.NPAuto().GetBits() != 0;
    read.BorderNone = data.BorderNone().GetBits() != 0;
    read.BorderFraming = data.BorderFraming().GetBits() != 0;
    read.BorderErase = data.BorderErase().GetBits() != 0;
    read.BorderMargin = data.BorderMargin().GetBits() != 0;
    read.Brightness = data.Brightness().GetByte();
    read.AEIntensity = data.AEIntensity().GetByte();
    read.NumberOfPages = data.NumberOfPages().GetByte();
    read.Rotation = data.Rotation().GetBits() != 0;
    // The flag is only raised here; a later read with the key up does not clear it.
    if (read.StartKey != 0) {
        WriteDriverLog("GetReadPanel StartKey Check  StartKey ON");
        m_Commands.m_bStartKeyPressed = true;
    }
    if (read.StopKey != 0) {
        WriteDriverLog("GetReadPanel StopKey Check  StopKey ON");
        // A stop seen with ScanAhead on is pressed at once. Without it, the scan thread inside the
        // pages presses it unless a stop is already pending, and a read from anywhere else only
        // marks it pending, provided none is pressed yet.
        if (ScanAhead.GetLong(0) != 0) {
            m_Commands.m_bStopKeyPressed = true;
        } else if (IsScanThread() && m_Commands.m_bInScanPages) {
            if (!m_Commands.m_bStopKeyPending)
                m_Commands.m_bStopKeyPressed = true;
        } else if (!m_Commands.m_bStopKeyPressed) {
            m_Commands.m_bStopKeyPending = true;
        }
    }
    m_Commands.m_PanelReadCache.Store(&read);
    WriteDriverLog("GetReadPanel End");
    if (record != nullptr)
        *record = read;
    return record;
}

// Changes one setting by read, modify and write: the data block carries all settings together, so
// the others are filled from the panel first and sent back as they were. `value` serves every
// selector but 0x1000000, which takes `counter`.
void SDK_DRIVERC::Send(DWORD selector, BYTE value, LONG counter) {
    if (!IsStarted())
        return;
    // Locked before the read, so that a key pressed in between cannot change a setting that the
    // SEND would then overwrite with its older value.
    PanelKeyLock keys(*this);
    PanelReadRecord panel{};
    GetReadPanel(&panel);
    SendCDB cdb;
    SendCDBData data;
    cdb.DataTypeCode().SetByte(0x84);
    // Eight bytes: two of bits, Brightness, AEIntensity and the four of PanelCounter. The count
    // given to ExecuteWriteData below must agree.
    cdb.TransferLength().SetTriple(8);
    data.AE().SetBits(panel.AE != 0);
    data.BorderMargin().SetBits(panel.BorderMargin != 0);
    data.BorderErase().SetBits(panel.BorderErase != 0);
    data.BorderFraming().SetBits(panel.BorderFraming != 0);
    data.BorderNone().SetBits(panel.BorderNone != 0);
    data.NPAuto().SetBits(panel.NPAuto != 0);
    data.NPPositive().SetBits(panel.NPPositive != 0);
    data.NPNegative().SetBits(panel.NPNegative != 0);
    data.Brightness().SetByte(panel.Brightness);
    data.AEIntensity().SetByte(panel.AEIntensity);
    data.PanelCounter().SetDword(panel.PanelCounter);
    // Pointers to the fields inside `data`, so the groups are usable only while it lives. Each
    // group lists bits of which one at most should be set after a choice.
    const auto border = {&data.BorderMargin(), &data.BorderErase(), &data.BorderFraming(),
                         &data.BorderNone()};
    const auto negativePositive = {&data.NPAuto(), &data.NPPositive(), &data.NPNegative()};
    bool needed = false;
    switch (selector) {
        case 4:
            needed = Change(data.AE(), value != 0);
            break;
        case 8:
            needed = Choose(border, data.BorderMargin(), value);
            break;
        case 16:
            needed = Choose(border, data.BorderErase(), value);
            break;
        case 32:
            needed = Choose(border, data.BorderFraming(), value);
            break;
        case 64:
            needed = Choose(border, data.BorderNone(), value);
            break;
        case 128:
            needed = Choose(negativePositive, data.NPAuto(), value);
            break;
        case 256:
            needed = Choose(negativePositive, data.NPPositive(), value);
            break;
        case 512:
            needed = Choose(negativePositive, data.NPNegative(), value);
            break;
        // The comparison comes before the write; afterwards it would always find them equal. The
        // next two cases keep the same order.
        case 1024:
            needed = data.Brightness().GetByte() != value;
            data.Brightness().SetByte(value);
            break;
        case 2048:
            needed = data.AEIntensity().GetByte() != value;
            data.AEIntensity().SetByte(value);
            break;
        case 0x1000000:
            needed = data.PanelCounter().GetDword() != static_cast<DWORD>(counter);
            data.PanelCounter().SetDword(static_cast<DWORD>(counter));
            break;
        // An unknown selector sends no setting, though the keys have been locked and the panel
        // read by then.
        default:
            break;
    }
    if (needed) {
        WriteDriverLog("before Send");
        try {
            ExecuteWriteData(&cdb, &data, 8);
        } catch (LONG) {
            WriteDriverLog("Send error");
            throw;
        }
        WriteDriverLog("after Send");
    }
    // Called openly rather than left to the destructor, so that a failed UNLOCK after a good SEND
    // is reported to the caller instead of just logged.
    keys.Unlock();
}

void SDK_DRIVERC::ReservedPanelOperation(LONG) {}

void SDK_DRIVERC::PollScannerPanel() {}

void SDK_DRIVERC::BeforePageSizeRequest() {}

void SDK_DRIVERC::SetLockKey(DWORD keys, LONG) {
    if (!IsStarted() || !m_Commands.m_bKeyLockSupported)
        return;
    LockKeyCDB cdb;
    LockKeyCDBData data;
    data.SetKeys(keys);
    WriteDriverLog("before SetLockKey");
    try {
        ExecuteWriteData(&cdb, &data, 2);
    } catch (LONG) {
        WriteDriverLog("error SetLockKey");
        throw;
    }
    WriteDriverLog("after SetLockKey");
}

// Unlike the LOCK, a failed UNLOCK is tried a second time, as giving up would leave the operator
// with dead keys. The code of the second failure passes to the caller.
void SDK_DRIVERC::SetUnlockKey(DWORD keys, LONG) {
    if (!IsStarted() || !m_Commands.m_bKeyLockSupported)
        return;
    UnlockKeyCDB cdb;
    UnlockKeyCDBData data;
    data.SetKeys(keys);
    WriteDriverLog("before SetUnlockKey");
    try {
        ExecuteWriteData(&cdb, &data, 2);
    } catch (LONG) {
        WriteDriverLog("SetUnlockKey error");
        ExecuteWriteData(&cdb, &data, 2);
    }
    WriteDriverLog("after SetUnlockKey");
}

LONG SDK_DRIVERC::GetCurrentJobNumber() {
    return 0;
}

void SDK_DRIVERC::SetCurrentJobNumber(LONG) {}

std::string SDK_DRIVERC::ReadJobData(LONG) {
    return {};
}

void SDK_DRIVERC::SendJobData(LONG, const char*) {}

// 0 means no panel in use; otherwise bit 0x4 of the panel's state decides between 2 and 1.
// SetPanelStateByType takes the same 1 and 2 and turns them into states 1 and 4.
LONG SDK_DRIVERC::GetPanelState() {
    if (PanelMode.GetLong(0) == 0 || m_Panel.m_pQorPanel == nullptr)
        return 0;
    return (m_Panel.m_pQorPanel->GetPanelState(0) & 0x4) != 0 ? 2 : 1;
}

void SDK_DRIVERC::SetPanelStateByType(LONG type) {
    if (PanelMode.GetLong(0) == 0 || m_Panel.m_pQorPanel == nullptr)
        return;
    // Through the driver's own operation, so that the model's panel state is the one set.
    if (type == 1)
        SetPanelState(1, 0);
    else if (type == 2)
        SetPanelState(4, 0);
}

HWND SDK_DRIVERC::GetPanelWindowHandle() {
    return m_Panel.m_pQorPanel != nullptr ? m_Panel.m_pQorPanel->GetPanelWindow() : nullptr;
}

const char* SDK_DRIVERC::GetPanelStatusText() {
    return "";
}

// The text is ignored; the result only tells whether PanelMode is on.
LONG SDK_DRIVERC::SetPanelStatusText(const char*) {
    return PanelMode.GetLong(0);
}

void SDK_DRIVERC::WriteOperationPanel(OperationPanelRecord*) {}

void SDK_DRIVERC::ReadOperationPanel(OperationPanelRecord*) {}

void SDK_DRIVERC::SendPanelBitmap(LONG_PTR, LONG_PTR) {}

// Returns the previous StartLED. The whole record is written back, so read and write stay under
// one lock; otherwise WriteCurrentJob, which shares it, could have its job number overwritten by
// an older one.
LONG SDK_DRIVERC::ExchangePanelValue(LONG startLed) {
    CSectionLock hold(&m_Panel.m_csPanelValue);
    OperationPanelRecord record{};
    ReadOperationPanel(&record);
    const LONG previous = record.StartLED;
    record.StartLED = startLed;
    WriteOperationPanel(&record);
    return previous;
}

void SDK_DRIVERC::WriteCurrentJob(LONG job) {
    CSectionLock hold(&m_Panel.m_csPanelValue);
    OperationPanelRecord record{};
    ReadOperationPanel(&record);
    record.JobNumber = job;
    WriteOperationPanel(&record);
}
