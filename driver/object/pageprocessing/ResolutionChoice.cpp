// The driver class's resolution choice, page-size limits and scan-window test: what a model
// offers unless it answers with its own.
#include <cstdlib>

#include "object/SDK_DRIVERC.h"
#include "standardtags/StandardResolutionTags.h"

SDKChoiceBaseC* SDK_DRIVERC::GetResolutionChoice(CNodeListManager<SDKRatC>* modifications) {
    return SDKResolutionGroupChoice(Capabilities(), GetImageType(), modifications);
}

void SDK_DRIVERC::GetPageSizeLimits(RationalRange* width, RationalRange* length) {
    const SDKCapabilitiesC& capabilities = Capabilities();
    if (width != nullptr)
        *width = {capabilities.m_MinWidth, capabilities.m_MaxWidth};
    if (length != nullptr)
        *length = {capabilities.m_MinLength, capabilities.m_MaxLength};
}

// The page of the current size against the requested window, both at the settings'
// resolutions.
bool SDK_DRIVERC::IsScanWindowSmaller(bool compute) {
    if (TagAutoSize.GetLong(0) != 0)
        return false;
    if (compute) {
        constexpr LONG LargerBy = 4;
        const SDKRatC xResolution = XResolution.GetRational(0);
        const SDKRatC yResolution = YResolution.GetRational(0);
        SDKRatC pageWidth;
        SDKRatC pageLength;
        PageSize.GetPageDimensions(false, &pageWidth, &pageLength);
        const std::int64_t widthOver = std::int64_t{(pageWidth * xResolution).ToLong()} -
                                       (ImageWidthInch.GetRational(0) * xResolution).ToLong();
        const std::int64_t lengthOver = std::int64_t{(pageLength * yResolution).ToLong()} -
                                        (ImageLengthInch.GetRational(0) * yResolution).ToLong();
        m_ScanArea.m_bScanWindowSmaller = widthOver >= LargerBy || lengthOver >= LargerBy;
    }
    return m_ScanArea.m_bScanWindowSmaller;
}
