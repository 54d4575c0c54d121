// The model's own state (SDK_VobC): the scanner's base resolution, the unit of every window
// position and size it is told (MODE SELECT), and the still-image device name it reads at each
// still-image device notice, which the virtual scanner receives as its device name.
//
// Writers: the application's thread, at the start (the device notice) and the open; nothing
// changes them while a scan thread runs. Readers: the commands on the application's thread and
// the scan thread after the start. No lock: written before any other thread reads them. The
// chute flag is written by every OBJECT POSITION, on the application's thread or the scan
// thread while both run, so it is std::atomic.
//
// The forwarded tags' territories (model/VobScanForwardTags.cpp) are the scan flow's: only the
// thread that runs the scan touches them, as ScanFlowState's fields. The scan panel's hand-over
// to the batch keeps its own lock (PanelSettingsHandOver).
//
// The operation panel's state (model/OperationPanel.cpp, model/StartWait.cpp) is touched by the
// application's thread, the scan thread and the panel's call-back while they run: the key
// latches are one atomic word (PanelKeyLatches), the paper watch of the start wait and the
// feeding-wait flag are atomic.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <mutex>

#include "commands/PanelCommands.h"
#include "commands/WindowSetup.h"
#include "model/OperationPanel.h"
#include "model/PanelSettingsHandOver.h"

// The forwarded tags' territories while both sides of a sheet are set up the same way
// (m_ScanFlow.m_bFrontBackSame): the scan area in pixels once, and each side's (0 front, 1 back)
// territory and territory with margins once. The batch start and the page-loaded check forget
// the scan area, the batch's end (ResetBatchState) and a hand-over of the panel's settings
// forget everything.
struct ForwardTagsCache {
    bool bScanAreaValid = false;
    ScanAreaPixels area{};
    bool bSideValid[2] = {false, false};
    ImageTerritory territory[2]{};
    ImageTerritory margin[2]{};

    void ForgetScanArea() { bScanAreaValid = false; }
    void Forget() { *this = ForwardTagsCache{}; }
};

struct VobModelState {
    // Dots per inch of the scanner's window unit (the MODE SELECT divisor).
    LONG m_lBaseResolution = 1200;
    // Read by escape 0x8003, terminated within its 64 bytes; empty when none was read.
    std::array<char, 64> m_StiDeviceName{};
    // The business-card chute was open at the last OBJECT POSITION or chute check.
    std::atomic<bool> m_bBizChuteOpen{false};
    // The Start and Stop presses the panel reads latched and the scan flow has not yet taken.
    PanelKeyLatches m_Latches;
    // The start wait's paper watch: paper was first seen in the feeder at that tick and is still
    // there (the manual-feed error path of the page flow clears it too).
    std::atomic<bool> m_bPaperSeen{false};
    std::atomic<DWORD> m_dwPaperSeenTick{0};
    // Set by the panel-feeding wait before its loop, cleared by every start-wait step: while it
    // is set a step only polls.
    std::atomic<bool> m_bPanelFeedingWait{false};
    // The panel record the last start-page panel read found; written and read under the
    // driver's save-restore lock (m_csSaveRestore) by the thread that starts a page.
    PanelReadRecord m_PanelInfo{};
    // The shading stamp: the scanner's at the last stamp check, or the shading file's at the
    // last stored read. Written and read by the shading load of whichever thread runs it.
    std::atomic<DWORD> m_dwShadingStamp{0};
    ForwardTagsCache m_ForwardTagsCache;
    // The panel's settings PutSettingToNextPage left for the scan thread's next page start.
    PanelSettingsHandOver m_PanelHandOver;
    // The display (model/PanelDisplay.cpp): the notice last sent, -1 once anything else may
    // have written the display. The application's thread and the scan thread both write the
    // display: each write holds the lock across the check, the SEND and the record (the lock
    // is taken before the command lock, never under it).
    std::mutex m_DisplayLock;
    LONG m_lDisplayNoticeShown = -1;
};
