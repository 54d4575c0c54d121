// The Tovex's resolutions and page sizes: the resolutions it offers, its largest resolutions,
// the page-size dialog's limits and the scan-window test.
#include <array>

#include "model/SDK_VobC.h"

namespace {

constexpr LONG LargestResolution = 1200;
constexpr LONG DefaultResolution = 300;

// Built once for the process: every choice borrows it.
const std::array<SDKRatC, 7>& OfferedResolutions() {
    static const std::array<SDKRatC, 7> resolutions{
        SDKRatC(100, 1), SDKRatC(150, 1), SDKRatC(200, 1), SDKRatC(240, 1),
        SDKRatC(300, 1), SDKRatC(400, 1), SDKRatC(600, 1)};
    return resolutions;
}

}  // namespace

SDKChoiceBaseC* SDK_VobC::GetResolutionChoice(CNodeListManager<SDKRatC>* modifications) {
    const std::array<SDKRatC, 7>& resolutions = OfferedResolutions();
    return new SDKChoiceListRatC(static_cast<LONG>(resolutions.size()), resolutions.data(),
                                 SDKRatC(DefaultResolution, 1), modifications);
}

void SDK_VobC::RememberMaximumResolutions() {
    m_Lifecycle.m_lMaxXResolution = LargestResolution;
    m_Lifecycle.m_lMaxYResolution = LargestResolution;
}

void SDK_VobC::GetPageSizeLimits(RationalRange* width, RationalRange* length) {
    const SDKCapabilitiesC& capabilities = Capabilities();
    if (width != nullptr)
        *width = {SDKRatC(490, 254), capabilities.m_MaxWidth};
    if (length != nullptr)
        *length = {SDKRatC(850, 254), capabilities.m_MaxLength};
}

bool SDK_VobC::IsScanWindowSmaller(bool) {
    return true;
}
