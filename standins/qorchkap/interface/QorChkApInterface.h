// The contract between the driver and the maker's application-information library,
// qorchkap.dll: the record the library fills, its entry points and its file name. The library
// is not ours; the driver's binding (classlib/panel/ApplicationInformation.h) and our stand-in
// of the library both build on this.
#pragma once

#include <cstddef>

#include "windows.h"

// The record, filled by GetApplicationInformationA. No addresses: 588 bytes in both forms.
struct ApplicationInformation {
    DWORD dwSize;             // 588, set by the driver
    DWORD dwReserved;         // 0, set by the driver
    CHAR szApplication[460];  // the application's path; not read by the driver
    LONG lAutoPageSize;       // 0: the application does not support automatic page size
    BYTE byUnread472[32];
    LONG lNoCloseCommand;   // non-zero: the driver's dialogs lose their Close command
    LONG lManualContrast;   // read by the manual contrast setting's enabled test
    LONG lPanelShow;        // read by the panel showing code and the message pre-handling
    LONG lSettingsLoad516;  // read by the settings load paths
    LONG lSettingsLoad520;  // read by the settings load paths
    LONG lCompression;      // compared with 1 and 2 by the compression choice list
    LONG lMargin;           // compared with 2 (margin) and 1 (message pre-handling)
    BYTE byUnread532[4];
    LONG lPreHandling536;  // read by the message pre-handling
    LONG lPreHandling540;  // used by the message pre-handling
    BYTE byUnread544[8];
    LONG lTwainSettings;   // read by the TWAIN settings file writer
    LONG lPreHandling556;  // read by the message pre-handling
    BYTE byUnread560[4];
    LONG lPreHandling564;  // used by the message pre-handling
    BYTE byUnread568[20];
};
static_assert(sizeof(ApplicationInformation) == 588);
static_assert(offsetof(ApplicationInformation, lAutoPageSize) == 468);
static_assert(offsetof(ApplicationInformation, lNoCloseCommand) == 504);
static_assert(offsetof(ApplicationInformation, lPreHandling564) == 564);

// Entry points of qorchkap.dll.
using GetApplicationInformationAEntry = LONG(WINAPI*)(ApplicationInformation* information);
using SetMultiStreamAppEntry = LONG(WINAPI*)(LONG value);
using SetBatchSepAppEntry = LONG(WINAPI*)(LONG value);

inline constexpr LPCSTR kApplicationInformationLibrary = "qorchkap.dll";
