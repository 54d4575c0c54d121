// The line-block wrappers of the image-processing library: four exports for the first, middle
// and last block of a page and for a whole page, a release export for the library's state in
// the parameter record, and optionally a create export that is bound (so that an older library
// fails the construction) but never called. Every call is followed by the library's error check.
//
//   CEdge       EdgeFunc{Start,Cont,Finish}Ex, EdgeFuncEx; 44-byte record; word 1 the edge mode;
//               the adjustable parameter is word 2, set to 0 by IpStart
//   CMedian     MedianFunc{Start,Cont,Finish}, MedianFunc; 44 bytes; as CEdge, word 1 = 0
//   CAvgFilter  AvgFilter{Start,Cont,End}, AvgFilter; 16 bytes; word 1 the mode
//   CBinFilter  BinFilter{Start,Cont,End}, BinFilter; 20 bytes; word 1 the mode
#pragma once

#include <windows.h>

#include <array>

#include "QorIpExports.h"
#include "imaging/wrappers/QorCFilter.h"

struct LineBlockExports {
    LPCSTR start;
    LPCSTR cont;
    LPCSTR finish;
    LPCSTR whole;
    LPCSTR create;  // bound, never called; null for none
    LPCSTR release;
};

class CLineBlockFilter : public QorCFilter {
public:
    ~CLineBlockFilter() override;

    LPCSTR GetClassName() const override { return m_lpClassName; }
    bool IsUnloaded() const override;
    LONG SetParam(LONG value) override;
    LONG GetParam() const override;
    LONG IpStart(CImageInfo& destination, CImageInfo& source) override;
    LONG IpCont(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFinish(CImageInfo& destination, CImageInfo& source) override;
    LONG IpFunc(CImageInfo& destination, CImageInfo& source) override;

    // The parameter record's words (word 0 its size in bytes).
    const LONG* Record() const { return m_Record.data(); }

protected:
    // `parameterWord` is the record word of the adjustable parameter (0: the base value),
    // reset to 0 by IpStart when `resetOnStart`.
    CLineBlockFilter(LPCSTR className, const LineBlockExports& exports, DWORD recordBytes,
                     LONG mode, int parameterWord, bool resetOnStart);

private:
    LPCSTR m_lpClassName;
    int m_iParameterWord;
    bool m_bResetOnStart;
    std::array<LONG, 11> m_Record{};
    IpBlockProc m_pfnStart = nullptr;
    IpBlockProc m_pfnCont = nullptr;
    IpBlockProc m_pfnFinish = nullptr;
    IpBlockProc m_pfnWhole = nullptr;
    qorip::BlockHandleProc m_pfnRelease = nullptr;
};

class CEdge : public CLineBlockFilter {
public:
    explicit CEdge(LONG edgeMode);
};

class CMedian : public CLineBlockFilter {
public:
    CMedian();
};

class CAvgFilter : public CLineBlockFilter {
public:
    explicit CAvgFilter(LONG mode);
};

class CBinFilter : public CLineBlockFilter {
public:
    explicit CBinFilter(LONG mode);
};
