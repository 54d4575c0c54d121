// The driver object's open, start and end: whether the object counts among the open drivers,
// the language the open found, scan-dialog mode, the extended tags, the end's flag and event,
// the largest resolutions, the scan-type values of the start, the General key and the prescan's
// settings file.
//
// Writer: the application's thread, in the open (NewDriver), the start (StartDriver) and the
// end (EndDriver), and the message pre-handling that switches scan-dialog mode. Readers: the
// same thread; the scan thread and the filter threads read m_bTerminating while they run
// (std::atomic), and the batch's end signals m_hEndEvent, which the end creates before it waits
// and closes after. The scan-type record and the resolutions are written before any scan thread
// exists. m_csScanState is the lock of scan-state changes (batch finish, stop) the scan flow
// takes.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>

#include "files/CRegistryKey.h"
#include "helpers/CCriticalSection.h"

// The values of DocumentPlace, ScanningSide, TagBlankSkip and TagSpreadSize when the start
// ended (RestoreScanTypeTags puts them back).
struct ScanTypeTagValues {
    LONG lDocumentPlace = 0;
    LONG lScanningSide = 0;
    LONG lBlankSkip = 0;
    LONG lSpreadSize = 0;
};

struct DriverLifecycleState {
    // Scan-state changes (batch finish, stop).
    CCriticalSection m_csScanState;
    // Whether this object counts among the open drivers (between a successful NewDriver and
    // its EndDriver).
    bool m_bCountedOpen = false;
    // The run-time language NewDriver found; EndDriver switches back to it.
    WORD m_wSavedLanguage = 0;
    // Scan-dialog mode.
    bool m_bScanDialogMode = false;
    // The extended tags and their two counts.
    LONG_PTR* m_lpExtendedTags = nullptr;
    LONG m_lExtendedTagCount = 0;
    LONG m_lExtendedTagCapacity = 0;
    // Set while the end winds the threads down: filter threads and panel call-backs stop early.
    std::atomic<bool> m_bTerminating{false};
    // Lives while the end waits for the threads; the batch's end signals it.
    HANDLE m_hEndEvent = nullptr;
    // The largest allowed X and Y resolutions.
    LONG m_lMaxXResolution = 0;
    LONG m_lMaxYResolution = 0;
    // The scan-type values when the start ended, and whether the scan type changed since.
    ScanTypeTagValues m_ScanTypeTagsAtStart;
    bool m_bScanTypeChanged = false;
    // The driver's General key, open from the start to the end.
    std::unique_ptr<CRegistryKey> m_lpregGeneral;
    // The prescan's settings file in the temporary folder.
    char m_szPrescanIni[MAX_PATH] = {};
};
