// Packing and the page images made from received data.
#include "imaging/steps/PageImages.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "buffers/CLargeBuffer.h"
#include "image/CImageInfo.h"
#include "imaging/jpeg/CJpgDCFilter.h"
#include "imaging/jpeg/JpegMarkers.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "tags/values/SDKRatC.h"

using tovex::base::TryMultiply;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kPageImagesSource = "PageImages";
// The bound applies to width and height alike; CreateImageInfo also clamps a derived height to one
// above it, so that an oversized result is still recognised and refused.
constexpr LONG kLargestPageSide = 65535;

// Bits of one line of one plane (line order) or of all samples (pixel order).
LONGLONG PageLineBits(LONG width, LONG bits, LONG samples, LONG order) {
    // Widened before the first multiplication, because PackPage passes a width it has only checked
    // to be positive. With 2480 pixels of 8 bits and 3 samples, line order gives 19,840 bits and
    // any other order 59,520.
    return static_cast<LONGLONG>(width) * bits * (order == LINE_ORDER ? 1 : samples);
}

// The caller passes its own __LINE__, so the box and the error name the place that was reached.
// The box holds the thread until it is dismissed; the throw then keeps the caller from going on
// with a height or sync of 0.
[[noreturn]] void NoCodeHere(int line) {
    char text[128];
    std::snprintf(text, sizeof text, "No Code Here %s : %d", kPageImagesSource, line);
    MessageBoxA(nullptr, text, nullptr, MB_OK);
    ThrowStepError(kPageImagesSource, line, PIX_ERR_SOFTWARE);
}

bool IsKnownPageFormat(LONG bits, LONG samples) {
    return (bits == 1 || bits == 8 || bits == 12 || bits == 16) && (samples == 1 || samples == 3);
}

// X over the width ratio, Y over the length ratio, truncated; an unset ratio (0/0) reads 1/1.
LONG OverRatio(const FltRational& value, const FltRational& ratio) {
    // Comparing the two parts catches 0/0 before it becomes a divisor, and skips the division for
    // n/n, where it would change nothing. A resolution of 300/1 over a ratio of 3/2 gives 200.
    const SDKRatC quotient = ratio.lNumerator == ratio.lDenominator
                                 ? SDKRatC(value.lNumerator, value.lDenominator)
                                 : SDKRatC(value.lNumerator, value.lDenominator) /
                                       SDKRatC(ratio.lNumerator, ratio.lDenominator);
    // A zero denominator left in the value or the quotient yields a resolution of 0 instead of a
    // conversion.
    return quotient.Denominator() == 0 ? 0 : quotient.ToLong();
}

}  // namespace

CImageInfo* PackPage(CImageInfo* page, const ForwardTagsC& block) {
    if (page == nullptr) {
        return nullptr;
    }
    const LONG width =
        block.IsSizeExchanged() ? block.m_Param.AddScaleLength : block.m_Param.AddScaleWidth;
    DriverLogPrintf("FLTPacking img=(w=%d,h=%d,sync=%d,bps=%d,spp=%d,odr=%d) -> w=%d",
                    static_cast<int>(page->Width()), static_cast<int>(page->Height()),
                    static_cast<int>(page->Sync()), static_cast<int>(page->Bps()),
                    static_cast<int>(page->Spp()), static_cast<int>(page->RGBOrder()),
                    static_cast<int>(width));
    // Compared in bits and in 64-bit arithmetic, before the page is touched. A one-bit, one-sample
    // page with a sync of 312 holds 2496 pixels a line, so an output width of 2500 throws.
    if (width <= 0 || PageLineBits(width, page->Bps(), page->Spp(), page->RGBOrder()) >
                          static_cast<LONGLONG>(page->Sync()) * 8) {
        ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_PARAM);
    }
    // The width goes in before the packing, which is meant to shorten the lines to this output
    // width and not to the old one.
    page->SetWidth(width);
    page->RemovePadding(0);
    return page;
}

CImageInfo* CreateImageInfo(const BYTE* buffer, DWORD bufferSize, LONG width, LONG sync,
                            LONG height, LONG bitsPerSample, LONG samplesPerPixel, LONG order) {
    DriverLogPrintf(
        "CreateImageInfo  lpBuffer=0x%08x  dwBufferSize=%d  lWidth=%d  lSync=%d  "
        "lHeight=%d  lBps=%d  lSpp=%d  lRGBOrder=%d",
        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(buffer)), static_cast<int>(bufferSize),
        static_cast<int>(width), static_cast<int>(sync), static_cast<int>(height),
        static_cast<int>(bitsPerSample), static_cast<int>(samplesPerPixel),
        static_cast<int>(order));
    // One buffer size can give either the height or the sync, but not both, and an empty buffer
    // can give neither. Past this check at most one of them is 0, which keeps the divisions below
    // from dividing by zero.
    if ((height == 0 && sync == 0) || (bufferSize == 0 && (height == 0 || sync == 0))) {
        ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    // A height or sync of 0 passes here on purpose, since it stands for "derive it"; the derived
    // values are checked further down.
    if (width <= 0 || width > kLargestPageSide || height < 0 || height > kLargestPageSide ||
        sync < 0 || !IsKnownPageFormat(bitsPerSample, samplesPerPixel)) {
        ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_PARAM);
    }
    const LONG planes = order == LINE_ORDER ? samplesPerPixel : 1;
    if (height == 0) {
        if (order != LINE_ORDER) {
            NoCodeHere(__LINE__);
        }
        const LONGLONG planeLine = static_cast<LONGLONG>(sync) * samplesPerPixel;
        // Only whole lines of all planes count: 30,050 bytes with a sync of 100 and 3 samples give
        // 30,050 / 300 = 100 lines. The clamp to 65,536 comes before the cast, so a huge quotient
        // cannot wrap to a negative or plausible height and is caught by the next check.
        height = static_cast<LONG>(std::min<LONGLONG>(static_cast<LONGLONG>(bufferSize) / planeLine,
                                                      kLargestPageSide + 1));
        if (height == 0 || height > kLargestPageSide) {
            ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_SOFTWARE);
        }
    }
    if (sync == 0) {
        if (order != LINE_ORDER) {
            NoCodeHere(__LINE__);
        }
        // The height is positive here. A buffer too small for one byte per plane line gives a sync
        // of 0, which the comparison with lineBytes below then refuses.
        sync = static_cast<LONG>(std::min<LONGLONG>(
            static_cast<LONGLONG>(bufferSize) / (static_cast<LONGLONG>(samplesPerPixel) * height),
            0x7FFFFFFF));
    }
    // Rounded up to whole bytes: 5 pixels of 12 bits are 60 bits and need 8 bytes.
    const LONGLONG lineBytes = (PageLineBits(width, bitsPerSample, samplesPerPixel, order) + 7) / 8;
    // The product is empty on overflow, so an image whose bytes do not fit a LONG is refused
    // before anything is allocated.
    const auto imageBytes = TryMultiply<LONG>(sync, planes, height);
    if (sync < lineBytes || !imageBytes) {
        ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_PARAM);
    }
    CImageInfo* image = NewStepImage(kPageImagesSource, __LINE__, width, sync, height,
                                     bitsPerSample, samplesPerPixel, order);
    // Without data the image is returned with its geometry only; nothing is copied into it.
    if (buffer == nullptr || bufferSize == 0) {
        return image;
    }
    // The line length the buffer really has, taken by spreading its size over all plane lines; it
    // may differ from the sync asked for.
    const DWORD bufferLine = bufferSize / static_cast<DWORD>(height * planes);
    if (bufferLine == static_cast<DWORD>(sync)) {
        // The size may include a remainder smaller than the number of lines: 1005 bytes for 10
        // lines of 100 still give a buffer line of 100, and only 1000 bytes are copied.
        std::memcpy(image->GetPtr(), buffer,
                    std::min<std::size_t>(bufferSize, static_cast<std::size_t>(*imageBytes)));
        return image;
    }
    DriverLogPrintf("CreateImageInfo adjust sync (pImg->Sync()=%d, lBufSync=%d)",
                    static_cast<int>(sync), static_cast<int>(bufferLine));
    // The shorter of the two lines limits each copy, so neither side is overrun. With 1000 bytes
    // for 10 lines and a sync of 104, 100 bytes go into each line and its last 4 are not written
    // here.
    const std::size_t copied = std::min<std::size_t>(bufferLine, static_cast<std::size_t>(sync));
    for (LONG line = 0; line < height * planes; ++line) {
        std::memcpy(image->GetPtr() + static_cast<std::ptrdiff_t>(sync) * line,
                    buffer + static_cast<std::ptrdiff_t>(bufferLine) * line, copied);
    }
    return image;
}

CImageInfo* CreateImageInfoFromData(SDKMsgDataBaseC* message, LONG width, LONG sync, LONG height,
                                    LONG bitsPerSample, LONG samplesPerPixel, LONG order) {
    // No message becomes a null buffer of size 0, which gives an image without copied data if
    // height and sync are both set, and PIX_ERR_SOFTWARE otherwise.
    return CreateImageInfo(message != nullptr ? message->GetPtr() : nullptr,
                           message != nullptr ? message->GetSize() : 0, width, sync, height,
                           bitsPerSample, samplesPerPixel, order);
}

CImageInfo* CreateImageInfoFromMessage(SDKMsgDataBaseC* message, const ForwardTagsC& block) {
    if (message == nullptr || message->GetSize() < 1) {
        return nullptr;
    }
    const FltParam& param = block.m_Param;
    const auto lineBytes = TryMultiply<LONG>(param.TransferWidthSync, param.TrueSamplesPerPixel);
    if (param.TransferWidthSync <= 0 || param.TrueSamplesPerPixel <= 0 || !lineBytes) {
        ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_PARAM);
    }
    const bool pixelsTogether = param.Planar == 1;
    // Three samples together are laid out without padding, other lines are rounded up to 4 bytes,
    // such as 621 to 624. The message's lines keep their transfer length, and CreateImageInfo
    // evens out the difference line by line.
    const LONG sync = param.TrueSamplesPerPixel == 3 && pixelsTogether
                          ? param.Width * 3
                          : (param.TransferWidthSync + 3) / 4 * 4;
    // A partial last line is dropped. Data shorter than one line gives a height of 0, which
    // CreateImageInfo does not accept as a result but tries to derive again.
    const LONG height = static_cast<LONG>(message->GetSize() / static_cast<DWORD>(*lineBytes));
    CImageInfo* image = CreateImageInfoFromData(message, param.Width, sync, height,
                                                param.BitsPerSample, param.TrueSamplesPerPixel,
                                                pixelsTogether ? PIXEL_ORDER : LINE_ORDER);
    image->SetResolution(OverRatio(param.XRes, param.ImageWidthRatio),
                         OverRatio(param.YRes, param.ImageLengthRatio));
    image->MarkNegative(param.Photo == 0);
    return image;
}

CImageInfo* RawBufferToImage(CLargeBuffer& buffer, LONG width, LONG sync, LONG height,
                             LONG bitsPerSample, LONG samplesPerPixel, LONG order) {
    const LONG planes = order == LINE_ORDER ? samplesPerPixel : 1;
    // The image's own buffer holds one spare line behind the described lines.
    const auto capacity = TryMultiply<LONGLONG>(sync, planes, static_cast<LONGLONG>(height) + 1);
    // The spare line counts towards the capacity: a sync of 100 with 3 planes and 10 lines admits
    // 3300 bytes. The check must precede the read below, which takes the buffer's full size
    // without a limit of its own.
    if (width <= 0 || sync <= 0 || height < 0 ||
        !IsKnownPageFormat(bitsPerSample, samplesPerPixel) || !capacity ||
        static_cast<LONGLONG>(buffer.GetSize()) > *capacity) {
        ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_PARAM);
    }
    CImageInfo* image = nullptr;
    try {
        image = new (std::nothrow)
            CImageInfo(width, sync, height, bitsPerSample, samplesPerPixel, order);
    } catch (LONG) {
        // A LONG thrown while the image is constructed is turned into the same null result as a
        // failed allocation, so callers have to test for null.
        return nullptr;
    }
    if (image == nullptr || image->GetPtr() == nullptr) {
        delete image;
        return nullptr;
    }
    if (bitsPerSample == 1 && samplesPerPixel == 1) {
        image->MarkNegative(true);
    }
    try {
        // Rewound first, because the read starts at the buffer's current position, wherever
        // earlier use left it.
        buffer.SetPointer(0, nullptr, FILE_BEGIN);
        buffer.Read(image->GetPtr(), buffer.GetSize());
    } catch (...) {
        // The image belongs to this function until it is returned, so a failed read has to free it
        // before the error goes on.
        delete image;
        throw;
    }
    return image;
}

CImageInfo* PageBufferToImage(CLargeBuffer& buffer, const ForwardTagsC& block) {
    const FltParam& param = block.m_Param;
    const auto lineBytes = TryMultiply<LONG>(param.TransferWidthSync, param.TrueSamplesPerPixel);
    if (param.TransferWidthSync <= 0 || param.TrueSamplesPerPixel <= 0 || !lineBytes ||
        param.Width < 0 || param.Width > kLargestPageSide || param.Length < 0 ||
        param.Length > kLargestPageSide) {
        ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_PARAM);
    }
    const DWORD size = buffer.GetSize();
    const LONG height = static_cast<LONG>(size / static_cast<DWORD>(*lineBytes));
    CImageInfo* image = nullptr;
    if (param.Comp == 6) {
        // The decoder and the header patch take the size as a LONG, so anything above 0x7FFFFFFF
        // is refused before the casts.
        if (size == 0 || size > 0x7FFFFFFFu) {
            ThrowStepError(kPageImagesSource, __LINE__, PIX_ERR_PARAM);
        }
        std::unique_ptr<BYTE[]> stream(new (std::nothrow) BYTE[size]());
        if (stream == nullptr) {
            DriverLogPrintf("%s(%d) : throw %d", kPageImagesSource, __LINE__,
                            static_cast<int>(PIX_ERR_NOMEM));
            throw PIX_ERR_NOMEM;
        }
        try {
            buffer.SetPointer(0, nullptr, FILE_BEGIN);
            buffer.Read(stream.get(), size);
        } catch (...) {
            DriverLogPrintf("%s(%d) : throw %d", kPageImagesSource, __LINE__,
                            static_cast<int>(CLargeBuffer::kErrorRead));
            // Whatever the buffer threw, the caller gets this one read error as a LONG; the stream
            // is freed by its unique_ptr.
            throw static_cast<LONG>(CLargeBuffer::kErrorRead);
        }
        // The frame header must be patched before the stream is fed, since the decoder reads the
        // dimensions from it.
        SetJpegFrameSize(stream.get(), static_cast<LONG>(size), param.Width, param.Length, true);
        CJpgDCDecoder decoder;
        decoder.m_lDiscard = 1;
        decoder.Feed(stream.get(), static_cast<LONG>(size));
        // The compressed copy is released once it has been fed, before the image is taken over.
        stream.reset();
        image = decoder.TakeImage();
    } else {
        // Pixel order holds all samples in one line; line order one plane per sample, each of
        // the transfer line (as the message images have it).
        const LONG order = param.Planar == 1 ? PIXEL_ORDER : LINE_ORDER;
        // Both orders use the same bytes per image line: a transfer line of 100 with 3 samples is
        // one line of 300 or three planes of 100. A buffer of 3050 bytes gives 10 lines, and the
        // remaining 50 bytes fit the spare line.
        image = RawBufferToImage(buffer, param.Width,
                                 order == PIXEL_ORDER ? *lineBytes : param.TransferWidthSync,
                                 height, param.BitsPerSample, param.TrueSamplesPerPixel, order);
    }
    if (image != nullptr) {
        image->SetResolution(OverRatio(param.XRes, param.ImageWidthRatio),
                             OverRatio(param.YRes, param.ImageLengthRatio));
        // This replaces the negative mark RawBufferToImage sets on one-bit, one-sample images, so
        // the page's own parameter decides.
        image->MarkNegative(param.Photo == 0);
    }
    return image;
}
