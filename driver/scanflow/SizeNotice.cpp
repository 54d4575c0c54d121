// The size notice: with automatic page size the side's area must be known before the page is
// produced. Re-sampling step 200 re-scans the side and gives the size notice on that image; the
// driver class's notice takes the hardware's detected size (the guide method) and makes the page
// image of the re-scanned lines at that size, or has the page filter find the paper in the image.
// The detected-region records keep what was found for the image territory; a held page is cut
// to the detected length.
//
// The model replaces the notice on the held page with its own (model/SizeNoticeHooks.cpp); the
// driver class's forms run for a model that keeps them.
#include "scanflow/SizeNotice.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "commands/SenseAnalysis.h"
#include "commands/WindowSetup.h"
#include "image/CImageInfo.h"
#include "imaging/params/CFilterParams.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"
#include "scanflow/PageParameters.h"
#include "scanflow/TransferPlan.h"
#include "settings/profile/SetupProfileC.h"

namespace size_notice {

// Stands at the head of each log line that ThrowNotice writes.
constexpr const char* SizeNoticeSource = "ReSampling";
// The TagAutoSizeMedthod value that takes the paper size from SizeDetect and builds the image from
// the raw bytes; with another value the page filter looks for the paper.
constexpr LONG GuideMethod = 2;
// GuidePageImage counts three samples a pixel for a last window of this composition and one for
// the others.
constexpr LONG ColourComposition = 5;
// Only an uncompressed transfer has a fixed number of bytes per line, so cutting to whole lines
// and counting received lines from the byte size are limited to it.
constexpr LONG UncompressedTransfer = 0;
constexpr LONG WidthDetectorResolution = 100;
// The lines a detected length may differ from the received ones before it is reported.
constexpr std::int64_t LengthTolerance = 3;
constexpr LONG ScannerPageBuffers = 5;
// The border mode of a page with a margin.
constexpr LONG MarginBorderMode = 3;

bool IsOn(SDKTagBaseC& tag) {
    return tag.GetLong(0) != 0;
}

// The number is only logged, and some callers pass a fixed one, so it need not match a line of
// this file. The code is thrown as LONG, the type the handlers in this file catch.
[[noreturn]] void ThrowNotice(int line, LONG code) {
    DriverLogPrintf("%s(%d) : throw %d", SizeNoticeSource, line, static_cast<int>(code));
    throw code;
}

// Logs and returns: the caller goes on after it. A condition that must stop the page needs its own
// throw as well.
void ReportAssertion(const char* condition) {
    DriverLogPrintf("assertion failed: %s", condition);
}

// The large buffer throws its codes as int, the scan flow passes them as LONG.
template <class Operation>
void WithBufferCodes(Operation operation) {
    try {
        operation();
    } catch (int code) {
        // int and LONG are different types to a catch clause, so an int would slip past each catch
        // (LONG) here, along with the cleanup done there and the comparison with PIX_ERR_ENDZONE.
        throw static_cast<LONG>(code);
    }
}

// On a quarter turn the paper's width runs down the page, so callers swap width and length. Only
// exactly 90 and 270 count; 0 and 180 keep the axes as they are.
bool IsQuarterTurn(LONG rotation) {
    return rotation == 90 || rotation == 270;
}

// Inches at a resolution, truncated toward zero, in 64 bits.
std::int64_t AtResolution(const SDKRatC& inches, LONG resolution) {
    if (inches.Denominator() <= 0)
        throw PIX_ERR_PARAM;
    // Multiplied before dividing so that fractions of an inch are not lost: 17/2 inches at 300 is
    // 17 * 300 / 2 = 2550. The product of two 32-bit values fits in 64 bits.
    return std::int64_t{inches.Numerator()} * resolution / inches.Denominator();
}

// The image detection: the held page filtered as one whole one-bit page of the detected width
// and length with automatic size, the paper the filter finds (in the page parameters' position
// and sizes) grown by the Marginmm margin and kept inside the page. That area becomes the side's
// known area and its detected region, the window area is restored and rescaled to the page's
// resolutions, and the side's held data is erased.
void DetectPaperInImage(SDK_DRIVERC& driver, SideScanArea& side, bool front,
                        PageImageBuffer* buffer, const FilterPageRequest* condition, LONG width,
                        LONG length, LONG xResolution, LONG yResolution,
                        CFilterParams* filterParams) {
    if (buffer == nullptr)
        throw PIX_ERR_UNKNOWN;
    WriteDriverLog("ReScan Front SizeNotice ImageDetect Proc");
    const LONG samples =
        condition != nullptr ? condition->Word(FilterPageRequest::SamplesWord) : -1;
    const LONG bits = condition != nullptr ? condition->Word(FilterPageRequest::BitsWord) : -1;
    ForwardTagsC& settings = buffer->Settings();
    FltParam& block = settings.m_Param;
    driver.FillImageTerritory(block, 0, xResolution, 1, samples, bits);
    // This pass is only to find the paper: AutoSize is switched on, deskewing and, below, hole
    // deletion are masked out, and the other state bits stay as FillImageTerritory set them. That
    // call must therefore come first.
    block.ScannerState = (block.ScannerState | ScannerState::AutoSize) & ~ScannerState::Deskew;
    block.ScannerState2 &= ~ScannerState::DeleteHole;
    block.XPosition = 0;
    block.YPosition = 0;
    block.AbsoluteXPosition = 0;
    block.AbsoluteYPosition = 0;
    // Every width field gets the full detected width, and every length field below the full
    // length, so that the filter starts from the whole held page and not from an area set earlier.
    block.ImageSensorValidWidth = width;
    block.Width = width;
    block.TrueWidth = width;
    block.ScanPageWidth = width;
    block.AddScaleWidth = width;
    // Bytes of a one-bit line, rounded up: 850 pixels give 857 / 8 = 107. The sum is made in 64
    // bits so that adding 7 cannot overflow.
    block.TransferWidthSync = static_cast<LONG>((std::int64_t{width} + 7) / 8);
    block.Length = length;
    block.TrueLength = length;
    block.ScanPageLength = length;
    block.AddScaleLength = length;
    driver.FilterBufferedPage(buffer, settings);
    driver.DumpHeldPage("sizedetect.bmp", buffer->GetImage());
    // `block` refers into the buffer's own settings, so after FilterBufferedPage these four fields
    // hold the paper that was found, no longer the whole page stored above.
    const SizeNoticeArea::PixelRectangle found{block.XPosition, block.YPosition,
                                               block.AddScaleWidth, block.AddScaleLength};
    DriverLogPrintf("detected area is (%d,%d)-(%d,%d)", static_cast<int>(found.x),
                    static_cast<int>(found.y), static_cast<int>(found.x + found.width),
                    static_cast<int>(found.y + found.length));
    const SizeNoticeArea::PixelRectangle area = SizeNoticeArea::WithMargin(
        found, SizeNoticeArea::MarginPixels(driver.Marginmm.GetLong(0), xResolution), width,
        length);
    DriverLogPrintf("detected area with margin is (%d,%d)-(%d,%d)", static_cast<int>(area.x),
                    static_cast<int>(area.y), static_cast<int>(area.x + area.width),
                    static_cast<int>(area.y + area.length));
    // The resolutions are stored together with the area because RescaleScanArea divides by them,
    // and it returns at once for a side without bSizeDetected. The record must therefore be
    // complete before the calls below.
    side = {area.x, area.y, area.width, area.length, true, xResolution, yResolution, true};
    driver.SetDetectedRegion(&area, -1, xResolution);
    driver.RestoreScanArea(driver.Window.GetLong(0), xResolution, yResolution);
    driver.RescaleScanArea(xResolution, filterParams);
    driver.DataErase(0, front ? 1 : 0, front ? 0 : 1);
}

}  // namespace size_notice

namespace SizeNoticeArea {

// Cuts a rectangle to the image, taking 64-bit input so that a caller may pass positions and sizes
// already moved by a margin. An image without pixels, or a rectangle that has nothing in common
// with it, throws PIX_ERR_SOFTWARE; the result has at least one pixel each way.
PixelRectangle ClippedToImage(std::int64_t x, std::int64_t y, std::int64_t width,
                              std::int64_t length, LONG imageWidth, LONG imageLength) {
    // Both edges are clamped and the size is taken from them afterwards, so a cut at the near edge
    // shortens the size too. In an image 100 wide, start -5 with size 30 gives 0 and 25, and start
    // 90 with size 30 gives 90 and 10.
    const auto clip = [](std::int64_t start, std::int64_t size, LONG end) {
        std::int64_t from = start;
        std::int64_t to = start + size;
        from = std::clamp<std::int64_t>(from, 0, end);
        to = std::clamp<std::int64_t>(to, 0, end);
        return std::pair<LONG, LONG>(static_cast<LONG>(from), static_cast<LONG>(to - from));
    };
    if (imageWidth <= 0 || imageLength <= 0)
        throw PIX_ERR_SOFTWARE;
    const auto [left, w] = clip(x, width, imageWidth);
    const auto [top, l] = clip(y, length, imageLength);
    // A rectangle wholly outside ends here: start 120 with size 10 in an image 100 wide clamps
    // both edges to 100, which leaves size 0.
    if (w <= 0 || l <= 0)
        throw PIX_ERR_SOFTWARE;
    return {left, top, w, l};
}

// An inch is 254 tenths of a millimetre, hence the factor 10 and the divisor. 5 mm at 300 gives
// 15000 / 254 = 59 pixels, truncated.
LONG MarginPixels(LONG millimetres, LONG resolution) {
    return static_cast<LONG>(std::int64_t{millimetres} * 10 * resolution / 254);
}

// The near edge moves out by the margin and the size grows by twice the margin, so the far edge
// moves out by one margin as well: position 100, size 200 and margin 10 become 90 and 220. What
// passes the image's edge is cut off by ClippedToImage.
PixelRectangle WithMargin(const PixelRectangle& detected, LONG margin, LONG imageWidth,
                          LONG imageLength) {
    const std::int64_t m = margin;
    return ClippedToImage(std::int64_t{detected.x} - m, std::int64_t{detected.y} - m,
                          std::int64_t{detected.width} + 2 * m,
                          std::int64_t{detected.length} + 2 * m, imageWidth, imageLength);
}

// Weighs the detected length against the lines that really arrived; the result is never longer
// than the detection. Detected 3300 with 3298 received gives 3298 lines, shortened but within
// tolerance; with 3310 received it stays 3300 and is flagged as beyond tolerance.
DetectedLength CheckedLength(LONG detected, std::int64_t received) {
    DetectedLength result;
    result.beyondTolerance =
        std::abs(std::int64_t{detected} - received) > size_notice::LengthTolerance;
    result.shortened = received < detected;
    // A negative count of received lines becomes 0; GuidePageImage then refuses a length below one
    // line.
    result.lines =
        result.shortened ? static_cast<LONG>(std::max<std::int64_t>(received, 0)) : detected;
    return result;
}

// Brings a pixel count from one resolution to another, truncated toward zero: 850 from 100 to 300
// gives 2550, and 7 from 300 to 200 gives 1400 / 300 = 4. A source resolution of zero or less is
// refused before it can divide, and a result beyond 32 bits throws PIX_ERR_SOFTWARE.
LONG Rescaled(LONG value, LONG to, LONG from) {
    if (from <= 0) {
        DriverLogPrintf("RescaleScanArea: resolution %d: throw %d", static_cast<int>(from),
                        static_cast<int>(PIX_ERR_BAD_BASIC_RESOLUTION));
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    }
    const std::optional<std::int64_t> product = tovex::base::TryMultiply<std::int64_t>(value, to);
    const std::optional<LONG> result =
        product ? tovex::base::TryConvert<LONG>(*product / from) : std::nullopt;
    if (!result)
        throw PIX_ERR_SOFTWARE;
    return *result;
}

// Works on a copy, so a failure in one of the four conversions leaves the caller's record whole.
// The new resolutions are stored with the new sizes, so calling it again with the same resolutions
// changes nothing.
SideScanArea RescaledArea(const SideScanArea& side, LONG xResolution, LONG yResolution) {
    SideScanArea rescaled = side;
    // Each value is divided by the old resolution still held in `side`, horizontal values by X and
    // vertical ones by Y.
    rescaled.lX = Rescaled(side.lX, xResolution, side.lXResolution);
    rescaled.lWidth = Rescaled(side.lWidth, xResolution, side.lXResolution);
    rescaled.lY = Rescaled(side.lY, yResolution, side.lYResolution);
    rescaled.lLength = Rescaled(side.lLength, yResolution, side.lYResolution);
    rescaled.lXResolution = xResolution;
    rescaled.lYResolution = yResolution;
    return rescaled;
}

// Gives the position of an area as measured from the window's other edge. A window of 10200 units
// at 1200 is 2550 pixels at 300; an area at 100 with width 2000 then starts at 2550 - 100 - 2000 =
// 450. The result is negative when the area reaches past the window, as nothing is clamped here.
LONG MirroredX(std::int64_t windowUnits, LONG maximumResolution, LONG resolution, LONG x,
               LONG width) {
    const std::optional<LONG> units = tovex::base::TryConvert<LONG>(windowUnits);
    if (!units)
        throw PIX_ERR_SOFTWARE;
    const LONG windowWidth = Rescaled(*units, resolution, maximumResolution);
    const std::optional<LONG> mirrored =
        tovex::base::TryAdd<LONG>(windowWidth, -std::int64_t{x}, -std::int64_t{width});
    if (!mirrored)
        throw PIX_ERR_SOFTWARE;
    return *mirrored;
}

// Host dithering rules out one-bit pages only; an 8-bit page passes with it. Text enhancement
// rules out both depths.
bool IsScannerProcessable(LONG compression, LONG bits, LONG samples, bool textEnhanced,
                          bool hostDither) {
    constexpr LONG NoCompression = 1;
    return compression == NoCompression && (bits == 1 || bits == 8) &&
           (samples == 1 || samples == 3) && !textEnhanced && !(bits == 1 && hostDither);
}

}  // namespace SizeNoticeArea

// Windows -1 and 1 share the first record and any other number uses the second. The record is
// reset before the region is looked at, so a null region is the way to clear it.
void SDK_DRIVERC::SetDetectedRegion(const SizeNoticeArea::PixelRectangle* region, LONG window,
                                    LONG resolution) {
    DetectedRegionRecord& target = m_ScanArea.m_DetectedRegion[window == -1 || window == 1 ? 0 : 1];
    target = {};
    if (region == nullptr)
        return;
    // Zero stands for the basic window resolution, in which case the region must be counted in
    // those units.
    if (resolution == 0)
        resolution = BasicWindowResolution;
    if (resolution <= 0)
        throw PIX_ERR_BAD_BASIC_RESOLUTION;
    target.lX = region->x;
    target.lY = region->y;
    target.lWidth = region->width;
    target.lLength = region->length;
    target.XResolution = SDKRatC(resolution);
    target.YResolution = SDKRatC(resolution);
    // The inches are kept as fractions of pixels over resolution, such as 2550/300, so a later
    // reader can bring them to another resolution without a rounding made here.
    target.XInch = SDKRatC(region->x, resolution);
    target.YInch = SDKRatC(region->y, resolution);
    target.WidthInch = SDKRatC(region->width, resolution);
    target.LengthInch = SDKRatC(region->length, resolution);
    target.lValid = 1;
    target.lRotation = m_Commands.m_lLastWindowRotation;
}

// The length of the detected paper in lines at the page's Y resolution: 11 inches at 300 give
// 3300. On a quarter turn the hardware's width is the side that runs down the page, so it is used
// in place of the length.
LONG SDK_DRIVERC::DetectedLines() {
    const HardPaperSizeDetect& hardware = m_ScanArea.m_HardPaperSizeDetect;
    const SDKRatC& inches = size_notice::IsQuarterTurn(m_Commands.m_lLastWindowRotation)
                                ? hardware.Width
                                : hardware.Length;
    const std::optional<LONG> lines = tovex::base::TryConvert<LONG>(
        size_notice::AtResolution(inches, YResolution.GetRational(0).ToLong()));
    if (!lines)
        throw PIX_ERR_SOFTWARE;
    return *lines;
}

// Shortens the held bytes to the detected number of lines by reading the part to keep into memory,
// clearing the buffer and writing that part back. A detection below one line is an error, while a
// buffer without a line size is left alone, since lines cannot be counted in it.
void SDK_DRIVERC::TrimPageToDetectedSize(PageImageBuffer* buffer) {
    if (buffer == nullptr)
        throw PIX_ERR_UNKNOWN;
    const LONG lines = DetectedLines();
    if (lines < 1)
        size_notice::ThrowNotice(2369, PIX_ERR_SOFTWARE);
    const LONG lineBytes = buffer->GetLineBytes();
    if (lineBytes <= 0)
        return;
    // With 320 bytes a line and 3300 lines, 1056000 bytes are wanted. One line too many (1056320)
    // is still left as it is; from there on the surplus is cut. A product beyond 32 bits is longer
    // than the buffer can report, so nothing is cut then either.
    const std::optional<DWORD> wanted = tovex::base::TryMultiply<DWORD>(lineBytes, lines);
    CLargeBuffer& bytes = buffer->Buffer();
    const DWORD current = bytes.GetSize();
    // A detected page as long as the held one or longer keeps every byte: the held page is
    // never made longer, nor cut past its own end.
    if (!wanted || current <= *wanted || current - *wanted <= static_cast<DWORD>(lineBytes))
        return;
    // A held page at least twice as long as the detection is only noted in the log; the cut is
    // made all the same.
    if (current / 2 >= *wanted)
        size_notice::ReportAssertion("dwImageSize < (dwNewImageSize * 2)");
    std::vector<BYTE> kept;
    try {
        kept.resize(*wanted);
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
    try {
        size_notice::WithBufferCodes([&] {
            // Reading goes on from the buffer's current position, so it must be brought back to
            // the start to get the first lines of the page.
            bytes.SetPointer(0, nullptr, FILE_BEGIN);
            bytes.Read(kept.data(), *wanted);
        });
    } catch (LONG code) {
        DriverLogPrintf("lpScanDataPointer->Read(lpImageBuffer=0x%08x, dwNewImageSize=%d) throw %d",
                        static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(kept.data())),
                        static_cast<int>(*wanted), static_cast<int>(code));
        size_notice::ReportAssertion("lpScanDataPointer->Read() throw an error.");
        throw;
    }
    try {
        size_notice::WithBufferCodes([&] {
            // From here until the write is done `kept` holds the only copy, which is why a failed
            // read has to leave before the buffer is cleared.
            bytes.Clear();
            bytes.Write(kept.data(), *wanted, true);
        });
    } catch (LONG code) {
        DriverLogPrintf(
            "lpScanDataPointer->Write(lpImageBuffer=0x%08x, dwNewImageSize=%d) throw %d",
            static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(kept.data())),
            static_cast<int>(*wanted), static_cast<int>(code));
        size_notice::ReportAssertion("lpScanDataPointer->Write() throw an error.");
        throw;
    }
}

// Re-scans the current side, receives it into that side's page buffer and has the size notice
// worked out on it. It does nothing without automatic size, without size detection, or for a side
// whose area is known already. The side's held data is erased at the end, and also when a step
// fails.
void SDK_DRIVERC::ReScanSizeNotice(CFilterParams* filterParams, BYTE flag) {
    if (!size_notice::IsOn(TagAutoSize)) {
        WriteDriverLog("ReScan SizeNotice Not AutoSize");
        return;
    }
    if (!IsSizeDetectAvailable())
        return;
    const bool front = m_ScanSupport.m_bQor_Front;
    if (m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected) {
        WriteDriverLog("ReScanSizeNotice skip (lpScanArea->bSizeNotice)");
        return;
    }
    WriteDriverLog("ReScanSizeNotice START");
    const FilterPageRequest condition = OneBitPageRequest(size_notice::WidthDetectorResolution);
    PageImageBuffer& buffer =
        front ? m_ScanSupport.m_pPageFrontImageBuffer : m_ScanSupport.m_pPageBackImageBuffer;
    const auto erase = [&] { DataErase(0, front ? 1 : 0, front ? 0 : 1); };
    try {
        // Image detection re-scans with the one-bit request built above. The guide method uses a
        // request with four words set to -1 when `flag` is set, and no request of its own
        // otherwise.
        if (TagAutoSizeMedthod.GetLong(0) != size_notice::GuideMethod) {
            ReScanExecute(&condition, 0, nullptr, -1);
        } else if (flag != 0) {
            FilterPageRequest oneBit = DefaultPageRequest();
            oneBit.Word(FilterPageRequest::BitsWord) = -1;
            oneBit.Word(FilterPageRequest::SamplesWord) = -1;
            oneBit.Word(FilterPageRequest::XResolutionWord) = -1;
            oneBit.Word(FilterPageRequest::YResolutionWord) = -1;
            ReScanExecute(&oneBit, 0, nullptr, -1);
        } else {
            ReScanExecute(nullptr, 0, nullptr, -1);
        }
        // ReadReScannedPage adds block after block to the buffer, so bytes of an earlier page must
        // be gone before it starts.
        buffer.Clear();
        buffer.SetMemoryLimit(
            PageBufferMemoryLimit(static_cast<LONG>(SetupProfile().GetSetupProfileInt(
                GetModuleBaseNameText(), "BufferSize", PageBufferDefaultMegabytes))));
        ImageDataReceive(&condition, filterParams, &buffer, 0, 0, 0, 0, 0, 0);
        // ImageDataReceive gives the notice itself unless GetReSamplingAutoSizeOnly is set. Where
        // that has already marked the side as detected, this second call only logs that it skips.
        SizeNoticeProc(filterParams, &condition, &buffer, flag);
    } catch (LONG code) {
        // The end of the page is not a failure: it returns quietly and does not go through the
        // erasing. Other codes erase the side's data and are passed on to the caller.
        if (code == PIX_ERR_ENDZONE)
            return;
        erase();
        throw;
    }
    erase();
}

// Reads the re-scanned page into the buffer and then gives the size notice for it, provided the
// side's size is still open.
void SDK_DRIVERC::ImageDataReceive(const FilterPageRequest* condition, CFilterParams* filterParams,
                                   PageImageBuffer* pageBuffer, LONG resolution, BYTE option1,
                                   BYTE option2, LONG samples, LONG bits, LONG) {
    if (pageBuffer == nullptr)
        throw PIX_ERR_UNKNOWN;
    const bool front = m_ScanSupport.m_bQor_Front;
    const SideScanArea& side = m_Commands.m_SideScanArea[front ? 0 : 1];
    const bool fullArea = size_notice::IsOn(TagAutoSize) && !side.bSizeDetected;
    try {
        ReadReScannedPage(pageBuffer, resolution, fullArea, option1, option2, samples, bits);
    } catch (LONG code) {
        // ReadReScannedPage reports a complete page by throwing PIX_ERR_ENDZONE and has no normal
        // return. The code must be swallowed here, or the notice below would never run.
        if (code != PIX_ERR_ENDZONE)
            throw;
    }
    NoticeReceivedPageSize(filterParams, condition, pageBuffer);
}

void SDK_DRIVERC::NoticeReceivedPageSize(CFilterParams* filterParams,
                                         const FilterPageRequest* condition,
                                         PageImageBuffer* pageBuffer) {
    if (!size_notice::IsOn(TagAutoSize))
        return;
    const bool front = m_ScanSupport.m_bQor_Front;
    if (m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected) {
        WriteDriverLog("ImageDataReceive skip (lpScan->bSizeNotice)");
        return;
    }
    // With auto-size-only set the notice is left to the caller, as ReScanSizeNotice gives it right
    // after receiving.
    if (!GetReSamplingAutoSizeOnly(0))
        SizeNoticeProc(filterParams, condition, pageBuffer, 0);
}

// Collects the page block by block until ReadRound reports its end. It leaves by an exception
// either way: PIX_ERR_ENDZONE with a full, rewound buffer marked as present, or another code with
// the buffer cleared.
void SDK_DRIVERC::ReadReScannedPage(PageImageBuffer* target, LONG, bool, BYTE, BYTE, LONG, LONG) {
    if (target == nullptr)
        throw PIX_ERR_UNKNOWN;
    // Set before the first PlanTransfer, so that the re-scanned page is not planned on the setup
    // of an earlier transfer.
    m_ScanFlow.m_bTransferSetupValid = false;
    const bool front = m_ScanSupport.m_bQor_Front;
    try {
        for (;;) {
            PlanTransfer(m_Commands.m_TransferPlan[front ? 0 : 1]);
            LONG error = 0;
            std::unique_ptr<SDKMsgDataBaseC> block(AllocateReadBlock(&error));
            if (block == nullptr)
                size_notice::ThrowNotice(582, PIX_ERR_NOMEM);
            const TranStatus status = ReadTransferByteCalc(block->GetCapacity(), 0, 0, 1, 0, 0);
            // The count is capped at the block's capacity, so the read cannot run past its end.
            // The line unit is at least 1 because it divides further down.
            const DWORD bytes = std::min(status.dwTranByteCount, block->GetCapacity());
            const DWORD unit = status.lLineBytes > 0 ? static_cast<DWORD>(status.lLineBytes) : 1;
            // A round of zero bytes would make no progress and could keep the loop going for good.
            if (bytes == 0)
                size_notice::ThrowNotice(__LINE__, PIX_ERR_SOFTWARE);
            block->SetSize(bytes);
            const bool end = ReadRound(block.get(), bytes, &error, static_cast<LONG>(unit));
            // A short transfer is the expected sign that the page is over. An end with a different
            // code is thrown, and the handler below clears what was collected.
            if (end && error != PIX_ERR_SHORT_TRANSFER)
                throw error;
            // Cuts a broken last line: 10000 bytes at 320 a line become 31 * 320 = 9920.
            // Compressed data has no fixed line size and keeps all its bytes.
            if (end && m_Commands.m_lLastWindowCompressionType == size_notice::UncompressedTransfer)
                block->SetSize(block->GetSize() / unit * unit);
            // Written before the test for the end, since the final short block still carries lines
            // of the page.
            size_notice::WithBufferCodes(
                [&] { target->Buffer().Write(block->GetPtr(), block->GetSize(), false); });
            if (!end)
                continue;
            size_notice::WithBufferCodes(
                [&] { target->Buffer().SetPointer(0, nullptr, FILE_BEGIN); });
            if (target->Buffer().GetSize() == 0)
                size_notice::ReportAssertion("lpMultiScanImageData->GetSize() > 0");
            target->SetPagePresent(true);
            target->SetLineBytes(static_cast<LONG>(unit));
            throw static_cast<LONG>(PIX_ERR_ENDZONE);
        }
    } catch (LONG code) {
        // PIX_ERR_ENDZONE from the loop passes through here too; clearing on it would throw away
        // the finished page.
        if (code != PIX_ERR_ENDZONE)
            target->Clear();
        throw;
    }
}

// Works out the side's size once its image has been received. SizeDetect supplies the size; the
// guide method then turns the raw bytes into the page image, while the other method lets the
// filter search for the paper within that size.
void SDK_DRIVERC::SizeNoticeProc(CFilterParams* filterParams, const FilterPageRequest* condition,
                                 PageImageBuffer* pageBuffer, BYTE flag) {
    const bool front = m_ScanSupport.m_bQor_Front;
    if (m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected) {
        WriteDriverLog("SizeDetect skip (lpScan->bSizeNotice)");
        return;
    }
    const bool autoSizeOnly = GetReSamplingAutoSizeOnly(0);
    const bool guide = TagAutoSizeMedthod.GetLong(0) == size_notice::GuideMethod;
    LONG xResolution = XResolution.GetRational(0).ToLong();
    LONG yResolution = YResolution.GetRational(0).ToLong();
    if (guide && autoSizeOnly) {
        WriteDriverLog("ReScan Front SizeNotice Guide Proc");
    } else {
        WriteDriverLog(autoSizeOnly ? "ReScan Front SizeNotice ImageDetect Proc"
                                    : "ReScan Front SizeNotice not m_bReSamplingAutoSizeOnly");
        // The condition's resolutions replace the page's outside the guide method's auto-size-only
        // case. Whichever pair is chosen is what SizeDetect and the image use below.
        if (condition != nullptr) {
            xResolution = condition->Word(FilterPageRequest::XResolutionWord);
            yResolution = condition->Word(FilterPageRequest::YResolutionWord);
        }
    }
    if (xResolution <= 0 || yResolution <= 0)
        size_notice::ThrowNotice(__LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
    const SideScanArea detected = SizeDetect(0, xResolution, yResolution);
    if (!guide) {
        const bool quarterTurn = size_notice::IsQuarterTurn(m_Commands.m_lLastWindowRotation);
        size_notice::DetectPaperInImage(*this, m_Commands.m_SideScanArea[front ? 0 : 1], front,
                                        pageBuffer, condition,
                                        quarterTurn ? detected.lLength : detected.lWidth,
                                        quarterTurn ? detected.lWidth : detected.lLength,
                                        xResolution, yResolution, filterParams);
        return;
    }
    WriteDriverLog("ReScan Front SizeNotice Guide Proc");
    GuidePageImage(pageBuffer, detected, xResolution, yResolution, flag, 790);
    // Must follow GuidePageImage, which may still shorten the side's width or length at the
    // resolutions it was detected at.
    RescaleScanArea(xResolution, filterParams);
}

// Builds the page image straight from the received bytes, without the page filter, at the detected
// size cut to what arrived. Corrections go into the side's record as well, so that area and image
// agree. `throwLine` serves only as the number in the log.
void SDK_DRIVERC::GuidePageImage(PageImageBuffer* pageBuffer, const SideScanArea& detected,
                                 LONG xResolution, LONG yResolution, BYTE flag, int throwLine) {
    if (pageBuffer == nullptr)
        throw PIX_ERR_UNKNOWN;
    const bool quarterTurn = size_notice::IsQuarterTurn(m_Commands.m_lLastWindowRotation);
    LONG width = quarterTurn ? detected.lLength : detected.lWidth;
    LONG length = quarterTurn ? detected.lWidth : detected.lLength;
    // With text enhancement no image is made and the buffer stays as received; the callers still
    // rescale the area afterwards.
    if (size_notice::IsOn(FilterTextEnhanced))
        return;
    const bool oneBit = m_Commands.m_lLastWindowBitsPerPixel == 1;
    const bool oneBitLines = flag != 0 || oneBit;
    const bool colour = m_Commands.m_lLastWindowImageComposition == size_notice::ColourComposition;
    // A set flag means a one-bit page with one sample, whatever the last window was.
    const LONG samples = flag != 0 ? 1 : (colour ? 3 : 1);
    // The scanner sends the detected width: a wider detection ends at the received line's edge.
    const LONG receivedLine = pageBuffer->GetLineBytes();
    if (receivedLine > 0) {
        // The most pixels a received line can hold: 106 bytes of one-bit data give 848, and 2550
        // bytes of three-sample data give 850. A product that overflows counts as no limit.
        const LONG widest = oneBitLines ? tovex::base::TryMultiply<LONG>(receivedLine, 8)
                                              .value_or(std::numeric_limits<LONG>::max())
                                        : receivedLine / samples;
        if (width > widest) {
            width = widest;
            // The area is narrowed together with the image. On a quarter turn the image's width is
            // the area's length, so that field changes instead.
            SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
            (quarterTurn ? side.lLength : side.lWidth) = width;
        }
    }
    // Bytes for one sample of a line, multiplied by the samples below: 850 pixels take 107 bytes
    // at one bit, and 850 times 3 = 2550 in colour.
    const LONG lineBytes = oneBitLines ? static_cast<LONG>((std::int64_t{width} + 7) / 8) : width;
    const LONG bits = flag != 0 ? 1 : m_Commands.m_lLastWindowBitsPerPixel;
    const std::optional<LONG> bytesPerLine = tovex::base::TryMultiply<LONG>(lineBytes, samples);
    if (!bytesPerLine || *bytesPerLine <= 0)
        size_notice::ThrowNotice(throwLine, PIX_ERR_SOFTWARE);
    CLargeBuffer& bytes = pageBuffer->Buffer();
    const DWORD size = bytes.GetSize();
    if (flag == 0 && m_Commands.m_lLastWindowCompressionType == size_notice::UncompressedTransfer) {
        // Only whole lines count, as the division drops a partial one. The divisor was checked to
        // be positive above.
        const std::int64_t received = size / static_cast<DWORD>(*bytesPerLine);
        const SizeNoticeArea::DetectedLength checked =
            SizeNoticeArea::CheckedLength(length, received);
        if (checked.beyondTolerance)
            size_notice::ReportAssertion("abs(lLength - image_length) <= 3");
        // With 3300 lines detected and 3298 received, the image, the side's area and the
        // hardware's size all become 3298 lines. DetectedLines reads the hardware's size, so it
        // would otherwise still give the longer page.
        if (checked.shortened) {
            length = checked.lines;
            HardPaperSizeDetect& hardware = m_ScanArea.m_HardPaperSizeDetect;
            SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
            if (quarterTurn) {
                hardware.Width = SDKRatC(length, yResolution);
                side.lWidth = length;
                DriverLogPrintf(
                    "SizeDetect: m_HardPaperSizeDetect.ratWidth is changed to %d @ %d dpi",
                    static_cast<int>(length), static_cast<int>(yResolution));
            } else {
                hardware.Length = SDKRatC(length, yResolution);
                side.lLength = length;
                DriverLogPrintf(
                    "SizeDetect: m_HardPaperSizeDetect.ratLength is changed to %d @ %d dpi",
                    static_cast<int>(length), static_cast<int>(yResolution));
            }
        }
    }
    if (length < 1) {
        size_notice::ReportAssertion("lLength > 0");
        size_notice::ThrowNotice(throwLine, PIX_ERR_SOFTWARE);
    }
    const std::optional<DWORD> imageBytes = tovex::base::TryMultiply<DWORD>(*bytesPerLine, length);
    // The size must also fit a signed 32-bit value, a tighter limit than the DWORD it is counted
    // in.
    if (!imageBytes || *imageBytes > static_cast<DWORD>(std::numeric_limits<LONG>::max()))
        size_notice::ThrowNotice(throwLine, PIX_ERR_SOFTWARE);
    std::unique_ptr<CImageInfo> image;
    try {
        image = std::make_unique<CImageInfo>(width, *bytesPerLine, length, bits, samples, 0);
    } catch (const std::bad_alloc&) {
        image.reset();
    }
    // A failed allocation shows up either as bad_alloc or as an image without pixel memory; both
    // end as PIX_ERR_NOMEM.
    if (image == nullptr || image->GetPtr() == nullptr)
        size_notice::ThrowNotice(throwLine + 14, PIX_ERR_NOMEM);
    // The page's bytes go straight into the image: as many as both hold, the rest of the image
    // white (zero).
    const DWORD copied = std::min(size, *imageBytes);
    std::fill_n(image->GetPtr(), *imageBytes, BYTE{0});
    size_notice::WithBufferCodes([&] {
        bytes.SetPointer(0, nullptr, FILE_BEGIN);
        if (copied > 0)
            bytes.Read(image->GetPtr(), copied);
        // Rewound again so that the next reader of the raw bytes starts at the page's first line.
        bytes.SetPointer(0, nullptr, FILE_BEGIN);
    });
    image->SetResolution(xResolution, yResolution);
    // Released only after the image is filled, as the page buffer takes it over here; had the read
    // thrown, the unique_ptr would still have freed it.
    pageBuffer->SetImage(image.release());
    pageBuffer->SetPagePresent(true);
    pageBuffer->SetImageFiltered(true);
}

// Brings the known area to the page's current resolutions and restores the window area from it.
// `flag` only switches the call on; the callers pass a resolution, but the target values come from
// the tags. An area of width 850 found at 100 becomes 2550 on a page at 300.
void SDK_DRIVERC::RescaleScanArea(LONG flag, CFilterParams*) {
    SideScanArea& side = m_Commands.m_SideScanArea[m_ScanSupport.m_bQor_Front ? 0 : 1];
    if (!side.bSizeDetected || flag == 0)
        return;
    const LONG xResolution = XResolution.GetRational(0).ToLong();
    const LONG yResolution = YResolution.GetRational(0).ToLong();
    side = SizeNoticeArea::RescaledArea(side, xResolution, yResolution);
    RestoreScanArea(Window.GetLong(0), xResolution, yResolution);
}

// Gives the notice for the page being held, reading one in first if there is none. It has the same
// three reasons to do nothing as ReScanSizeNotice, but does not re-scan.
void SDK_DRIVERC::SizeNotice(CFilterParams*, BYTE flag, PageImageBuffer*) {
    if (!size_notice::IsOn(TagAutoSize)) {
        WriteDriverLog("ReScan SizeNotice Not AutoSize");
        return;
    }
    if (!IsSizeDetectAvailable())
        return;
    const bool front = m_ScanSupport.m_bQor_Front;
    if (m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected) {
        WriteDriverLog("SizeNotice skip (lpScan->bSizeNotice)");
        return;
    }
    WriteDriverLog("SizeNotice START");
    // A held page on either side is enough; reading ahead is needed only when both buffers are
    // empty.
    if (!m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() &&
        !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent()) {
        try {
            PrescanBlankSkipPage(size_notice::ScannerPageBuffers, 0, 0, 0);
        } catch (LONG code) {
            // Running into the end of the page is how reading ahead may finish, so the notice goes
            // on. Other codes erase the side's data and end the batch step.
            if (code != PIX_ERR_ENDZONE) {
                DataErase(0, front ? 1 : 0, front ? 0 : 1);
                throw;
            }
        }
    }
    ImageScanSizeDetect(nullptr, 0, &m_ScanSupport.m_pPageFrontImageBuffer, flag);
}

// Either builds the page image with the guide method, when only the automatic size is wanted, or
// cuts the held page to the detected length, has it filtered with the detected size and trims the
// resulting image.
void SDK_DRIVERC::ImageScanSizeDetect(CFilterParams* filterParams, LONG,
                                      PageImageBuffer* pageBuffer, BYTE flag) {
    if (m_Commands.m_SideScanArea[0].bSizeDetected) {
        WriteDriverLog("ImageScanSizeDetect skip (lpScan->bSizeNotice)");
        return;
    }
    const LONG xResolution = XResolution.GetRational(0).ToLong();
    const LONG yResolution = YResolution.GetRational(0).ToLong();
    // A resolution below 1 becomes 0 as a whole number, and the margin calculation further down
    // divides by it.
    if (xResolution <= 0 || yResolution <= 0)
        size_notice::ThrowNotice(__LINE__, PIX_ERR_BAD_BASIC_RESOLUTION);
    const bool guide = TagAutoSizeMedthod.GetLong(0) == size_notice::GuideMethod;
    const SideScanArea detected = SizeDetect(0, xResolution, yResolution);
    if (guide && GetReSamplingAutoSizeOnly(0)) {
        WriteDriverLog("ReScan Front SizeNotice Guide Proc");
        GuidePageImage(pageBuffer, detected, xResolution, yResolution, flag, 2297);
        RescaleScanArea(xResolution, filterParams);
        return;
    }
    if (pageBuffer == nullptr)
        throw PIX_ERR_UNKNOWN;
    // Cut before the filter runs, so that lines beyond the detected paper do not enter the
    // filtered page.
    TrimPageToDetectedSize(pageBuffer);
    const bool front = m_ScanSupport.m_bQor_Front;
    // A page sent in blocks is found in the held data of either side; none held is an error.
    if (TransferMode.GetLong(0) == 1 && m_Commands.m_SideScanArea[front ? 0 : 1].bSizeDetected &&
        !m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() &&
        !m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent())
        size_notice::ThrowNotice(2369, PIX_ERR_SOFTWARE);
    WriteDriverLog("ReScan Front SizeNotice ImageDetect Proc");
    // The hardware's margins around the paper are not part of the page's area.
    const bool quarterTurn = size_notice::IsQuarterTurn(m_Commands.m_lLastWindowRotation);
    const HardPaperMargin& margin = m_ScanArea.m_HardPaperMargin;
    // The margins that lie across the page: left and right, or top and bottom on a quarter turn,
    // each at its own axis' resolution. Two margins of 1/4 inch at 300 take 150 pixels, so a
    // detected width of 2550 leaves an area of 2400.
    const std::int64_t acrossMargin =
        quarterTurn ? size_notice::AtResolution(margin.Top + margin.Bottom, yResolution)
                    : size_notice::AtResolution(margin.Left + margin.Right, xResolution);
    const std::int64_t alongMargin =
        quarterTurn ? size_notice::AtResolution(margin.Left + margin.Right, xResolution)
                    : size_notice::AtResolution(margin.Top + margin.Bottom, yResolution);
    const LONG detectedLines = DetectedLines();
    const LONG width = quarterTurn ? detected.lLength : detected.lWidth;
    const LONG length = quarterTurn ? detected.lWidth : detected.lLength;
    const std::optional<LONG> areaWidth = tovex::base::TryConvert<LONG>(width - acrossMargin);
    const std::optional<LONG> areaLength = tovex::base::TryConvert<LONG>(length - alongMargin);
    // Margins as large as the paper itself leave no area and end the page here.
    if (!areaWidth || !areaLength || *areaWidth < 1 || *areaLength < 1)
        size_notice::ThrowNotice(__LINE__, PIX_ERR_SOFTWARE);
    ForwardTagsC& settings = pageBuffer->Settings();
    FltParam& block = settings.m_Param;
    // Fills the whole block first; the assignments below then replace the fields that depend on
    // the detected size.
    FillImageTerritory(block, 0, xResolution, 1, SamplesPerPixel.GetLong(0),
                       BitsPerSample.GetLong(0));
    block.ScannerState |= ScannerState::AutoSize;
    block.XPosition = 0;
    block.YPosition = 0;
    block.AbsoluteXPosition = 0;
    block.AbsoluteYPosition = 0;
    // The margins are taken off this width only. The other width fields keep the full line,
    // because the held bytes still contain the margins at the sides.
    block.AddScaleWidth = *areaWidth;
    block.ImageSensorValidWidth = width;
    block.Width = width;
    block.TrueWidth = width;
    block.ScanPageWidth = width;
    block.AddScaleLength = *areaLength;
    block.TrueLength = *areaLength;
    block.Length = *areaLength;
    block.ScanPageLength = *areaLength;
    block.TransferWidthSync =
        block.TrueBitsPerSample == 1 ? static_cast<LONG>((std::int64_t{width} + 7) / 8) : width;
    if (size_notice::IsOn(Margin)) {
        block.BorderMode = size_notice::MarginBorderMode;
        const std::int64_t m = std::abs(std::int64_t{block.Margin});
        // Pixels to whole millimetres in integer steps: 60 pixels at 300 give 60000 / 300 = 200
        // thousandths of an inch, then 200 * 255 / 10000 = 5. The sign is taken off before and put
        // back after.
        const LONG magnitude = static_cast<LONG>(m * 1000 / xResolution * 255 / 10000);
        block.BoderMaginMM = block.Margin < 0 ? -magnitude : magnitude;
    }
    FilterBufferedPage(pageBuffer, settings);
    CImageInfo* image = pageBuffer->GetImage();
    // A missing or empty image is only logged. Otherwise the height is lowered to the detected
    // lines, never raised, since there are no lines beyond the image's own.
    if (image == nullptr || image->Height() <= 0)
        size_notice::ReportAssertion("lpScanDataPointer->pPage->Height() > 0");
    else if (detectedLines < image->Height())
        image->SetHeight(detectedLines);
    DumpHeldPage("sizedetect.bmp", image);
    RescaleScanArea(xResolution, filterParams);
}

// While this answers false, ReScanSizeNotice and SizeNotice return before they scan or change
// anything, even with automatic size switched on.
bool SDK_DRIVERC::IsSizeDetectAvailable() {
    return false;
}

bool SDK_DRIVERC::IsHardwareCapable() {
    return false;
}
