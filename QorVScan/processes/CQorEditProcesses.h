// The pipeline's working stages. CQorEditImageProcess runs on the edit image thread: it filters
// every band of the scan-image queue with the batch's filter and passes the bands on;
// CQorEditComplexedImageProcess, for duplex batches, passes the front on at once and holds the
// back until the page's next-information message, so that each sheet leaves as a whole front
// followed by a whole back. Filter failures become an inner error (sense key 7, 01/00) in the
// stream; they never stop the thread.
#pragma once

#include <memory>

#include "filters/CQorFilter.h"
#include "pipeline/CQorProcess.h"

class CQorEditImageProcess : public CQorProcess {
public:
    CQorEditImageProcess(CQorMsgQueue* input, CQorMsgQueue* output);

    void OnImageStart(CQorMsg* message) override;
    void OnImageData(CQorMsg* message) override;
    void OnImageDone(CQorMsg* message) override;
    void OnPointer(CQorMsg* message) override;
    void OnTagLong(CQorMsg* message) override;

    virtual bool EditImage(CQorImageRaster& raster);
    virtual void OnScanSide(CQorMsg* message);
    // The band handler: false when the band failed (the inner error is sent).
    virtual bool HandleBand(CQorImgMsg* message);

    void OnAutoSizeResult(CQorTagPointerMsg* message);
    void SendInnerError();
    CQorFilter* FilterObject() const { return m_Filter.Get(); }

protected:
    // Filters the flush of an image: its lines (or null when none), false on failure.
    bool FlushFilter(CQorImageRaster** flushed);
    // Takes the band's raster out of `message` and filters it, a copy going to `dump` while the
    // DebugImage counter is on: the filtered lines, or null when the message is used up (deleted:
    // no raster, no lines left, or a failure, which sets *failed and sends the inner error).
    std::unique_ptr<CQorImageRaster> FilterBand(CQorImgMsg* message, CQorImageRaster& dump,
                                                bool* failed);
    // A copy of `lines` added to `dump` while the DebugImage counter is on. The counter is read
    // at the image's first band and kept for its other bands (reading the registry at every
    // band cost more than the band's data); an image start or end reads it again.
    void AppendToDump(CQorImageRaster& dump, CQorImageRaster& lines);
    // The DebugImage counter: its value (0 = off).
    static DWORD DebugImageCounter();
    static void AdvanceDebugImageCounter(DWORD n);

    CQorAutoPtr<CQorFilter> m_Filter;
    CQorImageRaster m_Dump;
    DWORD m_dwDumpCounter = 0;
    bool m_bDumpCounterRead = false;
};

class CQorEditComplexedImageProcess : public CQorEditImageProcess {
public:
    using CQorEditImageProcess::CQorEditImageProcess;

    void OnImageStart(CQorMsg* message) override;
    void OnImageDone(CQorMsg* message) override;
    void OnNextInformation(CQorMsg* message) override;
    void OnScanSide(CQorMsg* message) override;
    bool HandleBand(CQorImgMsg* message) override;

private:
    CQorImageRaster m_SideDump[2];
    CQorImageRaster m_BackImage;
    BYTE m_bFirstSide = 1;
};
