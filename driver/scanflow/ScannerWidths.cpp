// The line bytes of one sample at a resolution, and the widest window in inches: the scanner's
// own while it is started (its window width over its basic unit), else the model's limit.
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/CommandTrace.h"
#include "commands/ScannerInformation.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/TransferPlan.h"

namespace scanner_widths {

[[noreturn]] void Throw(int line, LONG code) {
    tovex::commands::LogThrowLine("ScannerWidths", line, code);
    throw code;
}

}  // namespace scanner_widths

LONG SDK_DRIVERC::GetByteSyncDefault(LONG resolution, BYTE flagA, BYTE flagB, LONG extra) {
    return GetByteSync(resolution, flagA, flagB, 1, extra);
}

SDKRatC SDK_DRIVERC::GetMaxWidthInch() {
    if (!IsStarted())
        return GetScannerSizeLimits().MaxWidthInch;
    ScannerInquiryInfo info{};
    Inquiry(&info, false);
    // An identification without its basic unit has no width to divide; a width beyond 32 signed
    // bits is no width this driver can scan.
    if (info.Basic_X_Resolution == 0)
        scanner_widths::Throw(__LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
    const std::optional<LONG> width = tovex::base::TryConvert<LONG>(info.WindowWidth);
    if (!width)
        scanner_widths::Throw(__LINE__, PIX_ERR_SOFTWARE);
    return SDKRatC(*width, static_cast<LONG>(info.Basic_X_Resolution));
}
