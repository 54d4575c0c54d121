// The whole-call wrappers of the image-processing library.
#include "imaging/wrappers/qorip/CSimpleFilters.h"

// Wraps four exports of the image-processing library that each do their work in one call. Each
// constructor writes the record's size in bytes into its first word and binds one export. Later
// calls hand over that same record, so values stored by the setters hold from call to call. The
// image wrappers go through CallBlock, while the histogram wrappers call their export directly.
CClipImage::CClipImage() {
    LogLifeCycle("constructor");
    m_Record[0] = static_cast<LONG>(sizeof m_Record);
    m_pfnClipView = Bind<qorip::BlockProc>(qorip::kClipView);
}

CClipImage::~CClipImage() {
    LogLifeCycle("destructor");
}

void CClipImage::SetClipOrigin(LONG x, LONG y) {
    m_Record[1] = x;
    m_Record[2] = y;
}

LONG* CClipImage::SetClipRect(LONG x, LONG y, LONG width, LONG height) {
    m_Record[3] = x;
    m_Record[4] = y;
    m_Record[5] = width;
    m_Record[6] = height;
    // Points into the object's own record, so a write through it changes the next clip; it ends
    // with the object.
    return &m_Record[3];
}

LONG CClipImage::IpFunc(CImageInfo& destination, CImageInfo& source) {
    return CallBlock(m_pfnClipView, destination, source, m_Record.data());
}

CToGrayFilter::CToGrayFilter(LONG /*unused*/) {
    LogLifeCycle("constructor");
    m_Record[0] = static_cast<LONG>(sizeof m_Record);
    m_pfnToGray = Bind<qorip::BlockProc>(qorip::kToGrayRect);
}

CToGrayFilter::~CToGrayFilter() {
    LogLifeCycle("destructor");
}

LONG CToGrayFilter::IpCont(CImageInfo& destination, CImageInfo& source) {
    return IpFunc(destination, source);
}

LONG CToGrayFilter::IpFunc(CImageInfo& destination, CImageInfo& source) {
    return CallBlock(m_pfnToGray, destination, source, m_Record.data());
}

CNPJudge::CNPJudge() : QorCFilter("qorip.dll") {
    LogLifeCycle("constructor");
    m_Record.lSize = sizeof m_Record;
    m_pfnJudge = Bind<qorip::HistogramProc>(qorip::kNegaPosiJudge);
}

CNPJudge::~CNPJudge() {
    LogLifeCycle("destructor");
}

bool CNPJudge::Judge(const CHistogram& histogram) {
    // Borrowed, not copied: the histogram must outlive the call. Each call overwrites the pointer.
    m_Record.lpCounters = histogram.GetData();
    m_Record.lCount = static_cast<LONG>(histogram.GetCount());
    return m_pfnJudge(&m_Record) != 1;
}

CAutoExposure::CAutoExposure() : QorCFilter("qorip.dll") {
    LogLifeCycle("constructor");
    m_Record.lSize = sizeof m_Record;
    // Holds until SetJudgedNegative changes it; Compute leaves the polarity and exposure fields as
    // the setters stored them.
    m_Record.lPolarity = kQorIpPositive;
    m_pfnCompute = Bind<qorip::HistogramProc>(qorip::kHist2Brightness);
}

CAutoExposure::~CAutoExposure() {
    LogLifeCycle("destructor");
}

LONG CAutoExposure::Compute(const CHistogram& histogram) {
    m_Record.lpCounters = histogram.GetData();
    m_Record.lCount = static_cast<LONG>(histogram.GetCount());
    return m_pfnCompute(&m_Record);
}
