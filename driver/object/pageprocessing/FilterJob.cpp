// A filter job's frame: the filter index of the calling thread, the index's wrappers cleared at
// the begin and deleted at the end, and the adaptive binariser's parameters.
#include <windows.h>

#include <new>

#include "IsisErrorCodes.h"
#include "Lumalib32.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

namespace {

constexpr const char* kFilterJobSource = "FilterJob";

// Empties one slot and logs the pointer first, since the value is gone after the reset. An empty
// slot logs nothing. The caller passes its own __LINE__, because taken in here it would be the
// same for every object.
template <class Object>
void DeleteJobObject(std::unique_ptr<Object>& object, const char* name, int line) {
    if (object != nullptr) {
        DriverLogPrintf("%s(%d) : delete %s[nFilterIndex] 0x%08x", kFilterJobSource, line, name,
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(object.get())));
        object.reset();
    }
}

}  // namespace

// The custom filter thread gets index 0 and any other thread index 1. The index goes into the
// block and is also returned, and it picks the slot used in every wrapper array.
LONG SDK_DRIVERC::BeginFilterProcess(ForwardTagsC& block) {
    const LONG index = GetCurrentThreadId() == m_Messages.m_dwCustomFilterThreadId.load() ? 0 : 1;
    block.m_Param.FilterIndex = index;
    DriverLogPrintf("BeginFilterProcess(pTIP=0x%08x)",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(&block.m_Param)));
    // A zero XRes denominator is logged as resolution 0, which avoids the division.
    DriverLogPrintf(
        "  Width=%d  Length=%d  XRes=%d", static_cast<int>(block.m_Param.Width),
        static_cast<int>(block.m_Param.Length),
        static_cast<int>(block.m_Param.XRes.lDenominator != 0
                             ? block.m_Param.XRes.lNumerator / block.m_Param.XRes.lDenominator
                             : 0));
    DriverLogPrintf("  nFilterIndex=%d", static_cast<int>(index));
    DriverFilterJobState& job = m_FilterJob;
    const auto at = static_cast<std::size_t>(index);
    // A job that was never ended leaves its wrappers; they go now rather than leak.
    job.m_cfBin[at].reset();
    job.m_cfBinOcr[at].reset();
    job.m_cfEdge[at].reset();
    job.m_cfGmm[at].reset();
    job.m_cfBinFilter[at].reset();
    job.m_cfHist[at].reset();
    job.m_cfMedian[at].reset();
    job.m_cfAvgFilter[at].reset();
    job.m_cfAddon[at].reset();
    job.m_cfShading[at].reset();
    try {
        // Assigning replaces a filter left from an earlier job, so this slot needs no reset above.
        // The old filter is destroyed only after the new one is built; if that allocation fails,
        // the old one stays and a step error is raised.
        job.m_cfFilter[at] = std::make_unique<QorCFilter>();
    } catch (const std::bad_alloc&) {
        tovex::imaging::ThrowStepError(kFilterJobSource, __LINE__, PIX_ERR_NOMEM);
    }
    return index;
}

// Works out the index again from the calling thread, so it must run on the thread that began the
// job, or it empties the other index's slots.
void SDK_DRIVERC::EndFilterProcess() {
    const auto at = static_cast<std::size_t>(
        GetCurrentThreadId() == m_Messages.m_dwCustomFilterThreadId.load() ? 0 : 1);
    DriverFilterJobState& job = m_FilterJob;
    DeleteJobObject(job.m_cfFilter[at], "m_cfFilter", __LINE__);
    DeleteJobObject(job.m_cfBin[at], "m_cfBin", __LINE__);
    DeleteJobObject(job.m_cfBinOcr[at], "m_cfBinOcr", __LINE__);
    DeleteJobObject(job.m_cfEdge[at], "m_cfEdge", __LINE__);
    DeleteJobObject(job.m_cfGmm[at], "m_cfGmm", __LINE__);
    DeleteJobObject(job.m_cfBinFilter[at], "m_cfBinFilter", __LINE__);
    DeleteJobObject(job.m_cfHist[at], "m_cfHist", __LINE__);
    DeleteJobObject(job.m_cfMedian[at], "m_cfMedian", __LINE__);
    DeleteJobObject(job.m_cfAvgFilter[at], "m_cfAvgFilter", __LINE__);
    DeleteJobObject(job.m_cfAddon[at], "m_cfAddon", __LINE__);
    DeleteJobObject(job.m_cfShading[at], "m_cfShading", __LINE__);
    DriverLogPrintf("EndFilterProcess");
}

// Fills 13 words for kind 1 only; a null record or another kind answers false and writes nothing.
// Words 0 to 5 and 9 to 12 are integers, words 6 to 8 reals.
bool SDK_DRIVERC::SetLumatraceParameters(LMTRParameterBlock* record, LONG kind) {
    if (record == nullptr || kind != 1) {
        return false;
    }
    const LONG integers[] = {8, 1, 1, 1, 1, 0};
    for (int word = 0; word < 6; ++word) {
        record->words[word].integer = integers[word];
    }
    record->words[6].real = 0.1f;
    record->words[7].real = 1.5f;
    record->words[8].real = 21.0f;
    const LONG levels[] = {245, 25, 64, 64};
    for (int word = 0; word < 4; ++word) {
        record->words[9 + word].integer = levels[word];
    }
    return true;
}
