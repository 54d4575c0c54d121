// CQorFilter: turns the raw bands of a scan into the image the host asked for. Filter runs the
// model's special step and then the fixed chain (cut-out, resolution, drop-out, emphasis, grey,
// size detection, gamma, edge, binarisation, end step) from settings set 1 (what the scanner
// scans) to set 0 (what the host asked for); Resample runs the chain again over a kept image
// from set 0 to set 2 (the re-scan window). Modes: 0 first band, 1 following band, 2 end of image
// (the raster comes in empty and receives what the steps still hold), 3 a whole image.
// CQorPanFilter adds the duplex cut-off, the centre crop and the library gamma.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "blocks/CQorFieldBlock.h"
#include "filters/CQorIpBindings.h"
#include "filters/CQorResCon.h"
#include "pipeline/CQorMsg.h"
#include "raster/CQorImageRaster.h"
#include "scan/CQorScanSettings.h"

// What the re-sampling cut-out keeps of each side.
struct QorCutOutRecord {
    LONG sourceWidth = 0;
    LONG sourceLength = 0;
    LONG newWidth = 0;
    LONG remainingLength = 0;
    LONG xOffset = 0;
    LONG remainingYOffset = 0;
};

class CQorFilter : public CQorTagObject {
public:
    enum Mode { FIRST = 0, NEXT = 1, END = 2, WHOLE = 3 };

    explicit CQorFilter(CQorScanSettings* settings);
    CQorFilter(const CQorFilter&) = delete;
    CQorFilter& operator=(const CQorFilter&) = delete;
    ~CQorFilter() override;

    bool Filter(CQorImageRaster& raster, int mode, int side);
    virtual bool Separate(CQorImageRaster& source, CQorImageRaster& destination);
    virtual void Reset();
    virtual bool PrepareResampling(CQorImageRaster& source, int side);
    virtual bool SpecialFilter(CQorImageRaster& raster, int mode, int side) = 0;
    virtual bool NormalFilter(CQorImageRaster& raster, int mode, int side);
    virtual bool CutOut(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool ColorToGray(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool GrayToBinary(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool GRC(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool Edge(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool DropOutColor(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool EmphasisColor(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool ResolutionConvert(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool DetectSize(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool InternalGamma(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool RepackStep(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool EndStep(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool CustomGamma(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool CustomColorDropOut(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool CustomColorEmphasis(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual LONG DetectionSide() { return 0; }
    virtual DWORD BinarizeThreshold(DWORD brightness);

    // Re-samples a whole kept image into `destination`; `source` is unchanged afterwards.
    int Resample(CQorImageRaster& destination, CQorImageRaster& source, int side);
    // One piece of a kept image: 0 or -4996.
    int Resample(CQorImageRaster& raster, int mode, int side);
    bool GetAutoSizeResult(DWORD* ulx, DWORD* uly, DWORD* width, DWORD* length, int side);
    bool raw_NormalFilter(CQorImageRaster& raster, int mode, int from, int to, int side);

    LONG DeliveredLines(int side) const { return m_lDelivered[side != 0 ? 1 : 0]; }
    CQorScanSettings* Settings() const { return m_pSettings; }
    // The side's converter (null before first use); for tests.
    CQorResCon* Converter(int side) const { return m_ResCon[side != 0 ? 1 : 0].Get(); }

    static const BYTE kBaseThresholds[256];

protected:
    static const char* SideName(int side) { return side == 0 ? "Front" : "Back"; }
    static int Index(int side) { return side != 0 ? 1 : 0; }
    // Replaces the raster by one of `width` pixels, `bits`/`samples`, same length and
    // resolutions, with packed lines of `lineBytes`; false when it cannot be made.
    static bool MakeLike(CQorImageRaster& like, CQorImageRaster& out, LONG width, LONG bits,
                         LONG samples, LONG lineBytes, LONG height);
    // The library's full-colour drop with the custom values of table `code` (29 drop-out, 60
    // emphasis) and `kind`; `stepName` names the step in the trace.
    bool FullColorDrop(CQorImageRaster& raster, DWORD code, LONG kind, int side,
                       const char* stepName);
    void DumpHook(const char* valueName, bool second, int mode, int side, CQorImageRaster& raster,
                  CQorImageRaster* dumps);
    // A switch of the Filter key, read at the first band of an image (FIRST, or WHOLE) and kept
    // for the image's following bands (NEXT, END): read at every band, the registry cost more
    // than a band's data.
    DWORD FilterSetting(const char* name, int mode);

    CQorScanSettings* m_pSettings;
    LONG m_lDelivered[2] = {0, 0};
    CQorAutoPtr<CQorBinarizer> m_Binarizer[2];
    CQorAutoPtr<CQorEdgeFilter> m_EdgeFilter[2];
    CQorAutoPtr<CQorDetectSize> m_DetectSize[2];
    CQorAutoPtr<CQorResCon> m_ResCon[2];
    CQorAutoPtr<QorCutOutRecord> m_CutOut[2];
    CQorImageRaster m_RawImage[2];
    CQorImageRaster m_RawImage2[2];
    bool m_bBinarizerSet[2] = {false, false};
    std::vector<std::pair<std::string, DWORD>> m_Switches;  // what FilterSetting has read
};

class CQorPanFilter : public CQorFilter {
public:
    using CQorFilter::CQorFilter;
    ~CQorPanFilter() override;
    void Reset() override;
    bool SpecialFilter(CQorImageRaster& raster, int mode, int side) override;
    bool InternalGamma(CQorImageRaster& raster, int mode, int from, int to, int side) override;
    virtual bool CutOff(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool CenterCrop(CQorImageRaster& raster, int mode, int from, int to, int side);

protected:
    LONG m_lCutOffDropped = 0;
    LONG m_lLengthPassed = 0;
    CQorAutoPtr<CQorGammaFunc> m_Gamma[2];
};

// Pixel-interleaved 8-bit colour.
inline bool IsPixelColour(const ImageInfoRecord& info) {
    return info.lBps == 8 && info.lSpp == 3 && info.lOrder == PIXEL_ORDER;
}
