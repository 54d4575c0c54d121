// The model's filters: the feeder and flatbed classes cut the full-width scan down to the
// requested columns, correct colour through an sRGB matrix (built in, or from the Filter key),
// apply the model's own brightness and contrast curves, drop colours in HSV space and take the
// model's threshold tables; the flatbed class pads a page shortened to the platen back to its
// requested length. The re-sampling classes run no gamma and no edge step. The factory chooses
// the class from Platen and ReSampling.
#pragma once

#include <array>
#include <memory>

#include "filters/CQorFilter.h"

class CQorTarsinFilter : public CQorPanFilter {
public:
    explicit CQorTarsinFilter(CQorScanSettings* settings, bool flatbed = false);
    bool SpecialFilter(CQorImageRaster& raster, int mode, int side) override;
    bool DropOutColor(CQorImageRaster& raster, int mode, int from, int to, int side) override;
    bool InternalGamma(CQorImageRaster& raster, int mode, int from, int to, int side) override;
    LONG DetectionSide() override { return 50; }
    DWORD BinarizeThreshold(DWORD brightness) override;
    virtual bool CutOutVertical(CQorImageRaster& raster, int mode, int from, int to, int side);
    virtual bool SRGBConversion(CQorImageRaster& raster, int mode, int from, int to, int side);
    bool CenterCrop(CQorImageRaster& raster, int mode, int from, int to, int side) override {
        return CutOutVertical(raster, mode, from, to, side);
    }

    // The 256-entry curve of the gamma step for this filter's settings (public for tests).
    std::array<BYTE, 256> BuildCurve(int samples, int to, int side);
    bool IsFlatbed() const { return m_bFlatbed; }
    // The matrix in use (rows of 1024ths).
    std::array<std::array<LONG, 3>, 3> Matrix(int mode = FIRST);

    static const BYTE kFeederThresholds[256];
    static const BYTE kFlatbedThresholds[256];

protected:
    const char* ClassName() const {
        return m_bFlatbed ? "CQorTarsinFlatbedFilter" : "CQorTarsinFilter";
    }
    // The trace line that ends SpecialFilter: the raster's record and size.
    void TraceSpecialEnd(CQorImageRaster& raster);

    bool m_bFlatbed;
    std::array<BYTE, 256> m_Curve[2]{};
    bool m_bCurveSet[2] = {false, false};
};

class CQorTarsinFlatbedFilter : public CQorTarsinFilter {
public:
    explicit CQorTarsinFlatbedFilter(CQorScanSettings* settings)
        : CQorTarsinFilter(settings, true) {}
    bool SpecialFilter(CQorImageRaster& raster, int mode, int side) override;
    virtual bool ExtendLength(CQorImageRaster& raster, int mode, int from, int to, int side);
};

class CQorTarsinResamplingFilter : public CQorTarsinFilter {
public:
    using CQorTarsinFilter::CQorTarsinFilter;
    bool GRC(CQorImageRaster&, int, int, int, int) override { return true; }
    bool Edge(CQorImageRaster&, int, int, int, int) override { return true; }
};

class CQorTarsinFlatbedResamplingFilter : public CQorTarsinFlatbedFilter {
public:
    using CQorTarsinFlatbedFilter::CQorTarsinFlatbedFilter;
    bool GRC(CQorImageRaster&, int, int, int, int) override { return true; }
    bool Edge(CQorImageRaster&, int, int, int, int) override { return true; }
};

// The filter object of a batch (Platen and ReSampling choose the class) and the driver
// process's re-sampling filter (Platen chooses). Null when memory ran out.
CQorFilter* CreateModelFilter(CQorScanSettings* settings);
CQorFilter* CreateModelResamplingFilter(CQorScanSettings* settings);
