// The separator page of a batch separation: one line of zero bytes (in a JPEG batch a JPEG
// stream of that line) over the scanner's widest window at the current X resolution, with the
// page's format tags ahead of it (kind 100: the line alone), so that the application sees a page
// boundary in the new image format. Its width and
// bytes per line are counted in checked 64-bit arithmetic: a width or line that does not fit
// ends the page with PIX_ERR_SOFTWARE before anything is queued.
#include "scanflow/SeparatorPage.h"

#include <cstring>
#include <memory>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "capabilities/SDKCapabilitiesC.h"
#include "interface/IsisTagNumbers.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "object/SDK_DRIVERC.h"

using tovex::base::TryAdd;
using tovex::base::TryConvert;
using tovex::base::TryMultiply;

namespace {

constexpr LONG LineOnlyKind = 100;
constexpr LONG JpegCompression = 6;

[[noreturn]] void ThrowSoftware(int line) {
    DriverLogPrintf("SeparatorPage(%d) : throw %d", line, static_cast<int>(PIX_ERR_SOFTWARE));
    throw PIX_ERR_SOFTWARE;
}

}  // namespace

std::optional<SeparatorLine> SeparatorLineSize(const SDKRatC& maximumWidth,
                                               const SDKRatC& xResolution, bool bitonal,
                                               LONG samplesPerPixel) {
    if (maximumWidth.Denominator() <= 0 || xResolution.Denominator() <= 0 || samplesPerPixel < 1)
        return std::nullopt;
    const auto numerator =
        TryMultiply<long long>(maximumWidth.Numerator(), xResolution.Numerator());
    const auto denominator =
        TryMultiply<long long>(maximumWidth.Denominator(), xResolution.Denominator());
    if (!numerator || !denominator || *numerator <= 0)
        return std::nullopt;
    const auto width = TryConvert<LONG>(*numerator / *denominator);
    if (!width || *width < 1)
        return std::nullopt;
    std::optional<long long> bytes;
    if (bitonal) {
        bytes = TryAdd<long long>(*width, 7);
        if (bytes)
            bytes = (*bytes / 8 + 3) / 4 * 4;
    } else {
        const auto padded = TryAdd<long long>(*width, 3);
        if (padded)
            bytes = TryMultiply<long long>(*padded / 4 * 4, samplesPerPixel);
    }
    if (!bytes)
        return std::nullopt;
    const auto lineBytes = TryConvert<LONG>(*bytes);
    if (!lineBytes)
        return std::nullopt;
    return SeparatorLine{*width, *lineBytes};
}

void SDK_DRIVERC::BatchSeparationByCaseColorMode(LONG kind) {
    WriteDriverLog("BatchSeparationByCaseColorMode Start");
    const SDKRatC xResolution = TagGetRational(IsisTag::XResolution, 0);
    const LONG samples = TagGetLongNE(IsisTag::SamplesPerPixel, 0, 1);
    const bool bitonal = IsImageType(SDKImageBitonal);
    const std::optional<SeparatorLine> line =
        SeparatorLineSize(GetMaxWidthInch(), xResolution, bitonal, samples);
    if (!line)
        ThrowSoftware(__LINE__);
    const LONG compression = TagGetLongNE(IsisTag::Compression, 0, 1);
    const LONG bits = TagGetLongNE(IsisTag::BitsPerSample, 0, 1);
    // Held until it is queued last, so that a refused tag leaves nothing behind. A JPEG batch
    // gets its line as a JPEG stream of the page's format, any other one line of zero bytes.
    std::unique_ptr<SDKMsgDataVarC> data;
    if (compression == JpegCompression) {
        data.reset(CreateSimulationJpeg(line->lWidth, 1, bits, samples));
    } else {
        data.reset(SDKMsgDataVarC::Create(static_cast<DWORD>(line->lBytesPerLine)));
        if (data == nullptr) {
            DriverLogPrintf("SeparatorPage(%d) : throw %d", __LINE__,
                            static_cast<int>(PIX_ERR_NOMEM));
            throw PIX_ERR_NOMEM;
        }
        std::memset(data->GetPtr(), 0, static_cast<size_t>(line->lBytesPerLine));
    }
    if (kind != LineOnlyKind) {
        const auto put = [this](SDKMsgC* message) {
            if (message == nullptr) {
                DriverLogPrintf("SeparatorPage(%d) : throw %d", __LINE__,
                                static_cast<int>(PIX_ERR_NOMEM));
                throw PIX_ERR_NOMEM;
            }
            QueuePutBuffer(&ScanQueue(), message);
        };
        const auto rational = [this](WORD tag) {
            const SDKRatC value = TagGetRational(tag, 0);
            return new (std::nothrow) SDKMsgTagRatC(tag, value.Numerator(), value.Denominator());
        };
        put(new (std::nothrow) SDKMsgTagLongC(IsisTag::ProcessThisPage, 0));
        put(new (std::nothrow) SDKMsgTagLongC(IsisTag::ImageWidth, line->lWidth));
        put(new (std::nothrow) SDKMsgTagLongC(IsisTag::ImageLength, 1));
        put(new (std::nothrow)
                SDKMsgTagLongC(IsisTag::XPosition, TagGetLongNE(IsisTag::XPosition, 0, 0)));
        put(new (std::nothrow)
                SDKMsgTagLongC(IsisTag::YPosition, TagGetLongNE(IsisTag::YPosition, 0, 0)));
        put(rational(IsisTag::XResolution));
        put(rational(IsisTag::YResolution));
        put(new (std::nothrow) SDKMsgTagLongC(IsisTag::BitsPerSample, bits));
        put(new (std::nothrow) SDKMsgTagLongC(IsisTag::SamplesPerPixel, samples));
        if (IsImageType(SDKImageColour)) {
            put(new (std::nothrow) SDKMsgTagLongC(IsisTag::PhotoMetric, 2));
            put(new (std::nothrow) SDKMsgTagLongC(IsisTag::PlanarConfiguration, 1));
        }
        put(new (std::nothrow) SDKMsgTagLongC(IsisTag::Compression, compression));
    }
    QueuePutBuffer(&ScanQueue(), data.release());
    WriteDriverLog("BatchSeparationByCaseColorMode End");
}
