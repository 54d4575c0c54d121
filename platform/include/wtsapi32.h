// Terminal-services session notifications (Wtsapi32.dll): a window registers for the
// WM_WTSSESSION_CHANGE messages of its session. There are no console connects or disconnects on
// this machine, so none is ever sent; registering answers TRUE and is remembered.
#pragma once

#include "windef.h"
#include "tovex/export.h"

// WTSRegisterSessionNotification flags.
#define NOTIFY_FOR_THIS_SESSION 0
#define NOTIFY_FOR_ALL_SESSIONS 1

// WM_WTSSESSION_CHANGE events (wParam); lParam is the session id.
#define WTS_CONSOLE_CONNECT 0x1
#define WTS_CONSOLE_DISCONNECT 0x2
#define WTS_REMOTE_CONNECT 0x3
#define WTS_REMOTE_DISCONNECT 0x4
#define WTS_SESSION_LOGON 0x5
#define WTS_SESSION_LOGOFF 0x6
#define WTS_SESSION_LOCK 0x7
#define WTS_SESSION_UNLOCK 0x8
#define WTS_SESSION_REMOTE_CONTROL 0x9

TOVEX_PLATFORM_API BOOL WINAPI WTSRegisterSessionNotification(HWND hWnd, DWORD dwFlags);
TOVEX_PLATFORM_API BOOL WINAPI WTSUnRegisterSessionNotification(HWND hWnd);
