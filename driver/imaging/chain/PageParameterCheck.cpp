// The page's parameters against themselves and the page's data.
#include "imaging/chain/PageParameterCheck.h"

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"

namespace tovex::imaging {

namespace {

// This side limit bounds width, length, added scale width and added scale length, but not the
// transfer line or the samples per pixel, which need only be positive here.
constexpr LONG kLargestCheckedSide = 65535;

bool IsPageSide(LONG value) {
    return value >= 0 && value <= kLargestCheckedSide;
}

// Does not return, so the code after a refused check can rely on the value, as the division by
// *lineBytes does.
[[noreturn]] void RefusePageParameter(const char* field, LONG value) {
    DriverLogPrintf("CheckPageParameters : %s=%d contradicts the page", field,
                    static_cast<int>(value));
    throw PIX_ERR_PARAM;
}

}  // namespace

void CheckPageParameters(const ForwardTagsC& block, DWORD dataBytes) {
    const FltParam& param = block.m_Param;
    if (param.TransferWidthSync <= 0) {
        RefusePageParameter("TransferWidthSync", param.TransferWidthSync);
    }
    if (param.TrueSamplesPerPixel <= 0) {
        RefusePageParameter("TrueSamplesPerPixel", param.TrueSamplesPerPixel);
    }
    if (!IsPageSide(param.Width) || (param.Width == 0 && dataBytes != 0)) {
        RefusePageParameter("Width", param.Width);
    }
    if (!IsPageSide(param.Length)) {
        RefusePageParameter("Length", param.Length);
    }
    if (!IsPageSide(param.AddScaleWidth)) {
        RefusePageParameter("AddScaleWidth", param.AddScaleWidth);
    }
    if (!IsPageSide(param.AddScaleLength)) {
        RefusePageParameter("AddScaleLength", param.AddScaleLength);
    }
    // Both factors are positive by now, so a product that fits LONG is also a valid divisor for
    // the line count below.
    const auto lineBytes =
        base::TryMultiply<LONG>(param.TransferWidthSync, param.TrueSamplesPerPixel);
    if (!lineBytes) {
        RefusePageParameter("TransferWidthSync", param.TransferWidthSync);
    }
    // A started line is not counted: 1000 bytes at 300 bytes a line give 3 lines.
    const LONGLONG lines = static_cast<LONGLONG>(dataBytes) / *lineBytes;
    if (dataBytes != 0 && lines == 0) {
        // Data that do not fill one line of the page.
        RefusePageParameter("TransferWidthSync", param.TransferWidthSync);
    }
    // A width of 65535 over 40000 lines makes 2,621,400,000, more than a LONG holds, and is
    // refused.
    if (!base::TryMultiply<LONG>(static_cast<LONGLONG>(param.AddScaleWidth), lines)) {
        RefusePageParameter("AddScaleWidth", param.AddScaleWidth);
    }
    // A position equal to the width still passes, so a page of width 0 passes with position 0.
    if (param.XPosition < 0 || param.XPosition > param.Width) {
        RefusePageParameter("XPosition", param.XPosition);
    }
}

}  // namespace tovex::imaging
