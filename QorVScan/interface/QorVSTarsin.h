// What a caller of the virtual scanner QorVSTarsin.dll includes: the driver information record
// VSInformation with its 64-bit layout, the call-backs it carries, the result codes of the
// command exports, and the thirteen exports with a pointer type each, so that the driver (and
// vstool) bind them by name after loading the library; their ordinals are the library's ordinal
// table (entry/VSExports.cpp). One definition:
// the driver's side and every test use this header.
#pragma once

#include <stddef.h>

#include "tovex/export.h"
#include "windef.h"

#ifdef __cplusplus
#define QORVS_API extern "C" TOVEX_EXPORT
#define QORVS_STATIC_ASSERT static_assert
#else
#define QORVS_API TOVEX_EXPORT
#define QORVS_STATIC_ASSERT _Static_assert
#endif

// Result codes of the command exports (any other negative value is a result of the driver's own
// call-backs, passed through unchanged).
#define VS_RESULT_SUCCESS 0
#define VS_RESULT_NOT_FORWARDED (-1)       // no call-back registered or command not served
#define VS_RESULT_NOT_SUPPORTED (-4996)    // command not supported, refused or malformed
#define VS_RESULT_OUT_OF_MEMORY (-4997)    // out of memory, or a processing object missing
#define VS_RESULT_NULL_ARGUMENT (-4998)    // null command block or data at a host call
#define VS_RESULT_CHECK_CONDITION (-4999)  // sense data ready (GetSenseData)

// Largest data piece one forwarded transfer carries; larger record values are stored as this.
#define VS_MAXIMUM_TRANSFER_LIMIT 1000000u
// Length of the sense data the driver fetches after VS_RESULT_CHECK_CONDITION.
#define VS_SENSE_DATA_LENGTH 14
#define VS_DEVICE_NAME_LENGTH 64

#ifdef __cplusplus
extern "C" {
#endif

// Commands with data: (command block, data, data length, context) -> 0 or a negative code.
typedef int(WINAPI* VSExecDataCallback)(BYTE* commandBlock, BYTE* data, DWORD length,
                                        void* context);
// Commands without data: (command block, command block length, context).
typedef int(WINAPI* VSExecNoneCallback)(BYTE* commandBlock, DWORD commandLength, void* context);
// Warm-up indication: type 1 show, 2 remove.
typedef void(WINAPI* VSWarmUpCallback)(int type, void* context);
// Error notification (SetNotifyErrorInfo): (error code, context); the result is not used.
typedef int(WINAPI* VSNotifyErrorCallback)(int code, void* context);

// The driver's record, natural alignment on 64 bits: an application's plain struct of the same
// fields in the same order matches it. dwSize is copied, never compared.
typedef struct VSInformation {
    VSExecDataCallback ExecWriteCallback;     // 0
    VSExecDataCallback ExecReadCallback;      // 8
    VSExecNoneCallback ExecNoneCallback;      // 16
    void* pContext;                           // 24: last argument of the three call-backs
    DWORD dwMaximumTransfer;                  // 32
    DWORD dwSize;                             // 36: sizeof(VSInformation)
    char cDeviceName[VS_DEVICE_NAME_LENGTH];  // 40: still-image device path, may be empty
    DWORD dwReserved;                         // 104: copied, not read
    BYTE bSimulated;                          // 108: non-zero: the scanner is simulated
    BYTE bPadding[3];                         // 109: zero
    VSWarmUpCallback WarmUpCallback;          // 112
    void* pWarmUpContext;                     // 120
} VSInformation;

#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L)
QORVS_STATIC_ASSERT(sizeof(void*) == 8, "VSInformation is laid out for 64-bit callers");
QORVS_STATIC_ASSERT(offsetof(VSInformation, ExecWriteCallback) == 0, "ExecWriteCallback");
QORVS_STATIC_ASSERT(offsetof(VSInformation, ExecReadCallback) == 8, "ExecReadCallback");
QORVS_STATIC_ASSERT(offsetof(VSInformation, ExecNoneCallback) == 16, "ExecNoneCallback");
QORVS_STATIC_ASSERT(offsetof(VSInformation, pContext) == 24, "pContext");
QORVS_STATIC_ASSERT(offsetof(VSInformation, dwMaximumTransfer) == 32, "dwMaximumTransfer");
QORVS_STATIC_ASSERT(offsetof(VSInformation, dwSize) == 36, "dwSize");
QORVS_STATIC_ASSERT(offsetof(VSInformation, cDeviceName) == 40, "cDeviceName");
QORVS_STATIC_ASSERT(offsetof(VSInformation, dwReserved) == 104, "dwReserved");
QORVS_STATIC_ASSERT(offsetof(VSInformation, bSimulated) == 108, "bSimulated");
QORVS_STATIC_ASSERT(offsetof(VSInformation, WarmUpCallback) == 112, "WarmUpCallback");
QORVS_STATIC_ASSERT(offsetof(VSInformation, pWarmUpContext) == 120, "pWarmUpContext");
QORVS_STATIC_ASSERT(sizeof(VSInformation) == 128, "VSInformation is 128 bytes");
#endif

QORVS_API int WINAPI ExecWrite(BYTE* commandBlock, BYTE* data, DWORD length);
QORVS_API int WINAPI ExecRead(BYTE* commandBlock, BYTE* data, DWORD length);
QORVS_API int WINAPI ExecNone(BYTE* commandBlock, DWORD commandLength);
QORVS_API int WINAPI CreateVirtualScan(void);
QORVS_API int WINAPI DestroyVirtualScan(void);
QORVS_API int WINAPI SetDriverInformation(const VSInformation* information);
QORVS_API int WINAPI SetDriverInformationEx(const VSInformation* information);
QORVS_API int WINAPI SetSenseData(const BYTE* data, DWORD length);
QORVS_API int WINAPI GetSenseData(BYTE* buffer, DWORD length);
QORVS_API void WINAPI SetSimulationMode(int mode);
QORVS_API int WINAPI IsSimulationMode(void);
QORVS_API void WINAPI SetNotifyErrorInfo(VSNotifyErrorCallback callback, void* context);
QORVS_API int WINAPI RestartLLD(void);

typedef int(WINAPI* VSExecDataProc)(BYTE* commandBlock, BYTE* data, DWORD length);
typedef int(WINAPI* VSExecNoneProc)(BYTE* commandBlock, DWORD commandLength);
typedef int(WINAPI* VSNoArgumentProc)(void);
typedef int(WINAPI* VSInformationProc)(const VSInformation* information);
typedef int(WINAPI* VSSetSenseDataProc)(const BYTE* data, DWORD length);
typedef int(WINAPI* VSGetSenseDataProc)(BYTE* buffer, DWORD length);
typedef void(WINAPI* VSSetSimulationModeProc)(int mode);
typedef void(WINAPI* VSSetNotifyErrorInfoProc)(VSNotifyErrorCallback callback, void* context);

#ifdef __cplusplus
}
#endif
