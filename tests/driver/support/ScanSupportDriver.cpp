// The recording driver of the scan-support tests.
#include "ScanSupportDriver.h"

#include <cstdio>
#include <cstring>

#include "scanflow/QorMsgPointerC.h"

// Stands in for the driver's scan steps: a call adds a text, tag or table to a public vector, and
// the shading and gamma calls then give the answer or failure the test has set. StartDriver builds
// this driver, opens it before starting it and drops the steps recorded so far, so `support` is
// null until a test has called it.
ScanSupportDriver::ScanSupportDriver(std::vector<SDKCapabilityPair> pairs)
    : TestMakerDriver(std::move(pairs), 2, 2) {
    inquiry.Basic_X_Resolution = 600;
    inquiry.Basic_Y_Resolution = 600;
    inquiry.WindowWidth = 5100;
    inquiry.WindowLength = 8400;
}

void ScanSupportDriver::AllReset(WORD setMask, WORD clearMask) {
    char text[40];
    std::snprintf(text, sizeof text, "AllReset %X %X", setMask, clearMask);
    steps.emplace_back(text);
}

void ScanSupportDriver::ReSamplingEnd(LONG side) {
    steps.push_back("ReSamplingEnd " + std::to_string(side));
}

void ScanSupportDriver::ResetAutoSizeRecord(LONG side) {
    steps.push_back("ResetAutoSizeRecord " + std::to_string(side));
}

// Takes ownership of the message and of the one it carries, so both are freed here. A message that
// is no carrier, or carries something other than a long tag, leaves no record.
void ScanSupportDriver::QueuePutBuffer(SDKQueueC*, SDKMsgC* message) {
    std::unique_ptr<SDKMsgC> owned(message);
    auto* carrier = dynamic_cast<QorMsgPointerC*>(message);
    std::unique_ptr<SDKMsgC> carried(carrier != nullptr ? carrier->TakeMessage() : nullptr);
    auto* tag = dynamic_cast<SDKMsgTagLongC*>(carried.get());
    if (tag != nullptr) {
        postedTags.emplace_back(static_cast<WORD>(tag->GetTag()), tag->GetValue());
    }
}

BYTE* ScanSupportDriver::ShadingRead(ShadingRequest request) {
    shadingReads.push_back("direct " + std::to_string(request.kind));
    if (request.kind == failingCode) {
        return nullptr;
    }
    BYTE* data = new BYTE[static_cast<size_t>(lineBytes) * 2];
    std::memset(data, request.kind, static_cast<size_t>(lineBytes) * 2);
    return data;
}

// Logs the read before it can fail, so refused reads show up too. A code set as both throwing and
// failing throws. The caller owns the array and frees it with delete[].
BYTE* ScanSupportDriver::ShadingReadKind(BYTE kind, LONG numerator, LONG denominator) {
    shadingReads.push_back(std::to_string(kind) + " at " + std::to_string(numerator) + "/" +
                           std::to_string(denominator));
    if (kind == throwingCode) {
        throw PIX_ERR_NOMEM;
    }
    if (kind == failingCode) {
        return nullptr;
    }
    BYTE* data = new BYTE[static_cast<size_t>(lineBytes) * 2];
    std::memset(data, kind, static_cast<size_t>(lineBytes) * 2);
    return data;
}

LONG ScanSupportDriver::SendGamma(WORD tagNumber, LONG* error) {
    gammaSends.push_back(tagNumber);
    if (tagNumber == failingSend) {
        *error = PIX_ERR_NOTREADY;
        return 1;
    }
    return 0;
}

LONG ScanSupportDriver::SendGammaRaw(WORD transferId, const BYTE* table, LONG*) {
    gammaSends.push_back(transferId);
    // Copies 256 bytes, so `table` must hold at least that many and may be freed after the call.
    rawGammaTables.emplace_back(table, table + 256);
    return 0;
}

ScannerInquiryInfo* ScanSupportDriver::Inquiry(ScannerInquiryInfo* info, bool) {
    *info = inquiry;
    return info;
}

ScanSupportDriver& ScanSupportTest::StartDriver(std::vector<SDKCapabilityPair> pairs) {
    auto made = std::make_unique<ScanSupportDriver>(std::move(pairs));
    // Must be taken before the move empties `made`; `driver` is the owner.
    support = made.get();
    driver = std::move(made);
    driver->ApplicationOpen();
    driver->ApplicationStart();
    // The start's own scanner initialisation is not what these tests record.
    support->steps.clear();
    return *support;
}
