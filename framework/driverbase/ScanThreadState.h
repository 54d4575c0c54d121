// The batch loop's state (ScanPages.cpp): the pages asked for and the start's scan flags, the
// sides still to scan, the side in work and the sheet's and batch's continuation flags.
//
// Owner: the scan thread, for as long as it runs. StartScanThread (on the application's thread)
// writes the pages and flags before it creates the thread, and whoever reads the state after the
// scan has ended (the tests do) does so after waiting for the thread's end: thread creation and
// the wait for its end order those accesses, so the fields need no lock. The scan hooks that
// read them (the side in a maker's page start, the forwarded tags) run on the scan thread.
#pragma once

#include <windows.h>

struct ScanThreadState {
    LONG m_dwPagesToScan = 1;
    DWORD m_dwScanFlags = 0;
    LONG m_iNumberOfPages = 0;
    LONG m_lPagesScanned = 0;
    bool m_bFront = true;
    bool m_bDuplex = false;
    bool m_bContinuePage = false;
    bool m_bContinueBatch = false;
    bool m_bBatchSepPage = false;
    bool m_bKeepPage = false;
    bool m_bSimulateNopage = false;
    LONG m_iBatchSepMode = 0;
    LONG m_iWindow = 0;
};
