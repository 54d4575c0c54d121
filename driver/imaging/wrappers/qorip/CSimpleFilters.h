// The image-processing library's whole-call wrappers: clipping (ClipView, 28-byte record: words
// 1-2 the origin, 3-6 the rectangle), grey conversion (ToGrayRect, 8-byte record; the middle
// block call converts too), and the histogram judgements (NegaPosiJudge, Hist2Brightness) whose
// records carry the caller's histogram counters.
#pragma once

#include <windows.h>

#include <array>

#include "QorIpExports.h"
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
    qorip::BlockProc m_pfnClipView = nullptr;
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
    qorip::BlockProc m_pfnToGray = nullptr;
};

// The histogram judgements' record: word 1 the counter table (pointer-sized), word 2 the number
// of counters, words 5 and 6 the caller's polarity and exposure (the library's record).
using HistogramRecord = QorIpHistogramParams;

class CNPJudge : public QorCFilter {
public:
    CNPJudge();
    ~CNPJudge() override;

    LPCSTR GetClassName() const override { return "CNPJudge"; }
    // True when the page is judged negative (NegaPosiJudge answers anything but 1).
    bool Judge(const CHistogram& histogram);

private:
    HistogramRecord m_Record{};
    qorip::HistogramProc m_pfnJudge = nullptr;
};

class CAutoExposure : public QorCFilter {
public:
    CAutoExposure();
    ~CAutoExposure() override;

    LPCSTR GetClassName() const override { return "CAutoExposure"; }
    void SetExposureParam(LONG value) { m_Record.lExposure = value; }
    void SetJudgedNegative(bool negative) {
        m_Record.lPolarity = negative ? kQorIpNegative : kQorIpPositive;
    }
    LONG Compute(const CHistogram& histogram);

private:
    HistogramRecord m_Record{};
    qorip::HistogramProc m_pfnCompute = nullptr;
};
