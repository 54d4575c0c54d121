// The punch-hole removal step.
#include "imaging/steps/DeleteHoleStep.h"

#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/wrappers/others/CDeleteHole.h"
#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"
#include "IsisTagNumbers.h"

namespace {

// Switches a one-bit page that is not marked negative to its negative form for its lifetime.
class DeleteHolePolarityGuard {
public:
    explicit DeleteHolePolarityGuard(CImageInfo& page) : m_Page(page) {
        // A page already marked negative, or one with more than one bit per pixel, leaves
        // m_bSwitched false, so the destructor does not touch its flag.
        if (!page.IsNegative() && page.Bps() == 1) {
            page.SetNegative(true);
            m_bSwitched = true;
        }
    }
    // Runs on each return of the step after the switch, and also when an exception leaves it, so
    // the caller gets the page back with its old flag.
    ~DeleteHolePolarityGuard() {
        if (m_bSwitched) {
            m_Page.SetNegative(false);
        }
    }
    // A copy would switch the page back when it ends, while the first guard is still in use.
    DeleteHolePolarityGuard(const DeleteHolePolarityGuard&) = delete;
    DeleteHolePolarityGuard& operator=(const DeleteHolePolarityGuard&) = delete;

private:
    CImageInfo& m_Page;
    bool m_bSwitched = false;
};

// `line` is a fixed number from the caller, not this source's own position, so moving code does
// not change the log text.
void ReportDeleteHoleFailure(const char* text, int line) {
    DriverLogPrintf("FilterProcess\\FilterProcess(%d) : %s", line, text);
}

}  // namespace

CImageInfo* DeleteHoleStep(CImageInfo* page, const ForwardTagsC& block, CFilterParams* list) {
    if (page == nullptr || !block.IsDeleteHole()) {
        return page;
    }
    // Must follow the null check, since it dereferences the page, and precede both removal paths,
    // since both need the switched form.
    DeleteHolePolarityGuard guard(*page);
    if (block.IsDeleteHolePageOnly()) {
        CDeleteHole deleteHole;
        if (deleteHole.IpFunc(*page, block.IsErrorDiffusion() ? 1 : 0) != 0) {
            ReportDeleteHoleFailure("!\"deleteHole.IpFunc() failed.\"", 4836);
        }
        return page;
    }
    // Index 0 is the front reference, 1 the back; a null list leaves both null and the page
    // returns without a log entry.
    CImageInfo* front = list != nullptr ? list->GetPage(IsisTag::TagDeleteHole, 0) : nullptr;
    CImageInfo* back = list != nullptr ? list->GetPage(IsisTag::TagDeleteHole, 1) : nullptr;
    if (front == nullptr && back == nullptr) {
        return page;
    }
    CDeleteHole deleteHole;
    if (front != nullptr && back != nullptr) {
        // The page's own side is the reference and the other side is added: for a back page,
        // reference is back and added is front.
        CImageInfo* reference = block.IsFront() ? front : back;
        CImageInfo* added = block.IsFront() ? back : front;
        // A resolution mismatch here or below is only logged; the removal still runs.
        if (reference->Resolution() != 100) {
            ReportDeleteHoleFailure("p->Resolution()==100", 4864);
        }
        if (added->Resolution() != page->Resolution()) {
            ReportDeleteHoleFailure("add->Resolution()==pImg->Resolution()", 4865);
        }
        if (deleteHole.IpFunc(*page, *added, *reference) != 0) {
            ReportDeleteHoleFailure("!\"deleteHole.IpFunc()(gosa kakusan) failed.\"", 4870);
        }
    } else if (deleteHole.IpFunc(*page, front != nullptr ? *front : *back) != 0) {
        // A single reference serves either side, so a front page may be handled with the back one;
        // the check above ensures one exists.
        ReportDeleteHoleFailure("!\"deleteHole.IpFunc()(normal) failed.\"", 4889);
    }
    return page;
}

bool ForwardTagsC::AddDeleteHoleFilterParams(CFilterParams* list, SDK_DRIVERC* driver) const {
    // The driver's tag can file the request even when this block does not ask for removal.
    const bool wanted =
        IsDeleteHole() || (driver != nullptr && driver->TagDeleteHole.GetLong(0) != 0);
    if (!wanted || list == nullptr) {
        return true;
    }
    // The fraction is dropped, so 3001/10 gives 300; a zero denominator gives 0 instead of a
    // division by zero.
    const LONG x =
        m_Param.XRes.lDenominator != 0 ? m_Param.XRes.lNumerator / m_Param.XRes.lDenominator : 0;
    const LONG y =
        m_Param.YRes.lDenominator != 0 ? m_Param.YRes.lNumerator / m_Param.YRes.lDenominator : 0;
    CDeleteHole request(x, y);
    list->AddRequester(request);
    return true;
}
