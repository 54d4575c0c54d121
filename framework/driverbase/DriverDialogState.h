// The driver's dialog and panel bookkeeping: the dialog window, its nesting, the application's
// paint call-back, the flags the dialogs keep between messages, and the preview scan's pages and
// shading.
//
// Owner: the application's thread. Only the dialog and paint messages (and the close, which
// tells the paint call-back of its removal) write it, and only the application's thread reads it
// (the error box takes its owner window from here). No scan or filter thread shows a dialog, so
// nothing here needs a lock.
#pragma once

#include <windows.h>

#include "driverbase/PreviewPages.h"

// The application's paint call-back: (reason 1 = installed, 2 = removed, 0, user data).
typedef LONG (*SDKPaintCallback)(LONG reason, LONG zero, LONG_PTR userData);

struct DriverDialogState {
    void* m_pWindowClasses = nullptr;
    LONG m_lDialogNesting = 0;
    HWND m_hDialogWindow = nullptr;
    // The flags the application gave the running driver dialog (0x1: bitonal modes only;
    // 0x1000: no user preferences).
    DWORD m_dwDialogFlags = 0;
    SDKPaintCallback m_pPaintCallback = nullptr;
    LONG_PTR m_lPaintUserData = 0;
    bool m_bControlsChanged = false;
    BYTE m_bRefreshReason = 0;
    bool m_bDialogFlag = true;
    bool m_bExampleFlag = false;
    // The preview scan's pages and the preview window's shading (the preview runs from a
    // dialog's button, on the application's thread).
    SDKPreviewPageListC m_PreviewPages;
    GrayHazeSettings m_GrayHaze;
};
