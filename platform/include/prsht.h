// Property sheets: a frame holding a tab control, one page (a dialog of its own) per tab, and
// the OK, Cancel, Apply and Help buttons. Included by commctrl.h, as on Windows.
#pragma once

#include <stddef.h>

#include "windef.h"
#include "winnt.h"
#include "winuser.h"

#ifndef WINCOMMCTRLAPI
// Declares what a program needs to describe a property sheet and exchange messages with it. Page
// records, or handles made from them, go into a header record that is passed to PropertySheetA.
// The frame then sends PSN_ notifications to the pages, and the program drives the frame with PSM_
// messages. In both records, flag bits decide which member of a union is read, so flags and
// members must be set together. The export macro is guarded because an including header may have
// defined it already.
#define WINCOMMCTRLAPI TOVEX_PLATFORM_API
#endif

// Declared without a body, so HPROPSHEETPAGE is a distinct pointer type that callers can hold but
// not look into.
struct _PSP;
typedef struct _PSP* HPROPSHEETPAGE;
// Declared ahead of its definition because the callback type below takes a pointer to the record,
// and the record in turn holds such a callback.
struct _PROPSHEETPAGEA;
typedef UINT(CALLBACK* LPFNPSPCALLBACKA)(HWND hwnd, UINT uMsg, struct _PROPSHEETPAGEA* ppsp);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);
typedef BOOL(CALLBACK* LPFNADDPROPSHEETPAGE)(HPROPSHEETPAGE, LPARAM);

#define MAXPROPPAGES 100

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400

#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

typedef struct _PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    // PSP_DLGINDIRECT selects pResource, a template in memory; without it pszTemplate names a
    // dialog resource in hInstance.
    union {
        LPCSTR pszTemplate;
        LPCDLGTEMPLATEA pResource;
    };
    // PSP_USEHICON selects hIcon and PSP_USEICONID selects pszIcon; with neither flag the union is
    // not used.
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback;
    UINT* pcRefParent;
    LPCSTR pszHeaderTitle;
    LPCSTR pszHeaderSubTitle;
    HANDLE hActCtx;
    union {
        HBITMAP hbmHeader;
        LPCSTR pszbmHeader;
    };
} PROPSHEETPAGEA, *LPPROPSHEETPAGEA;
typedef const PROPSHEETPAGEA* LPCPROPSHEETPAGEA;
typedef PROPSHEETPAGEA PROPSHEETPAGE;

// The record's documented sizes: each version ends after another field.
#define PROPSHEETPAGEA_V1_SIZE (offsetof(PROPSHEETPAGEA, pcRefParent) + sizeof(UINT*))
// These sizes are taken from field offsets, so reordering or inserting fields in the record
// changes the values that callers store in dwSize.
#define PROPSHEETPAGEA_V2_SIZE (offsetof(PROPSHEETPAGEA, pszHeaderSubTitle) + sizeof(LPCSTR))
#define PROPSHEETPAGEA_V3_SIZE (offsetof(PROPSHEETPAGEA, hActCtx) + sizeof(HANDLE))
#define PROPSHEETPAGEA_V4_SIZE sizeof(PROPSHEETPAGEA)

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_WIZARDHASFINISH 0x00000010
#define PSH_WIZARD 0x00000020
#define PSH_USEPSTARTPAGE 0x00000040
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_RTLREADING 0x00000800
#define PSH_WIZARDCONTEXTHELP 0x00001000

#define PSCB_INITIALIZED 1
#define PSCB_PRECREATE 2

typedef struct _PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption;
    UINT nPages;
    // PSH_USEPSTARTPAGE selects pStartPage, a page name; otherwise nStartPage is a zero-based
    // index.
    union {
        UINT nStartPage;
        LPCSTR pStartPage;
    };
    // PSH_PROPSHEETPAGE selects ppsp, an array of nPages records; otherwise phpage is an array of
    // nPages handles. The wrong flag makes records be read as handles, or handles as records.
    union {
        LPCPROPSHEETPAGEA ppsp;
        HPROPSHEETPAGE* phpage;
    };
    PFNPROPSHEETCALLBACK pfnCallback;
    union {
        HBITMAP hbmWatermark;
        LPCSTR pszbmWatermark;
    };
    HANDLE hplWatermark;
    union {
        HBITMAP hbmHeader;
        LPCSTR pszbmHeader;
    };
} PROPSHEETHEADERA, *LPPROPSHEETHEADERA;
typedef const PROPSHEETHEADERA* LPCPROPSHEETHEADERA;
typedef PROPSHEETHEADERA PROPSHEETHEADER;
#define PROPSHEETHEADERA_V1_SIZE \
    (offsetof(PROPSHEETHEADERA, pfnCallback) + sizeof(PFNPROPSHEETCALLBACK))

// Notifications to the pages (WM_NOTIFY with a PSHNOTIFY from the frame, id 0); answers through
// DWLP_MSGRESULT.
#define PSN_FIRST (0U - 200U)
// The subtraction is unsigned and wraps: PSN_FIRST is 0xFFFFFF38, so PSN_APPLY is 0xFFFFFF36.
// Codes run downwards from there, and the offset 4 is not used.
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_WIZBACK (PSN_FIRST - 6)
#define PSN_WIZNEXT (PSN_FIRST - 7)
#define PSN_WIZFINISH (PSN_FIRST - 8)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
#define PSNRET_MESSAGEHANDLED 3
typedef struct _PSHNOTIFY {
    NMHDR hdr;
    LPARAM lParam;
} PSHNOTIFY, *LPPSHNOTIFY;

#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETTABCONTROL (WM_USER + 116)
#define PSM_ISDIALOGMESSAGE (WM_USER + 117)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSBTN_BACK 0
#define PSBTN_NEXT 1
#define PSBTN_FINISH 2
#define PSBTN_OK 3
#define PSBTN_APPLYNOW 4
#define PSBTN_CANCEL 5
#define PSBTN_HELP 6
#define ID_PSRESTARTWINDOWS 0x2
// Includes the restart bit (0x2 | 0x1 = 3), so a test for that bit alone also matches a reboot;
// compare the whole value to tell them apart.
#define ID_PSREBOOTSYSTEM (ID_PSRESTARTWINDOWS | 0x1)

WINCOMMCTRLAPI HPROPSHEETPAGE WINAPI
CreatePropertySheetPageA(LPCPROPSHEETPAGEA constPropSheetPagePointer);
// For pages that were never handed to a sheet; a sheet destroys the pages it was given, so calling
// this on them would free them twice.
WINCOMMCTRLAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE);
// The result is pointer-sized because a PSH_MODELESS sheet returns its window handle; storing it
// in an int could cut that off. A modal sheet gives a positive value, 0 for cancel or -1 for
// failure.
WINCOMMCTRLAPI INT_PTR WINAPI PropertySheetA(LPCPROPSHEETHEADERA);
#define CreatePropertySheetPage CreatePropertySheetPageA
#define PropertySheet PropertySheetA
