// File version information: the fixed version record of a library, read from its file.
#pragma once

#include "windef.h"

// The fixed part of a version resource, as Windows lays it out (13 DWORDs).
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;  // major << 16 | minor
    DWORD dwFileVersionLS;  // build << 16 | revision
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

#define VS_FFI_SIGNATURE 0xFEEF04BDu
#define VS_FFI_STRUCVERSION 0x00010000u
#define VOS__WINDOWS32 0x00000004u
#define VFT_DLL 0x00000002u
#define VFT_APP 0x00000001u

// The size of the version block GetFileVersionInfoA fills; 0 when the file has none
// (ERROR_RESOURCE_TYPE_NOT_FOUND) or cannot be found (ERROR_FILE_NOT_FOUND). *lpdwHandle is
// set to 0.
WINBASEAPI DWORD WINAPI GetFileVersionInfoSizeA(LPCSTR lptstrFilename, LPDWORD lpdwHandle);
// Copies the file's version block (at most dwLen bytes) into lpData.
WINBASEAPI BOOL WINAPI GetFileVersionInfoA(LPCSTR lptstrFilename, DWORD dwHandle, DWORD dwLen,
                                           LPVOID lpData);
// A value of a version block: "\" gives the VS_FIXEDFILEINFO. Other values are not kept here.
WINBASEAPI BOOL WINAPI VerQueryValueA(LPCVOID pBlock, LPCSTR lpSubBlock, LPVOID* lplpBuffer,
                                      PUINT puLen);
