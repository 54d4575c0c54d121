// The HTML help viewer's call, HtmlHelpA ("hhctrl.ocx", also as its ordinal 14).
//
// Nothing is shown here: a request is recorded (tovex/ui_testing.h: HelpRequestsShown) and
// written to stderr as one line, and answered as a shown help answers it.
#pragma once

#include "windef.h"
#include "winnt.h"

#define HH_DISPLAY_TOPIC 0x0000
#define HH_HELP_FINDER 0x0000
#define HH_DISPLAY_TOC 0x0001
#define HH_DISPLAY_INDEX 0x0002
#define HH_DISPLAY_SEARCH 0x0003
#define HH_HELP_CONTEXT 0x000F
#define HH_TP_HELP_CONTEXTMENU 0x0010
#define HH_TP_HELP_WM_HELP 0x0011
#define HH_CLOSE_ALL 0x0012

// HH_DISPLAY_TOPIC: a hidden window of the help's own that stands for the viewer (of the class
// "HH Parent"), which HH_CLOSE_ALL destroys; HH_CLOSE_ALL and the other commands: null.
TOVEX_PLATFORM_API HWND WINAPI HtmlHelpA(HWND hwndCaller, LPCSTR pszFile, UINT uCommand,
                                         DWORD_PTR dwData);
#define HtmlHelp HtmlHelpA
