// The shell's calls that open files: ShellExecuteA and ShellExecuteExA.
//
// Nothing is shown here: a file that names a program of the machine is started as
// CreateProcessA starts it (its parameters as separate arguments, never through a command
// interpreter); anything else (a document, an address) is only recorded and answered as
// opened. Every request is recorded (tovex/ui_testing.h: ShellRequestsShown).
#pragma once

#include "windef.h"
#include "winnt.h"

#define SHELLAPI_API TOVEX_PLATFORM_API

// ShellExecuteA's answers at or below 32: failures.
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_OOM 8
#define SE_ERR_DLLNOTFOUND 32
#define SE_ERR_SHARE 26
#define SE_ERR_ASSOCINCOMPLETE 27
#define SE_ERR_DDETIMEOUT 28
#define SE_ERR_DDEFAIL 29
#define SE_ERR_DDEBUSY 30
#define SE_ERR_NOASSOC 31

#define SEE_MASK_DEFAULT 0x00000000
#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_CLASSKEY 0x00000003
#define SEE_MASK_IDLIST 0x00000004
#define SEE_MASK_INVOKEIDLIST 0x0000000C
#define SEE_MASK_HOTKEY 0x00000020
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_CONNECTNETDRV 0x00000080
#define SEE_MASK_NOASYNC 0x00000100
#define SEE_MASK_FLAG_DDEWAIT SEE_MASK_NOASYNC
#define SEE_MASK_DOENVSUBST 0x00000200
#define SEE_MASK_FLAG_NO_UI 0x00000400
#define SEE_MASK_UNICODE 0x00004000
#define SEE_MASK_NO_CONSOLE 0x00008000
#define SEE_MASK_NOZONECHECKS 0x00800000

typedef struct _SHELLEXECUTEINFOA {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCSTR lpVerb;
    LPCSTR lpFile;
    LPCSTR lpParameters;
    LPCSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    void* lpIDList;
    LPCSTR lpClass;
    HKEY hkeyClass;
    DWORD dwHotKey;
    union {
        HANDLE hIcon;
        HANDLE hMonitor;
    };
    HANDLE hProcess;
} SHELLEXECUTEINFOA, *LPSHELLEXECUTEINFOA;
typedef SHELLEXECUTEINFOA SHELLEXECUTEINFO;

// Answers a value above 32 (42) when the file was started or taken as opened, else an
// SE_ERR_ value (SE_ERR_FNF for a program that cannot be found).
SHELLAPI_API HINSTANCE WINAPI ShellExecuteA(HWND hwnd, LPCSTR lpOperation, LPCSTR lpFile,
                                            LPCSTR lpParameters, LPCSTR lpDirectory, INT nShowCmd);
// The same with a record: cbSize checked (ERROR_INVALID_PARAMETER), hInstApp set as
// ShellExecuteA answers, hProcess the started program's handle with SEE_MASK_NOCLOSEPROCESS
// (null for a document); FALSE with the last error on failure.
SHELLAPI_API BOOL WINAPI ShellExecuteExA(SHELLEXECUTEINFOA* pExecInfo);
#define ShellExecute ShellExecuteA
#define ShellExecuteEx ShellExecuteExA
