// The panel's button wait: polls the panel, the driver's cancel and stop requests, the
// driver's key call-back and (with the simulated device) the keyboard until Start or Stop.
#include "panel/QorPanelC.h"

namespace {

constexpr DWORD kWaitingState = 4;
constexpr DWORD kStartOrStop = kStartButton | kStopButton;

bool IsKeyDown(int virtualKey) {
    return (static_cast<WORD>(GetAsyncKeyState(virtualKey)) & 0x8000u) != 0;
}

// The keyboard in place of the simulated scanner's keys: Shift is Stop, Ctrl is Start.
DWORD KeyboardButtons() {
    if (IsKeyDown(VK_SHIFT)) {
        return kStopButton;
    }
    return IsKeyDown(VK_CONTROL) ? kStartButton : 0;
}

}  // namespace

bool QorPanelC::CanWaitForButtons(PanelButtonCallback callback) const {
    if (m_driver == nullptr) {
        return false;
    }
    if (m_panelFlags & kPanelWithoutWindow) {
        return callback != nullptr;
    }
    return m_window != nullptr;
}

// One pass. A key the call-back reports is taken only once the call-back has reported neither
// Start nor Stop, so that a key still held from before the wait does not end it.
DWORD QorPanelC::PollButtons(PanelButtonCallback callback, bool* keysReleased, bool immediateKeys,
                             bool simulated) {
    DWORD state = GetPanelState(kButtonSelector);
    if (m_driver->IsScanCancelOrStopRequested()) {
        state |= kStopButton;
    }
    if (callback != nullptr) {
        const DWORD keys = callback(m_driver);
        if ((keys & kStartOrStop) == 0) {
            *keysReleased = true;
        }
        if (*keysReleased || immediateKeys) {
            state |= keys;
        }
    }
    if (simulated) {
        state |= KeyboardButtons();
    }
    return state;
}

void QorPanelC::FinishStart(DWORD stateAfterStart) {
    if ((m_panelFlags & kPanelNoReadBackOnStart) == 0) {
        ReceiveAllSettings();
        PutSettingToNextPage();
    }
    SetPanelState(stateAfterStart, TRUE);
}

LONG QorPanelC::WaitButton(PanelButtonCallback callback, DWORD stateAfterStart, DWORD interval) {
    if (!CanWaitForButtons(callback)) {
        return -1;
    }
    const bool immediateKeys = (m_driver->GetCapabilityFlags() & kImmediateKeysCapability) != 0;
    const bool simulated = m_driver->IsSimulatedDevice();
    m_driver->ClearScanRequests();
    SetPanelState(kWaitingState, TRUE);
    bool keysReleased = false;
    DWORD state = 0;
    for (;;) {
        state = PollButtons(callback, &keysReleased, immediateKeys, simulated);
        if (state & kStartOrStop) {
            break;
        }
        Sleep(interval);
    }
    if (state & kStartButton) {
        FinishStart(stateAfterStart);
    }
    return static_cast<LONG>(state & kAnyButton);
}
