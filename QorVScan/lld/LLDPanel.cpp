// The scanner's panel and chute: key presses kept for the driver and for the power-key wake-up,
// the panel and sensor reads, display pictures sent through the control thread (a repeat within
// 500 ms dropped), the STOP key that clears an error, and the business-card chute's picture and
// solenoid kept in step with its sensor.
#include <algorithm>
#include <cstring>
#include <new>

#include "LLDStatus.h"
#include "lld/CQorSharedState.h"
#include "lld/CQorVSLLD.h"
#include "trace/CQorTrace.h"

namespace {

// LLDButtonInfo: byte 0 bit 7 a new press; the keys in bytes 1 and 2.
constexpr BYTE kNewPress = 0x80;
struct KeyBit {
    int byte;
    BYTE mask;
    const char* name;
};
// The keys by the names the trace gives them, with where the panel answer puts them (byte,
// mask).
struct PanelKey {
    KeyBit key;
    int answerByte;
    BYTE answerMask;
};
constexpr PanelKey kPanelKeys[] = {
    {{2, 0x08, "start"}, 0, 0x80}, {{2, 0x10, "stop"}, 0, 0x40}, {{2, 0x02, "up"}, 0, 0x02},
    {{2, 0x04, "down"}, 0, 0x01},  {{1, 0x01, "Ez1"}, 1, 0x80},  {{2, 0x01, "Ez2"}, 1, 0x40},
    {{1, 0x40, "Ez3"}, 1, 0x20},   {{1, 0x20, "a"}, 1, 0x10},    {{1, 0x10, "b"}, 1, 0x08},
    {{1, 0x08, "c"}, 1, 0x04},     {{1, 0x04, "d"}, 1, 0x02},    {{1, 0x02, "e"}, 1, 0x01},
};
constexpr KeyBit kStopKey{2, 0x10, "stop"};
constexpr KeyBit kPowerKey{2, 0x20, "power"};
// GetSensorStatus: bit 3 the chute open, bit 1 clear a sheet still in the path.
constexpr BYTE kChuteOpenBit = 0x08;
constexpr BYTE kPathClearBit = 0x02;
constexpr BYTE kPanelIllegalRequest = 5;
constexpr WORD kPanelInvalidFieldCode = 0x2C00;
constexpr WORD kParameterListLengthCode = 0x1A00;
constexpr WORD kInvalidCommandFieldCode = 0x2400;
constexpr WORD kPanelNoAnswerQualifier = 0x0100;
constexpr WORD kDisplayPictureQualifier = 100;
constexpr DWORD kReadCommandSize = 10;

CQorTrace& PanelTrace() {
    return CQorTrace::Get();
}

bool IsPressed(const BYTE* keys, const KeyBit& key) {
    return (keys[0] & kNewPress) != 0 && (keys[key.byte] & key.mask) != 0;
}

// The display record last sent by any virtual scanner of the process, and when.
struct LastDisplay {
    std::mutex lock;
    BYTE record[CQorVSLLD::kDisplayRecordSize] = {};
    bool set = false;
    DWORD tick = 0;
};

LastDisplay& LastDisplayRecord() {
    static LastDisplay last;
    return last;
}

}  // namespace

// --- keys ---

bool CQorVSLLD::ReadButtons() {
    unsigned cleared = 0;
    {
        std::lock_guard<std::mutex> hold(m_keysLock);
        cleared = m_keysCleared;
    }
    BYTE record[CQorLLD::kButtonInfoSize] = {};
    if (!m_LLD || m_LLD->ReadPushButton(record) == 0) {
        if (ReadLLDStatus() != tovex::lld::LLD_REGISTER_READ_FAILED)
            return false;
        // A lost scanner reads as a stop press, unless the scanner was found again (the keys
        // cleared) since this read began: that loss is over with, and its press would end the
        // next batch.
        std::memset(record, 0, sizeof record);
        record[0] = kNewPress;
        record[kStopKey.byte] = kStopKey.mask;
        KeepPress(record, &cleared);
        return true;
    }
    KeepPress(record);
    return true;
}

void CQorVSLLD::TakeInHeldPress() {
    BYTE record[CQorLLD::kButtonInfoSize] = {};
    if (m_LLD && m_LLD->ReadPushButton(record) != 0)
        KeepPress(record);
}

void CQorVSLLD::KeepPress(const BYTE* record, const unsigned* clearedSince) {
    if ((record[0] & kNewPress) == 0)
        return;
    std::lock_guard<std::mutex> hold(m_keysLock);
    if (clearedSince != nullptr && *clearedSince != m_keysCleared) {
        PanelTrace().WriteLine("the lost scanner's stop press is dropped: the keys were cleared");
        return;
    }
    PanelTrace().WriteLine("button pressed!!!!!!!");
    if (IsPressed(record, kStopKey))
        PanelTrace().WriteLine("stop button pushed!!");
    for (auto* keys : {&m_pendingKeys, &m_timerKeys}) {
        for (int index = 1; index <= 5; ++index)
            (*keys)[static_cast<std::size_t>(index)] |= record[index];
        (*keys)[0] = record[0];
        for (const PanelKey& key : kPanelKeys)
            if (IsPressed(keys->data(), key.key))
                PanelTrace().WriteLine(key.key.name);
    }
}

bool CQorVSLLD::HasPendingStopKey() {
    std::lock_guard<std::mutex> hold(m_keysLock);
    return IsPressed(m_pendingKeys.data(), kStopKey);
}

void CQorVSLLD::ClearPendingKeys() {
    std::lock_guard<std::mutex> hold(m_keysLock);
    ++m_keysCleared;
    m_pendingKeys.fill(0);
    m_timerKeys.fill(0);
}

void CQorVSLLD::CheckPowerButton() {
    if (!ReadButtons())
        throw StatusThrown{ReadLLDStatus()};
    {
        std::lock_guard<std::mutex> hold(m_keysLock);
        if (!IsPressed(m_timerKeys.data(), kPowerKey))
            return;
    }
    // The lamp is off only in stand-by: then the power key wakes the scanner.
    if (m_LLD->TestScanner(6, 0, 0, 0) != 0)
        return;
    m_LLD->TestScanner(1, 1, 0, 0);
    SetLampTime(true);
    ChuteCheckWithSolenoid();
    SharedSolenoidWord().Write(1);
    std::lock_guard<std::mutex> hold(m_keysLock);
    m_timerKeys.fill(0);
}

void CQorVSLLD::OnGetButtonInfo(BYTE* buttonInfo) {
    if (buttonInfo == nullptr) {
        PanelTrace().Trace("OnGetButtonInfo error, hEvent = 0x%x, pIndex = 0x%x", 0, 0);
        return;
    }
    std::memset(buttonInfo, 0, CQorLLD::kButtonInfoSize);
    std::lock_guard<std::mutex> hold(m_keysLock);
    if ((m_pendingKeys[0] & kNewPress) == 0)
        return;
    PanelTrace().WriteLine("Button is already pushed.");
    std::memcpy(buttonInfo, m_pendingKeys.data(), m_pendingKeys.size());
    m_pendingKeys.fill(0);
}

int CQorVSLLD::OnReadPanelData(BYTE* block, BYTE* data, DWORD length) {
    PanelTrace().WriteLine("CQorVSLLD::OnReadPanelData start");
    const WORD qualifier = static_cast<WORD>(block[4] << 8 | block[5]);
    if (qualifier == kPanelNoAnswerQualifier)
        return 0;
    BYTE keys[CQorLLD::kButtonInfoSize] = {};
    if (IsScanning()) {
        PanelTrace().WriteLine("IsScanning() is true start");
        PanelTrace().WriteLine("IsScanning() is true end");
    } else {
        PanelTrace().WriteLine(
            "GetLLDDataWithMessage(WM_LLD_GET_BUTTONINFO, (LPARAM)&Index) start");
        const int sent =
            GetLLDDataWithMessage(WM_LLD_GET_BUTTONINFO, reinterpret_cast<LPARAM>(keys));
        PanelTrace().WriteLine("GetLLDDataWithMessage(WM_LLD_GET_BUTTONINFO, (LPARAM)&Index) end");
        if (sent != 0)
            return sent;
    }
    if ((keys[0] & kNewPress) == 0)
        return 0;
    BYTE answer[2] = {};
    for (const PanelKey& key : kPanelKeys)
        if ((keys[key.key.byte] & key.key.mask) != 0)
            answer[key.answerByte] |= key.answerMask;
    // The answer is the transfer length long, zero beyond its two bytes; never more than the
    // buffer that came with the call.
    const DWORD transfer =
        static_cast<DWORD>(block[6]) << 16 | static_cast<DWORD>(block[7]) << 8 | block[8];
    const DWORD copied = data != nullptr ? std::min(transfer, length) : 0;
    if (copied > 0) {
        std::memset(data, 0, copied);
        std::memcpy(data, answer, std::min<DWORD>(copied, sizeof answer));
    }
    PanelTrace().WriteLine("CQorVSLLD::OnReadPanelData end");
    return copied == transfer ? 0 : VS_RESULT_NOT_SUPPORTED;
}

int CQorVSLLD::OnReadSensorStatus(BYTE* block, BYTE* data, DWORD length) {
    if (data == nullptr || length == 0)
        return CheckCondition(kPanelIllegalRequest, kPanelInvalidFieldCode);
    const bool document = DirectCheckMediumPosition(block, kReadCommandSize) == 0;
    data[0] = static_cast<BYTE>((data[0] & ~0x09) | (document ? 0x01 : 0x00) |
                                (m_bizChuteOpen.load() ? kChuteOpenBit : 0x00));
    return 0;
}

// --- display ---

int CQorVSLLD::OnSendDisplayData(BYTE* block, BYTE* data, DWORD length) {
    const WORD qualifier = static_cast<WORD>(block[4] << 8 | block[5]);
    if (qualifier == 0)
        return 0;
    if (qualifier != kDisplayPictureQualifier)
        return CheckCondition(kPanelIllegalRequest, kInvalidCommandFieldCode);
    if (data == nullptr || length != kDisplayRecordSize)
        return CheckCondition(kPanelIllegalRequest, kParameterListLengthCode);
    PanelTrace().WriteLine("SetBitmapData start");
    LastDisplay& last = LastDisplayRecord();
    {
        std::lock_guard<std::mutex> hold(last.lock);
        const DWORD now = GetTickCount();
        if (last.set && now - last.tick <= kDisplayRepeatMs &&
            std::memcmp(last.record, data, kDisplayRecordSize) == 0) {
            PanelTrace().WriteLine("ignore show LCD");
            PanelTrace().WriteLine("SetBitmapData end");
            return 0;
        }
        std::memcpy(last.record, data, kDisplayRecordSize);
        last.set = true;
        last.tick = now;
    }
    auto* copy = new (std::nothrow) BYTE[kDisplayRecordSize];
    if (copy == nullptr) {
        PanelTrace().WriteLine("SetBitmapData error no memory");
        return 0;
    }
    std::memcpy(copy, data, kDisplayRecordSize);
    // The control thread frees the copy; without it the copy is not taken.
    const DWORD thread = m_scanThreadId.load();
    if (thread == 0 || !PostThreadMessageA(thread, WM_LLD_SETBITMAPDATA,
                                           reinterpret_cast<WPARAM>(copy), kDisplayRecordSize))
        delete[] copy;
    PanelTrace().WriteLine("SetBitmapData end");
    return 0;
}

void CQorVSLLD::OnSetBitmapData(BYTE* record, int length) {
    PanelTrace().WriteLine("OnSetBitmapData start");
    if (record == nullptr || !m_LLD)
        return;
    if (m_LLD->SetBitmapData(record, length) == 0)
        PanelTrace().WriteLine("m_LLD->SetBitmapData(pData, dwDataLen) error");
    delete[] record;
    PanelTrace().WriteLine("OnSetBitmapData end");
    m_LLD->SetLCDBackLight(1);
}

// --- the STOP key after an error ---

void CQorVSLLD::SetUsbPowerFromSetting() {
    const bool wanted = tovexstatus::ReadValue(HKEY_LOCAL_MACHINE, tovexstatus::kUsbPower, 0) != 0;
    PanelTrace().WriteLine(wanted ? "m_LLD->SetUsbPowerOnStatus(TRUE);\t"
                                  : "m_LLD->SetUsbPowerOnStatus(FALSE);");
    m_LLD->SetUsbPowerOnStatus(wanted ? 1 : 0);
}

void CQorVSLLD::CheckButton2() {
    BYTE record[CQorLLD::kButtonInfoSize] = {};
    if (m_LLD->ReadPushButton(record) == 0) {
        PanelTrace().WriteLine("ReadPushButton error in CheckButton2");
        throw StatusThrown{ReadLLDStatus()};
    }
    if (!IsPressed(record, kStopKey))
        return;
    if (m_LLD->InitializeScanner() == 0) {
        PanelTrace().WriteLine("InitializeScanner error in CheckButton2");
        throw StatusThrown{ReadLLDStatus()};
    }
    BYTE sensors = 0;
    m_LLD->GetSensorStatus(&sensors);
    if ((sensors & kPathClearBit) == 0) {
        // The sheet is still in the path: the jam stays.
        m_LLDScanningError.store(tovex::lld::LLD_PAPER_JAM);
        return;
    }
    m_LLDScanningError.store(0);
    SharedErrorWord().Write(0);
    SetLampTime(true);
    SetUsbPowerFromSetting();
    ChuteCheckWithSolenoid();
    SharedSolenoidWord().Write(1);
    m_errorDisplay.reset();
}

// --- the chute ---

bool CQorVSLLD::OnGetBizSensorStatus() {
    BYTE sensors = 0;
    if (!m_LLD || m_LLD->GetSensorStatus(&sensors) == 0) {
        PanelTrace().Trace("OnGetBizSensorStatus error = %d", ReadLLDStatus());
        m_bizChuteOpen.store(false);
        return false;
    }
    const bool open = (sensors & kChuteOpenBit) != 0;
    m_bizChuteOpen.store(open);
    return open;
}

void CQorVSLLD::MoveSolenoid(bool open) {
    m_LLD->SwitchSolenoid(open ? 1 : 0);
    if (!open)
        m_rollerArmed.store(false);
}

void CQorVSLLD::ChuteCheckWithSolenoid() {
    if (!m_LLD)
        return;
    const bool open = OnGetBizSensorStatus();
    SetDefaultBitmap(open ? 1 : 0);
    MoveSolenoid(open);
}

void CQorVSLLD::ShowLCD() {
    PanelTrace().WriteLine("CQorVSLLD::ShowLCD() start");
    const bool old = m_bizChuteOpen.load();
    PanelTrace().Trace("old is %s", old ? "Open" : "Close");
    const bool open = OnGetBizSensorStatus();
    PanelTrace().Trace("current is %s", open ? "Open" : "Close");
    SetDefaultBitmap(open ? 1 : 0);
    if (open != old && m_LLD) {
        PanelTrace().WriteLine(open ? "Move Solenoid to BIZ" : "Move Solenoid to ADF");
        MoveSolenoid(open);
    }
    PanelTrace().WriteLine("CQorVSLLD::ShowLCD() end");
}

void CQorVSLLD::CheckChute() {
    const bool old = m_bizChuteOpen.load();
    const bool open = OnGetBizSensorStatus();
    if (open == old)
        return;
    SetDefaultBitmap(open ? 1 : 0);
    MoveSolenoid(open);
}

void CQorVSLLD::BizChuteCheckAndShowLCD() {
    if (!m_LLD)
        return;
    const int error = m_LLDScanningError.load();
    if (error == tovex::lld::LLD_PAPER_JAM || error == tovex::lld::FB_ADF_COVER_OPEN)
        return;
    PanelTrace().WriteLine("m_LLD->InitializeScanner start");
    if (m_LLD->InitializeScanner() == 0) {
        PanelTrace().WriteLine("InitializeScanner error");
        const BYTE status = ReadLLDStatus();
        m_LLDScanningError.store(status != 0 ? int{status}
                                             : int{tovex::lld::LLD_CARRIAGE_HOME_FAILED});
        return;
    }
    PanelTrace().WriteLine("m_LLD->InitializeScanner end");
    SetLampTime(true);
    SetUsbPowerFromSetting();
    PanelTrace().WriteLine("m_LLD->GetADFMode start");
    BYTE adf[CQorLLD::kAdfParamSize] = {1, 0, 0, 1};
    m_LLD->GetADFMode(adf);
    if (adf[0] == 0) {
        m_LLDScanningError.store(kFeederNotConnected);
        return;
    }
    PanelTrace().WriteLine("m_LLD->GetADFMode end");
    if ((SharedSolenoidWord().Read() & 0xFF) != 0) {
        // Another instance of this logon has set the solenoid already.
        PanelTrace().WriteLine("Skip BizChuteCheckAndShowLCD()");
        OnGetBizSensorStatus();
    } else {
        PanelTrace().WriteLine("BizChuteCheckAndShowLCD() start");
        ChuteCheckWithSolenoid();
        SharedSolenoidWord().Write(1);
        PanelTrace().WriteLine("BizChuteCheckAndShowLCD() end");
    }
    // The keys are read once: a press made before the thread started (the low-level driver's
    // key poll took it as the scanner was found) is kept for the driver, which a session that
    // reads the keys and ends before the first tick would otherwise never see.
    TakeInHeldPress();
}

void CQorVSLLD::CheckPickUpRollerWithADF() {
    if (m_bizChuteOpen.load() || !m_LLD)
        return;
    BYTE adf[CQorLLD::kAdfParamSize] = {0, 0, 0, 1};
    if (m_LLD->GetADFMode(adf) == 0) {
        PanelTrace().WriteLine(
            "m_LLD->GetADFMode() error in CQorVSLLD::CheckPickUpRollerWithADF()");
        if (ReadLLDStatus() == tovex::lld::FB_ADF_COVER_OPEN) {
            PanelTrace().WriteLine("FB_ADF_COVER_OPEN");
            m_rollerArmed.store(true);
        }
        return;
    }
    if (adf[1] == 2) {
        m_rollerArmed.store(true);
    } else if (m_rollerArmed.load()) {
        if (adf[1] == 1) {
            // The feeder is empty again: the path goes back to the feeder.
            m_LLD->SwitchSolenoid(0);
            m_rollerArmed.store(false);
        } else {
            PanelTrace().WriteLine(
                "ADFParam.Status!=ADF_NO_DOCUMENT error in "
                "CQorVSLLD::CheckPickUpRollerWithADF()");
        }
    }
}
