// The image-processing library's whole-call wrappers: clipping (ClipView, 28-byte record: words
// 1-2 the origin, 3-6 the rectangle), grey conversion (ToGrayRect, 8-byte record; the middle
// block call converts too), and the histogram judgements (NegaPosiJudge, Hist2Brightness) whose
// records carry the caller's histogram counters.
#pragma once

#include <windows.h>

#include <array>

#include "image/CHistogram.h"
#include "imaging/wrappers/QorCFilter.h"

class CClipImage : public QorCFilter {
public:
    CClipImage();
    ~CClipImage() override;

    LPCSTR GetClassName() const override { return "CClipImage"; }
    void SetClipOrigin(LONG x, LONG y);
    // The address of record word 3.
    LONG* SetClipRect(LONG x, LONG y, LONG width, LONG height);
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;
    const LONG* Record() const { return m_Record.data(); }

private:
    std::array<LONG, 7> m_Record{};
    IpBlockProc m_pfnClipView = nullptr;
};

class CToGrayFilter : public QorCFilter {
public:
    explicit CToGrayFilter(LONG unused = 0);
    ~CToGrayFilter() override;

    LPCSTR GetClassName() const override { return "CToGrayFilter"; }
    LONG IpCont(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

private:
    std::array<LONG, 2> m_Record{};
    IpBlockProc m_pfnToGray = nullptr;
};

// The histogram judgements' record: word 1 the counter table (pointer-sized), word 2 the number
// of counters, words 3 to 6 the library's and the caller's values.
struct HistogramRecord {
    LONG lSize;
    DWORD* lpCounters;
    LONG lCount;
    LONG lWord3;
    LONG lWord4;
    LONG lWord5;
    LONG lWord6;
};

class CNPJudge : public QorCFilter {
public:
    CNPJudge();
    ~CNPJudge() override;

    LPCSTR GetClassName() const override { return "CNPJudge"; }
    // True when the page is judged negative (NegaPosiJudge answers anything but 1).
    bool Judge(const CHistogram& histogram);

private:
    using JudgeProc = LONG(WINAPI*)(HistogramRecord* record);
    HistogramRecord m_Record{};
    JudgeProc m_pfnJudge = nullptr;
};

class CAutoExposure : public QorCFilter {
public:
    CAutoExposure();
    ~CAutoExposure() override;

    LPCSTR GetClassName() const override { return "CAutoExposure"; }
    void SetExposureParam(LONG value) { m_Record.lWord6 = value; }
    void SetJudgedNegative(bool negative) { m_Record.lWord5 = negative ? 2 : 1; }
    LONG Compute(const CHistogram& histogram);

private:
    using ComputeProc = LONG(WINAPI*)(HistogramRecord* record);
    HistogramRecord m_Record{};
    ComputeProc m_pfnCompute = nullptr;
};
