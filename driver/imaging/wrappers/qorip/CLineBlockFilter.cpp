// The line-block wrappers: binding, the block calls and the release of the library's state.
#include "imaging/wrappers/qorip/CLineBlockFilter.h"

#include "QorIpExports.h"

// Runs filters that the library applies either block by block or to a whole image, with one record
// passed to every call. The constructor writes the record's size and mode and binds the exports.
// IpStart, IpCont and IpFinish then serve a page sent in that order, while IpFunc serves one sent
// whole. The destructor passes the record to the release export. The small classes at the end only
// choose the exports, record size, mode, parameter word and whether IpStart clears the parameter.
CLineBlockFilter::CLineBlockFilter(LPCSTR className, const LineBlockExports& exports,
                                   DWORD recordBytes, LONG mode, int parameterWord,
                                   bool resetOnStart)
    : m_lpClassName(className), m_iParameterWord(parameterWord), m_bResetOnStart(resetOnStart) {
    LogLifeCycle("constructor");
    m_Record[0] = static_cast<LONG>(recordBytes);
    m_Record[1] = mode;
    m_pfnStart = Bind<IpBlockProc>(exports.start);
    m_pfnCont = Bind<IpBlockProc>(exports.cont);
    m_pfnFinish = Bind<IpBlockProc>(exports.finish);
    m_pfnWhole = Bind<IpBlockProc>(exports.whole);
    if (exports.create != nullptr) {
        Bind<FARPROC>(exports.create);
    }
    m_pfnRelease = Bind<qorip::BlockHandleProc>(exports.release);
}

CLineBlockFilter::~CLineBlockFilter() {
    if (m_pfnRelease != nullptr) {
        m_pfnRelease(m_Record.data());
    }
    LogLifeCycle("destructor");
}

bool CLineBlockFilter::IsUnloaded() const {
    // With any block entry unbound the answer is false, and the base class is not asked.
    if (m_pfnStart == nullptr || m_pfnCont == nullptr || m_pfnFinish == nullptr ||
        m_pfnWhole == nullptr) {
        return false;
    }
    return QorCFilter::IsUnloaded();
}

LONG CLineBlockFilter::SetParam(LONG value) {
    // Word 0 holds the record size, so 0 as the parameter word can mean that the value lives in
    // the base class instead.
    if (m_iParameterWord == 0) {
        return QorCFilter::SetParam(value);
    }
    m_Record[static_cast<size_t>(m_iParameterWord)] = value;
    return GetParam();
}

LONG CLineBlockFilter::GetParam() const {
    return m_iParameterWord == 0 ? QorCFilter::GetParam()
                                 : m_Record[static_cast<size_t>(m_iParameterWord)];
}

LONG CLineBlockFilter::IpStart(CImageInfo& destination, CImageInfo& source) {
    // Clearing comes before the call, so the library starts from 0 and a value set earlier is
    // lost; IpFunc leaves the value in place.
    if (m_bResetOnStart) {
        SetParam(0);
    }
    return CallBlock(m_pfnStart, destination, source, m_Record.data());
}

LONG CLineBlockFilter::IpCont(CImageInfo& destination, CImageInfo& source) {
    return CallBlock(m_pfnCont, destination, source, m_Record.data());
}

LONG CLineBlockFilter::IpFinish(CImageInfo& destination, CImageInfo& source) {
    return CallBlock(m_pfnFinish, destination, source, m_Record.data());
}

LONG CLineBlockFilter::IpFunc(CImageInfo& destination, CImageInfo& source) {
    return CallBlock(m_pfnWhole, destination, source, m_Record.data());
}

CEdge::CEdge(LONG edgeMode)
    : CLineBlockFilter(
          "CEdge",
          {qorip::kEdgeFuncStartEx, qorip::kEdgeFuncContEx, qorip::kEdgeFuncFinishEx,
           qorip::kEdgeFuncEx, qorip::kCreateEdgeFuncHandle, qorip::kReleaseEdgeFuncHandle},
          44, edgeMode, 2, true) {}

CMedian::CMedian()
    : CLineBlockFilter(
          "CMedian",
          {qorip::kMedianFuncStart, qorip::kMedianFuncCont, qorip::kMedianFuncFinish,
           qorip::kMedianFunc, qorip::kCreateMedianFuncHandle, qorip::kReleaseMedianFuncHandle},
          44, 0, 2, true) {}

// The record has 16 bytes, or 4 words; with parameter word 0, SetParam never writes to it.
CAvgFilter::CAvgFilter(LONG mode)
    : CLineBlockFilter("CAvgFilter",
                       {qorip::kAvgFilterStart, qorip::kAvgFilterCont, qorip::kAvgFilterEnd,
                        qorip::kAvgFilter, nullptr, qorip::kReleaseAvgFilterHandle},
                       16, mode, 0, false) {}

// Set up like CAvgFilter, but with a record of 20 bytes, or 5 words.
CBinFilter::CBinFilter(LONG mode)
    : CLineBlockFilter("CBinFilter",
                       {qorip::kBinFilterStart, qorip::kBinFilterCont, qorip::kBinFilterEnd,
                        qorip::kBinFilter, nullptr, qorip::kReleaseBinFilterHandle},
                       20, mode, 0, false) {}
