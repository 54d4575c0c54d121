// The page's parameters against themselves and the page's data.
#include "imaging/chain/PageParameterCheck.h"

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "imaging/records/ForwardTagsC.h"
#include "logs/DriverLog.h"

namespace tovex::imaging {

namespace {

constexpr LONG kLargestPageSide = 65535;

bool IsSide(LONG value) {
    return value >= 0 && value <= kLargestPageSide;
}

[[noreturn]] void Refuse(const char* field, LONG value) {
    DriverLogPrintf("CheckPageParameters : %s=%d contradicts the page", field,
                    static_cast<int>(value));
    throw PIX_ERR_PARAM;
}

}  // namespace

void CheckPageParameters(const ForwardTagsC& block, DWORD dataBytes) {
    const FltParam& param = block.m_Param;
    if (param.TransferWidthSync <= 0) {
        Refuse("TransferWidthSync", param.TransferWidthSync);
    }
    if (param.TrueSamplesPerPixel <= 0) {
        Refuse("TrueSamplesPerPixel", param.TrueSamplesPerPixel);
    }
    if (!IsSide(param.Width) || (param.Width == 0 && dataBytes != 0)) {
        Refuse("Width", param.Width);
    }
    if (!IsSide(param.Length)) {
        Refuse("Length", param.Length);
    }
    if (!IsSide(param.AddScaleWidth)) {
        Refuse("AddScaleWidth", param.AddScaleWidth);
    }
    if (!IsSide(param.AddScaleLength)) {
        Refuse("AddScaleLength", param.AddScaleLength);
    }
    const auto lineBytes =
        base::TryMultiply<LONG>(param.TransferWidthSync, param.TrueSamplesPerPixel);
    if (!lineBytes) {
        Refuse("TransferWidthSync", param.TransferWidthSync);
    }
    const LONGLONG lines = static_cast<LONGLONG>(dataBytes) / *lineBytes;
    if (dataBytes != 0 && lines == 0) {
        // Data that do not fill one line of the page.
        Refuse("TransferWidthSync", param.TransferWidthSync);
    }
    if (!base::TryMultiply<LONG>(static_cast<LONGLONG>(param.AddScaleWidth), lines)) {
        Refuse("AddScaleWidth", param.AddScaleWidth);
    }
    if (param.XPosition < 0 || param.XPosition > param.Width) {
        Refuse("XPosition", param.XPosition);
    }
}

}  // namespace tovex::imaging
