// The bindings of the image-processing library qorip.dll (standins/qorip/QorIpExports.h): each
// loads the library through the maker's shared-folder loader, resolves the entries it needs by
// name (all required, IpGetLastError for every one), keeps its parameter record for one side and
// translates between CQorImageRaster and the library's calls. A library that cannot be loaded or
// lacks an entry makes only the step that asked fail.
#pragma once

#include <cstdint>

#include "QorIpExports.h"
#include "pipeline/CQorMsg.h"
#include "raster/CQorImageRaster.h"

class CQorIpDll {
public:
    CQorIpDll() = default;
    CQorIpDll(const CQorIpDll&) = delete;
    CQorIpDll& operator=(const CQorIpDll&) = delete;
    virtual ~CQorIpDll();
    // False when the library cannot be loaded or an entry is missing.
    virtual bool Load();
    virtual bool ResolveEntries() = 0;
    DWORD LastError() const { return m_pfnGetLastError != nullptr ? m_pfnGetLastError() : 0; }
    bool IsLoaded() const { return m_hModule != nullptr; }

protected:
    template <class Proc>
    bool Resolve(Proc& proc, const char* name) {
        proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(m_hModule, name)));
        return proc != nullptr;
    }
    // The raster's record with its data address and size filled in (null when it has no data).
    static bool RecordOf(CQorImageRaster& raster, ImageInfoRecord* record);
    // `proc(destination, source, params)` over the raster's own lines, written in place: false
    // when the raster has no data or the library answers an error.
    template <class Proc, class Params>
    static bool CallInPlace(Proc proc, CQorImageRaster& raster, Params* params) {
        ImageInfoRecord source{};
        if (!RecordOf(raster, &source))
            return false;
        ImageInfoRecord destination = source;
        return proc(&destination, &source, params) == 0;
    }
    // `proc(destination, source, params)` from the raster into a new one of one sample of `bits`
    // (pixel order, packed lines), which then takes the raster's place; false as CallInPlace.
    template <class Proc, class Params>
    static bool CallInto(Proc proc, CQorImageRaster& raster, LONG bits, Params* params) {
        ImageInfoRecord source{};
        if (!RecordOf(raster, &source))
            return false;
        ImageInfoRecord wanted = raster.Info();
        wanted.lBps = bits;
        wanted.lSpp = 1;
        wanted.lOrder = PIXEL_ORDER;
        wanted.lSync = static_cast<LONG>((std::int64_t{wanted.lWidth} * bits + 7) / 8);
        CQorImageRaster destination;
        ImageInfoRecord target{};
        if (!destination.SetType(1) || !destination.SetImageInfo(wanted) ||
            !RecordOf(destination, &target))
            return false;
        if (proc(&target, &source, params) != 0)
            return false;
        raster.Move(destination);
        return true;
    }

    HMODULE m_hModule = nullptr;
    qorip::IpGetLastErrorProc m_pfnGetLastError = nullptr;
};

class CQorBinarizer : public CQorIpDll {
public:
    ~CQorBinarizer() override;
    bool ResolveEntries() override;
    void SetUp(DWORD secondSwitch, DWORD threshold);
    bool Binarize(CQorImageRaster& raster);
    void Release();
    const QorIpBinalizeParams& Params() const { return m_Params; }

private:
    QorIpBinalizeParams m_Params{};
    qorip::BinalizeRectExProc m_pfnBinalize = nullptr;
    qorip::CreateBinalizeHandleProc m_pfnCreate = nullptr;
    qorip::ReleaseBinalizeHandleProc m_pfnRelease = nullptr;
};

class CQorEdgeFilter : public CQorIpDll {
public:
    ~CQorEdgeFilter() override;
    bool ResolveEntries() override;
    bool Start(CQorImageRaster& raster, DWORD level);
    bool Continue(CQorImageRaster& raster);
    bool Finish(CQorImageRaster& raster);
    bool Whole(CQorImageRaster& raster, DWORD level);
    bool IsStarted() const { return m_Params.lStarted != 0; }

private:
    void PrepareColour(CQorImageRaster& raster);

    QorIpEdgeParams m_Params{};
    LONG m_lHeldLines = 0;
    ImageInfoRecord m_HeldRecord{};
    qorip::EdgeFuncStartExProc m_pfnStart = nullptr;
    qorip::EdgeFuncContExProc m_pfnCont = nullptr;
    qorip::EdgeFuncFinishExProc m_pfnFinish = nullptr;
    qorip::EdgeFuncExProc m_pfnWhole = nullptr;
    qorip::CreateEdgeFuncHandleProc m_pfnCreate = nullptr;
    qorip::ReleaseEdgeFuncHandleProc m_pfnRelease = nullptr;
};

class CQorFullColorDrop : public CQorIpDll {
public:
    ~CQorFullColorDrop() override;
    bool ResolveEntries() override;
    // mode 1 drop-out, 0 emphasis.
    bool SetUp(DWORD firstValue, DWORD secondValue, LONG mode);
    bool Apply(CQorImageRaster& raster);

private:
    QorIpFullColorDropParams m_Params{};
    DWORD m_dwFirst = 0;
    LONG m_lSecond = 0;
    qorip::FullColorDropFilterImageProc m_pfnFilter = nullptr;
    qorip::SetFullColorDropInfoProc m_pfnSetInfo = nullptr;
    qorip::CreateFullColorDropHandleProc m_pfnCreate = nullptr;
    qorip::ReleaseFullColorDropHandleProc m_pfnRelease = nullptr;
};

class CQorDetectSize : public CQorIpDll {
public:
    bool ResolveEntries() override;
    void Initialize();
    bool Band(CQorImageRaster& band, LONG side);
    // The content rectangle scaled to `resolution` (value × resolution ÷ band resolution, in 64
    // bits); false when nothing was found (then all four are 0).
    bool GetAutoSizeResult(DWORD resolution, DWORD* ulx, DWORD* uly, DWORD* width, DWORD* length);
    // Accumulation of one band's answer (x, y, w, l) for a band of W × H; public for tests.
    void Accumulate(DWORD x, DWORD y, DWORD w, DWORD l, DWORD bandWidth, DWORD bandLength);
    void SetResolutions(DWORD x, DWORD y) {
        m_dwXResolution = x;
        m_dwYResolution = y;
    }

private:
    DWORD m_dwUlx = 0xFFFFFFFF;
    DWORD m_dwUly = 0;
    DWORD m_dwRightMargin = 0xFFFFFFFF;
    DWORD m_dwGreatestWidth = 0;
    DWORD m_dwLength = 0;
    DWORD m_dwPendingBlank = 0;
    DWORD m_dwXResolution = 0;
    DWORD m_dwYResolution = 0;
    qorip::DetectWidthProc m_pfnDetect = nullptr;
};

class CQorGammaFunc : public CQorIpDll {
public:
    bool Load() override;
    bool ResolveEntries() override;
    bool SetUp(DWORD bitsPerPixel, LONG kind, LONG brightnessOffset, LONG contrastStep);
    void Apply(CQorImageRaster& raster);
    void Release();
    bool IsSetUp() const { return m_bSetUp; }
    const QorIpGammaParams& Params() const { return m_Params; }

private:
    QorIpGammaParams m_Params{sizeof(QorIpGammaParams), nullptr, nullptr, nullptr};
    CQorMemoryBlock m_Tables;
    bool m_bSetUp = false;
    qorip::GetGammaDataProc m_pfnGetGamma = nullptr;
    qorip::GammaFuncExProc m_pfnGamma = nullptr;
};
