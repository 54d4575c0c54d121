// CQorDriverProcess: the last stage of the pipeline, driven by the command thread. READ takes
// finished page bytes from its page raster, pulling messages from the edited-image queue as
// needed; with re-sampling on it keeps each side's whole image for RESCAN and DISCARD. A READ
// never writes more than the buffer it is given; a short page answers check condition with the
// missing byte count.
#pragma once

#include "blocks/CQorBlocks.h"
#include "filters/CQorFilter.h"
#include "pipeline/CQorProcess.h"
#include "scan/CQorScanSettings.h"

class CQorVirtualScan;

class CQorDriverProcess : public CQorProcess {
public:
    // `sense` is the driver-side sense data; `scan` (may be null) receives reported errors.
    CQorDriverProcess(CQorMsgQueue* input, CQorScanSettings* settings, CQorSenseData* sense,
                      CQorFilter* resamplingFilter, CQorVirtualScan* scan);
    ~CQorDriverProcess() override;

    void OnImageStart(CQorMsg* message) override;
    void OnImageData(CQorMsg* message) override;
    void OnImageDone(CQorMsg* message) override;
    void OnBatchDone(CQorMsg* message) override;
    void OnError(CQorMsg* message) override;
    void OnNextInformation(CQorMsg* message) override;
    void OnPointer(CQorMsg* message) override;
    void OnTagLong(CQorMsg* message) override;

    int ReadImage(BYTE* buffer, DWORD length);
    int ReadAutoSizeResult(BYTE* buffer, DWORD length);
    int ReadMarginResult(BYTE* buffer, DWORD length);
    int WaitForImage();
    bool IsKeptImageComplete();
    int Rescan();
    int DiscardImage(BYTE* parameters, DWORD length);
    void Abort();

    bool IsPageComplete() const { return m_bPageComplete != 0; }
    int ReadingSide() const { return m_nScanSide; }
    CQorImageRaster& PageRaster() { return m_PageRaster; }

private:
    int RawReadImage(BYTE* buffer, DWORD length);
    // Bytes of the page raster not read yet.
    DWORD PageBytes() const;
    int ReceiveResamplingImage();
    int Reported(int code);
    void SetSense(DWORD ili, DWORD key, WORD code);
    int ReadResult(CQorAutoPtr<CQorTagObject>& result, bool needAutoSize, BYTE* buffer,
                   DWORD length);
    bool IsResampling() { return m_ScanSetting->IsResampling(); }

    CQorScanSettings* m_ScanSetting;
    CQorDiscardQueue m_Discard;
    CQorImageRaster m_PageRaster;
    BYTE m_bPageComplete = 0;
    CQorSenseData* m_pSense;
    CQorImageRaster m_KeptImage[2];
    BYTE m_bKeptComplete[2] = {0, 0};
    CQorImageRaster m_LineStore[2];
    CQorAutoPtr<CQorFilter> m_ResamplingFilter;
    CQorAutoPtr<CQorTagObject> m_AutoSizeResult;
    CQorAutoPtr<CQorTagObject> m_MarginResult;
    CQorVirtualScan* m_pScan;
    int m_nResampledPieces = 0;
};
