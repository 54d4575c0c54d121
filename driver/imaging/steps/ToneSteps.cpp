// The page filter's sample steps without an image library.
#include "imaging/steps/ToneSteps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"

using tovex::imaging::DeleteStepImages;
using tovex::imaging::LogStepDelete;
using tovex::imaging::LogStepLine;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

// Three independent steps take a page and return the one to continue with. UnpackTwelveBits and
// ColourToGrey fill a new image and delete the input only once it is complete, while ClipPage
// edits the page in place. Their failures differ: UnpackTwelveBits and ClipPage throw with the
// page still alive, whereas ColourToGrey deletes it and returns null.
constexpr const char* kToneSource = "ToneSteps";

const BYTE* ToneLine(const CImageInfo& image, LONG line) {
    return image.GetPtr() + static_cast<std::ptrdiff_t>(image.LineSync()) * line;
}

// Sample `index` of a line of 12-bit samples: b0 + 256 (b1 & 0x0F), then (b1 >> 4) + 16 b2.
WORD TwelveBitSample(const BYTE* line, LONG index) {
    // Two samples share three bytes, so index / 2 picks the triple and the parity picks the half.
    // Bytes 0x34 0x12 0xAB give 0x234 for the even sample and 0xAB1 for the odd one.
    const BYTE* pair = line + static_cast<std::ptrdiff_t>(index / 2) * 3;
    if (index % 2 == 0) {
        return static_cast<WORD>(pair[0] + 256 * (pair[1] & 0x0F));
    }
    return static_cast<WORD>((pair[1] >> 4) + 16 * pair[2]);
}

}  // namespace

CImageInfo* UnpackTwelveBits(CImageInfo* page, bool split) {
    if (page == nullptr || page->Bps() != 12) {
        return page;
    }
    // With LINE_ORDER a line holds one sample per pixel for a single plane; otherwise it holds all
    // samples of its pixels.
    const LONGLONG lineSamples =
        static_cast<LONGLONG>(page->Width()) * (page->RGBOrder() == LINE_ORDER ? 1 : page->Spp());
    // The bit count is rounded up to whole bytes: 5 samples need 60 bits, so 8 bytes. The 64-bit
    // products keep large pages from overflowing the test.
    if (page->GetPtr() == nullptr || page->Width() <= 0 ||
        static_cast<LONGLONG>(page->Sync()) < (lineSamples * 12 + 7) / 8 ||
        static_cast<LONGLONG>(page->LineSync()) * page->Height() > page->GetSize()) {
        ThrowStepError(kToneSource, __LINE__, PIX_ERR_PARAM);
    }
    CImageInfo* unpacked = nullptr;
    try {
        unpacked = new (std::nothrow)
            CImageInfo(page->Width(), page->Height(), 16, page->Spp(), page->RGBOrder());
    } catch (LONG) {
        unpacked = nullptr;
    }
    if (unpacked == nullptr || unpacked->GetPtr() == nullptr) {
        delete unpacked;
        return nullptr;
    }
    unpacked->SetResolution(page->XResolution(), page->YResolution());
    unpacked->MarkNegative(page->IsNegative());
    // Three samples in LINE_ORDER give 3 planes with unit 1; interleaved they give 1 plane with
    // unit 3. The loop below therefore visits height x planes lines, Sync apart.
    const LONG planes = page->RGBOrder() == LINE_ORDER ? page->Spp() : 1;
    const LONG unit = planes == 1 ? page->Spp() : 1;  // samples of a pixel within a line
    const LONG width = page->Width();
    // The second half starts at width / 2 (rounded up, so that an odd width loses no pixel).
    const LONG half = (width + 1) / 2;
    for (LONG line = 0; line < page->Height() * planes; ++line) {
        const BYTE* in = page->GetPtr() + static_cast<std::ptrdiff_t>(page->Sync()) * line;
        BYTE* out = unpacked->GetPtr() + static_cast<std::ptrdiff_t>(unpacked->Sync()) * line;
        for (LONG index = 0; index < width * unit; ++index) {
            const WORD value = TwelveBitSample(in, index);
            const LONG pixel = index / unit;
            // For a width of 5, half is 3: pixels 0, 2, 4 go to 0, 1, 2 and pixels 1, 3 go to 3,
            // 4.
            const LONG placed = !split ? pixel : pixel % 2 == 0 ? pixel / 2 : half + pixel / 2;
            // Moves whole pixels, keeping the samples of an interleaved pixel together and in
            // order.
            const LONG place = placed * unit + index % unit;
            out[2 * place] = static_cast<BYTE>(value & 0xFF);  // little-endian 16-bit samples
            out[2 * place + 1] = static_cast<BYTE>(value >> 8);
        }
    }
    LogStepDelete(kToneSource, __LINE__, "pImg", page);
    delete page;
    return unpacked;
}

CImageInfo* ClipPage(CImageInfo* page, ForwardTagsC& block, DWORD flags) {
    if (page == nullptr) {
        return nullptr;
    }
    FltParam& param = block.m_Param;
    if (block.IsDeskew() || block.IsAutoSize()) {
        // The width is only ever reduced here; a sensor width of zero or beyond the page leaves it
        // alone.
        if (param.ImageSensorValidWidth > 0 && param.ImageSensorValidWidth < page->Width()) {
            page->SetWidth(param.ImageSensorValidWidth);
        }
        return page;
    }
    // Tested before the page is changed, so a throw leaves it as it came in. An XPosition equal to
    // the width still passes.
    if (param.XPosition < 0 || param.XPosition > page->Width() || param.AddScaleWidth <= 0) {
        ThrowStepError(kToneSource, __LINE__, PIX_ERR_PARAM);
    }
    if ((flags & 0x4) != 0 && param.UpperOffsetLine > 0) {
        page->DeleteLines(0, param.UpperOffsetLine);
    }
    // Half of what the sensor width exceeds the scan width by, or 0 if it does not: 5100 against
    // 4960 gives 70.
    const LONG centring =
        std::max<LONG>(0, (param.ImageSensorValidWidth - param.ScanPageWidth) / 2);
    // The shift precedes SetWidth so that AddScaleWidth is counted from XPosition; cutting first
    // would lose columns on the right that belong to the window.
    if (param.XPosition != 0) {
        page->ShiftLeft(param.XPosition);
    }
    page->SetWidth(param.AddScaleWidth);
    page->AlignSync(4, centring);
    // YPosition counts from the first line left after the upper offset was removed: an offset of
    // 10 and a position of 20 drop 30 lines.
    if (param.YPosition > 0) {
        page->DeleteLines(0, param.YPosition);
    }
    // Compared with the height remaining after both deletions, so the page can only get shorter.
    // Length is written back only when a cut is made.
    if (param.AddScaleLength < page->Height() && param.AddScaleLength >= 0) {
        page->SetHeight(param.AddScaleLength);
        param.Length = param.AddScaleLength;
    }
    return page;
}

CImageInfo* ColourToGrey(CImageInfo* page, const ForwardTagsC& block) {
    if (page == nullptr || page->Spp() != 3 || block.m_Param.TrueSamplesPerPixel != 1) {
        return page;
    }
    CImageInfo* grey = nullptr;
    try {
        if (page->Bps() != 8) {
            // Caught by this method's own handler below, so the caller gets null rather than the
            // code.
            ThrowStepError(kToneSource, __LINE__, PIX_ERR_SOFTWARE);
        }
        grey =
            NewStepImage(kToneSource, __LINE__, page->Width(), 0, page->Height(), 8, 1, LINE_ORDER);
        grey->SetResolution(page->XResolution(), page->YResolution());
        const bool planes = page->RGBOrder() == LINE_ORDER;
        // Distance between neighbouring pixels, and in the next line between the samples of one
        // pixel. Interleaved samples lie at 3x, 3x + 1 and 3x + 2; planar ones at x, x + Sync and
        // x + 2 Sync.
        const std::ptrdiff_t step = planes ? 1 : 3;
        const std::ptrdiff_t plane = planes ? page->Sync() : 1;
        const LONG width = page->Width();
        for (LONG line = 0; line < page->Height(); ++line) {
            const BYTE* in = ToneLine(*page, line);
            BYTE* out = grey->GetPtr() + static_cast<std::ptrdiff_t>(grey->Sync()) * line;
            for (LONG x = 0; x < width; ++x) {
                const BYTE* pixel = in + step * x;
                // The weights add up to 65536, so equal samples keep their value and white stays
                // 255. The shift truncates: 255, 0, 0 gives 76.
                const std::uint32_t value =
                    (19661u * pixel[0] + 38666u * pixel[plane] + 7209u * pixel[2 * plane]) >> 16;
                out[x] = static_cast<BYTE>(value > 254 ? 255 : value);
            }
        }
        LogStepDelete(kToneSource, __LINE__, "pImg", page);
        delete page;
        return grey;
    } catch (LONG) {
        DeleteStepImages(kToneSource, __LINE__, page, grey);
        LogStepLine(kToneSource, __LINE__, "nErr");
        return nullptr;
    }
}
