// The driver object's scan support and page processing: the buffered front and back page, the
// shading and gamma data, the side in work, the page-processing sets of the current sheet and
// their page-flow flags, the re-sampling entries per window, the batch's finished pages, the
// separation the panel asks for, and the scan flow's waits.
//
// Writer: the thread that runs the scan (the scan thread, or the application's thread while it
// stands in for it at a page set-up); the open empties the shading and gamma records and the
// end frees them, on the application's thread while no scan thread runs. Readers: the same
// thread; the page end, the jam-less re-arm and the panel keys read them in the scan's steps;
// tests after the step. The message pre-handling's scan-ahead clear erases the buffered pages
// on the application's thread between batches. No field is shared by two running threads, so
// none needs a lock, except the document place in use (the settings write it on the
// application's thread while the scan flow reads it) and the first check and document place of
// the batch (the start wait runs on either thread): those are atomic.
#pragma once

#include <windows.h>

#include <array>
#include <atomic>
#include <initializer_list>
#include <memory>

#include "object/pageprocessing/CorrectionRecords.h"
#include "object/pageprocessing/FrontBackFlags.h"
#include "object/pageprocessing/PageImageBuffer.h"
#include "object/pageprocessing/ScanSupportRecords.h"
#include "scanflow/ScannerSeparation.h"
#include "settings/behaviours/PanelTimer.h"

struct DriverScanSupport {
    // Marks a re-sampling entry not set.
    static constexpr BYTE NotSetEntry = 0xFF;

    // The batch separation the scanner's separation key asks for.
    ScannerSeparation m_ScannerSeparation;
    // A new file at the next page: NewFileNextPage asks for it (the batch separation), the page
    // finish marks it NewFileApplied, DEFINE SCAN MODE and the withdrawn start put it back to
    // NoNewFile.
    enum NewFile : LONG { NoNewFile = 0, NewFileNextPage = 1, NewFileApplied = 2 };
    LONG m_NewFile = NoNewFile;
    // The batch's first check, set up once per batch by whichever of the page load and the
    // batch start runs first (the scan flow), zeroed at the batch finish; the start wait and
    // the manual-feed error path clear the two wait flags. bFirstWaitYES: the first manual-feed
    // wait was passed; bManualFeedYES: a manual-feed wait was asked for. The start wait runs on
    // the scan thread or, in the start-page path, on the application's thread while the scan
    // flow may read them, so each word is atomic.
    struct FirstCheckRecord {
        std::atomic<LONG> lScanAhead{0};
        std::atomic<LONG> bPrescanDone{0};
        std::atomic<LONG> bFirstWaitYES{0};
        std::atomic<LONG> bManualFeedYES{0};
        std::atomic<LONG> lPageCount{0};
        std::atomic<LONG> bSetByPageLoaded{0};
        std::atomic<LONG> bSetByBatchStart{0};
        void Clear() {
            for (std::atomic<LONG>* word :
                 {&lScanAhead, &bPrescanDone, &bFirstWaitYES, &bManualFeedYES, &lPageCount,
                  &bSetByPageLoaded, &bSetByBatchStart})
                word->store(0);
        }
    };
    FirstCheckRecord m_FirstCheck;
    // The DocumentPlace value in force while the batch loop runs: written by the scan flow's
    // ScanPages on the scan thread, read by the start wait (scan thread or the application's
    // thread of the start-page path), so it is atomic.
    std::atomic<LONG> m_lDocumentPlaceAtStart{0};
    // The last front and back page, kept for the prescan, blank skip and re-scan.
    PageImageBuffer m_pPageFrontImageBuffer;
    PageImageBuffer m_pPageBackImageBuffer;
    // The panel's prescan page, only while the page's prescan runs (scanflow/Prescan.cpp).
    std::unique_ptr<PageImageBuffer> m_pPreScanImageData;
    // The scanner's shading data and the gamma colour data of the front and the back side;
    // the open starts them empty.
    ShadingData m_ShadingData{};
    GammaColorData m_GammaColorDataFront{};
    GammaColorData m_GammaColorDataBack{};
    // The document place the scan flow works with: 0 automatic, 1 flatbed, 2 feeder.
    std::atomic<LONG> m_lDocumentPlaceInUse{0};
    // The side of the page in work (front when set), whether the front is read first and
    // whether the sheet has a back side to read: FrontBack sets them on the application's
    // thread while the scan thread reads them, so they are atomic.
    std::atomic<bool> m_bQor_Front{true};
    std::atomic<bool> m_bFrontFirst{true};
    std::atomic<bool> m_bBackSide{false};
    // Per window, whether re-sampling changes the automatic size only: front windows 1..F at
    // 0..F-1, back windows -1..-B at F..F+B-1. NotSetEntry marks an entry not set.
    std::array<BYTE, 16> m_bMulti_ReSamplingAutoSizeOnly = MakeNotSetEntries();
    // Sides of the current sheet whose processing is pending; the side in work is the front
    // (m_bQor_Front) and the sheet is read on both sides.
    FrontBackFlags m_PageProcessing;
    bool m_bBothSides = false;
    // Window-done messages the page still expects (-1: not counted).
    LONG m_lPendingWindowCount = -1;
    // The page flow's state the page end reads and clears: re-sampling pending, a batch
    // partition happened, the other side is pending, the direction result, the sheet is
    // loaded, and the per-side processing records (front, back). Whether the sheets continue
    // on the scanner is the batch's scan-ahead flag (m_ScanFlow.m_bScanAheadMode).
    bool m_bReSamplingPending = false;
    bool m_bBatchPartition = false;
    bool m_bOtherSidePending = false;
    DirectionResult m_DirectionResult;
    bool m_bSheetLoaded = false;
    std::array<PageProcessRecord, 2> m_PageProcessRecord{};
    // Pages finished in the batch (the page finish raises it, the batch start clears it), and
    // the jam-less wait after a re-arm.
    LONG m_lFinishedPageCount = 0;
    PanelTimer m_JamlessWaitTimer;
    // The no-page wait of the scan flow.
    PanelTimer m_NoPageTimer;

private:
    static constexpr std::array<BYTE, 16> MakeNotSetEntries() {
        std::array<BYTE, 16> entries{};
        entries.fill(NotSetEntry);
        return entries;
    }
};
