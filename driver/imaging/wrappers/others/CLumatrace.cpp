// The adaptive binarisation wrapper. The library of this system shows no status-icon window, so
// there is none to look for or hide.
#include "imaging/wrappers/others/CLumatrace.h"

#include "IsisErrorCodes.h"

// Binarises a page in blocks through lumalib32.dll, within a job that carries the parameters. The
// constructor binds the exports and fills in defaults; opening a job hands m_Parameters over, so
// changes have to be made before IpStart or IpFunc. IpStart opens the job, IpCont relies on it
// being open and IpFinish closes it, while IpFunc does all of this in one call.
CLumatrace::CLumatrace() : QorCFilter("lumalib32.dll") {
    LogLifeCycle("constructor");
    m_pfnStart = Bind<StartLMTRJOB32Function>("StartLMTRJOB32");
    m_pfnSetParameter = Bind<SetLMTRParameter32Function>("SetLMTRParameter32");
    m_pfnBinarize = Bind<LMTRBinarize32Function>("LMTRBinarize32");
    m_pfnEnd = Bind<EndLMTRJOB32Function>("EndLMTRJOB32");
    // The address is not kept; binding it as required makes construction fail when the export is
    // missing.
    Bind<LMTRVersion32Function>("LMTRVersion32");
    auto& w = m_Parameters.words;
    w[0].integer = 8;
    for (int index = 1; index <= 4; ++index) {
        w[index].integer = 1;
    }
    w[5].integer = 0;
    w[6].real = 0.1f;
    w[7].real = 1.5f;
    w[8].real = 21.0f;
    w[9].integer = 245;
    w[10].integer = 25;
    w[11].integer = 64;
    w[12].integer = 64;
}

CLumatrace::~CLumatrace() {
    // Closes a job whose page never reached IpFinish. The library is still loaded here, since the
    // base that unloads it is destroyed later.
    EndJob();
    LogLifeCycle("destructor");
}

LONG CLumatrace::StartJob() {
    // With a job already open, its handle is returned and the parameters are not sent again.
    if (!m_bJobOpen) {
        m_lJob = m_pfnStart();
        if (m_lJob != 0) {
            m_bJobOpen = true;
            m_pfnSetParameter(m_lJob, &m_Parameters);
        }
    }
    return m_lJob;
}

void CLumatrace::EndJob() {
    if (m_bJobOpen) {
        m_pfnEnd(m_lJob);
        m_lJob = 0;
        m_bJobOpen = false;
    }
}

LONG CLumatrace::Binarize(CImageInfo& destination, CImageInfo& source) {
    // The library is told only the source's width and height, so the destination must be at least
    // that large; a larger one is accepted.
    if (!IsImageSafeForLibrary(source) || !IsImageSafeForLibrary(destination) ||
        destination.Width() < source.Width() || destination.Height() < source.Height()) {
        throw PIX_ERR_PARAM;
    }
    const LMTRImage image{source.GetPtr(), destination.GetPtr(), source.Width(), source.Height()};
    return m_pfnBinarize(m_lJob, &image);
}

LONG CLumatrace::BinarizeAndInvert(CImageInfo& destination, CImageInfo& source) {
    const LONG result = Binarize(destination, source);
    destination.Invert();
    return result;
}

LONG CLumatrace::IpStart(CImageInfo& destination, CImageInfo& source) {
    StartJob();
    return BinarizeAndInvert(destination, source);
}

LONG CLumatrace::IpCont(CImageInfo& destination, CImageInfo& source) {
    return BinarizeAndInvert(destination, source);
}

LONG CLumatrace::IpFinish(CImageInfo& destination, CImageInfo& source) {
    const LONG result = BinarizeAndInvert(destination, source);
    EndJob();
    return result;
}

LONG CLumatrace::IpFunc(CImageInfo& destination, CImageInfo& source) {
    StartJob();
    const LONG result = BinarizeAndInvert(destination, source);
    EndJob();
    return result;
}
