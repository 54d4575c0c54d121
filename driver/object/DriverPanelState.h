// The driver object's panel and keys: the scan panel object and the driver as the panel binding
// sees it, the panel locks, the manual-feed wait, the operation panel's key states, the
// keep-alive timer, and the panel keys' state during a scan (a pending stop, the start key,
// scan-ahead, the separation cause).
//
// Writers: the application's thread creates and deletes the panel object (open and end), starts
// and stops the keep-alive timer (a thread timer of that thread, whose call-back runs there
// too) and switches m_bSendTagsToPanel, which the tags read on either thread (std::atomic).
// The panel keys' state is written and read by the thread that runs the scan (PanelKeys.cpp);
// the application's thread reads it only between batches (tests after the step). The panel's
// own call-backs reach the driver through m_PanelLink on the application's thread.
// m_csPanelValue serialises the read-modify-write of the operation-panel record
// (ExchangePanelValue), whichever thread does it; the record itself is the model's.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <memory>

#include "helpers/CCriticalSection.h"
#include "object/panel/DriverPanelLink.h"
#include "settings/behaviours/PanelTimer.h"

class QorPanelC;
class SDK_DRIVERC;

struct DriverPanelState {
    // Both out of line, where the scan panel's class is complete (SDK_DRIVERC.cpp).
    explicit DriverPanelState(SDK_DRIVERC& driver);
    ~DriverPanelState();
    DriverPanelState(const DriverPanelState&) = delete;
    DriverPanelState& operator=(const DriverPanelState&) = delete;

    // Read-modify-write of the operation-panel record and of panel-linked tag values.
    CCriticalSection m_csPanelValue;
    // The panel settings lock (the model layer's).
    CCriticalSection m_csPanelSettings;
    // The scan panel object, null without one: the one the open creates (m_ScanPanel owns it).
    QorPanelC* m_pQorPanel = nullptr;
    // The scan panel handed over changed settings; the start-page panel read pulls them and
    // clears it (the panel's call-back thread sets it, the application's thread clears it).
    std::atomic<bool> m_bPanelSettingsChanged{false};
    // The manual-feed panel wait.
    PanelTimer m_ManualFeedPanelWait;
    // The operation panel's start key and two stop-key states.
    std::array<BYTE, 3> m_PanelKeys{};
    // The keep-alive timer's identifier (0 while none runs): the driver list finds the driver by
    // it.
    UINT_PTR m_KeepAliveTimerId = 0;
    // Tag changes go to the scan panel while set; the start keeps them back while the framework
    // sets every tag.
    std::atomic<bool> m_bSendTagsToPanel{true};
    // During a scan: a stop asked for (panel stop key or the application's cancel) and not yet
    // acted on; the model's panel poll saw the start key; scan-ahead runs (the scan flow sets
    // and clears it); what asked for the last separation (1 the separation key, 2 a batch
    // partition, 0 cleared by the panel feeding wait) and the tick count of the last check that
    // saw a request; the argument the scan flow hands ScanStop. (The scan-ahead pages left of the
    // batch are the scan flow's m_lPagesAhead.) The scan-ahead switch is also read by the
    // stop request on the application's thread (SetScanStop), so it is atomic. So is the stop
    // asked for: the panel stop check sets it on the scan thread, and the page set-up's
    // quick no-page rule (CheckMaxTimeNoPage) takes it on the thread that asks whether a page
    // is loaded, the application's or the scan thread.
    std::atomic<bool> m_bPanelStopRequest{false};
    bool m_bPanelStartKey = false;
    std::atomic<bool> m_bScanAheadOn{false};
    LONG m_nSeparationCause = 0;
    DWORD m_dwSeparationTick = 0;
    DWORD m_dwScanStopArgument = 0;
    // The driver as the panel binding sees it, and the scan panel object the open creates for
    // it (it goes before the link).
    DriverPanelLink m_PanelLink;
    std::unique_ptr<QorPanelC> m_ScanPanel;
};
