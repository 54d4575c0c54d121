// The transfer plan of a window, and the driver class's transfer-size operations, which the
// model replaces (the scan flow brings their own bodies).
#include "scanflow/TransferPlan.h"

#include <cstdint>
#include <limits>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "object/SDK_DRIVERC.h"

namespace {

// Brings a 64-bit result back to LONG, and throws PIX_ERR_PARAM rather than letting an oversized
// size wrap into a wrong one.
LONG Narrowed(std::int64_t value) {
    if (value > std::numeric_limits<LONG>::max() || value < std::numeric_limits<LONG>::min()) {
        tovex::commands::LogThrowLine("TransferPlan", __LINE__, PIX_ERR_PARAM);
        throw PIX_ERR_PARAM;
    }
    return static_cast<LONG>(value);
}

}  // namespace

void TransferPlan::Compute(LONG resolution, LONG width, LONG length, LONG rotation,
                           LONG bitsPerPixel, LONG imageComposition, LONG baseResolution) {
    // Tested before a member is written, so this failure keeps the earlier plan; a later throw
    // from Narrowed leaves the plan partly filled.
    if (baseResolution == 0) {
        tovex::commands::LogThrowLine("TransferPlan", __LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    }
    lResolution = resolution;
    lRotation = rotation;
    // Only the parameters are exchanged, ahead of the scaling, so pixels run along the turned
    // page's width.
    if (rotation == 90 || rotation == 270) {
        const LONG turned = width;
        width = length;
        length = turned;
    }
    // Multiplied in 64 bits before dividing, which keeps the fraction until the end: width 10200
    // at 300 on base 1200 gives 2550 pixels.
    lPixels = Narrowed(std::int64_t{width} * resolution / baseResolution);
    lLines = Narrowed(std::int64_t{length} * resolution / baseResolution);
    lBitsPerPixel = bitsPerPixel;
    lImageComposition = imageComposition;
    std::int64_t line = 0;
    // One bit per pixel wins over composition 5. 2550 pixels give 2557 / 8 = 319 bytes.
    if (bitsPerPixel == 1)
        line = (std::int64_t{lPixels} + 7) / 8;
    else if (imageComposition == 5)
        line = std::int64_t{lPixels} * 3;
    else
        line = lPixels;
    // Adds the lowest bit: 319 becomes 320, 2550 stays.
    line += line & 1;
    lBytesPerLine = Narrowed(line);
    // Uses the evened line: 3300 lines of 320 bytes give 3310 * 320 = 1059200.
    lTotalBytes = Narrowed((std::int64_t{lLines} + 10) * lBytesPerLine);
}

TranStatus SDK_DRIVERC::ReadTransferByteCalc(DWORD, LONG, BYTE, BYTE, LONG, LONG) {
    NotAvailable("SDK_DRIVERC::ReadTransferByteCalc");
}

// Without a model's line: the scanner's widest window, whole 32-bit words.
LONG SDK_DRIVERC::GetByteSync(LONG resolution, BYTE, BYTE, LONG, LONG) {
    return GetLineByteCount(resolution, 0, 0, 0);
}

LONG SDK_DRIVERC::GetSyncFromWidth(LONG, BYTE, LONG, LONG) {
    NotAvailable("SDK_DRIVERC::GetSyncFromWidth");
}

LONG SDK_DRIVERC::GetMaxWidthPixelsAt(LONG) {
    NotAvailable("SDK_DRIVERC::GetMaxWidthPixelsAt");
}
