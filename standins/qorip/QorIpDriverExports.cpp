// The entries of qorip.dll that the driver's page filters call beyond those the virtual scanner
// shares: the slice level of a brightness, the median, average and one-bit filters in bands,
// gamma of 12- and 16-bit samples, clipping, grey conversion, the histogram judgements, the
// blank-page count, the sheet against the backing and its outline. Every entry checks its
// records completely before it writes anything, writes only within the stated lines, and
// leaves its reason for IpGetLastError (0, 8 or 87). No exception leaves an entry.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "BandFilters.h"
#include "EntryResult.h"
#include "ImageRecordCheck.h"
#include "QorIpExports.h"
#include "imaging/HistogramLevels.h"
#include "imaging/InkCount.h"
#include "imaging/NeighbourhoodFilters.h"
#include "imaging/SheetOutline.h"
#include "tovex/export.h"

namespace {

using tovex::imaging::ImagingResult;
using tovex::qorip::BandRecords;
using tovex::qorip::BandStep;
using tovex::qorip::CheckImage;
using tovex::qorip::GreyOfImage;
using tovex::qorip::GreyOfLine;
using tovex::qorip::HasSize;
using tovex::qorip::ImageLayout;
using tovex::qorip::kColour;
using tovex::qorip::kGrey;
using tovex::qorip::kOneBit;
using tovex::qorip::Reason;
using tovex::qorip::Run;
using tovex::qorip::Within;

// HasSize comes first because it also turns away a null address; only then may the counters and
// their number be read. A histogram needs from 2 to 65536 counters.
bool IsHistogramRecord(const QorIpHistogramParams* params) {
    return HasSize(params, sizeof(QorIpHistogramParams)) && params->lpCounters != nullptr &&
           Within(params->lCount, 2, 65536);
}

// ---- The band filters' carried lines, one set per family. ----

BandRecords& MedianBands() {
    // Made at the first call and shared by all threads. Each family has a set of its own, so one
    // address used as a median and as an average record never mixes their carried lines.
    static BandRecords records;
    return records;
}
BandRecords& AverageBands() {
    static BandRecords records;
    return records;
}
BandRecords& BitBands() {
    static BandRecords records;
    return records;
}

// All four median entries come through here and differ only in the step. The address of params is
// the key to the carried lines, so the bands of one image must pass the same record, not an equal
// copy of it.
LONG MedianStep(BandStep step, ImageInfoRecord* destination, ImageInfoRecord* source,
                void* params) {
    return Run([&]() -> DWORD {
        if (!HasSize(params, sizeof(QorIpMedianParams)))
            return kQorIpBadRecord;
        // The filter lives for this call only; what must last from band to band is in MedianBands.
        tovex::qorip::PlaneFilter3 filter(tovex::imaging::Lines3::Kind::Median);
        return RunBand(MedianBands(), step, destination, source, params, kGrey | kColour,
                       tovex::imaging::kGreyFilterReach, filter);
    });
}

// Takes the same path as MedianStep, with the mean in place of the median and with its own set of
// carried lines.
LONG AverageStep(BandStep step, ImageInfoRecord* destination, ImageInfoRecord* source,
                 void* params) {
    return Run([&]() -> DWORD {
        if (!HasSize(params, sizeof(QorIpAvgFilterParams)))
            return kQorIpBadRecord;
        tovex::qorip::PlaneFilter3 filter(tovex::imaging::Lines3::Kind::Mean);
        return RunBand(AverageBands(), step, destination, source, params, kGrey | kColour,
                       tovex::imaging::kGreyFilterReach, filter);
    });
}

constexpr LONG kBinFilterModes = kQorIpBinFilterDots | kQorIpBinFilterThicken;

LONG BitStep(BandStep step, ImageInfoRecord* destination, ImageInfoRecord* source, void* params) {
    return Run([&]() -> DWORD {
        if (!HasSize(params, sizeof(QorIpBinFilterParams)))
            return kQorIpBadRecord;
        const LONG mode = static_cast<const QorIpBinFilterParams*>(params)->lMode;
        // Any bit outside the two known modes refuses the call, which covers negative values too.
        // A mode of 0 passes and leaves what at 0.
        if ((mode & ~kBinFilterModes) != 0)
            return kQorIpBadRecord;
        // The record's mode bits are translated one by one, so the imaging library's flags need
        // not have the same values as the record's.
        unsigned what = 0;
        if ((mode & kQorIpBinFilterDots) != 0)
            what |= tovex::imaging::kBitsCleanDots;
        if ((mode & kQorIpBinFilterThicken) != 0)
            what |= tovex::imaging::kBitsThicken;
        tovex::qorip::OneBitLines filter(what);
        return RunBand(BitBands(), step, destination, source, params, kOneBit,
                       tovex::imaging::kBitsFilterReach, filter);
    });
}

// A record of a band family: checked, then its carried lines dropped.
LONG ForgetBand(BandRecords& records, const void* params, std::size_t size) {
    return Run([&]() -> DWORD {
        // The size word is read through params, so a release must come while the caller's record
        // still exists, before its memory is freed.
        if (!HasSize(params, size))
            return kQorIpBadRecord;
        records.Forget(params);
        return kQorIpSuccess;
    });
}

// ---- The sheet's outline of each parameter record ----

struct KeptOutline {
    // The size of the image the outline was found on. ImageMask compares it before it uses spans,
    // which it indexes by line number.
    int width = 0;
    int height = 0;
    std::vector<tovex::imaging::SheetSpan> spans;
};

struct OutlineRecords {
    // Guards outlines, and is held for as long as an entry of the map is in use, since another
    // thread may erase or replace that entry.
    std::mutex lock;
    std::map<const void*, KeptOutline> outlines;
};

OutlineRecords& Outlines() {
    static OutlineRecords records;
    return records;
}

// The sheet of an image; the reason.
DWORD FindSheetOf(const ImageLayout& image, tovex::imaging::SheetOutline& sheet) {
    // No lines means no sheet, which is a success: the outline is reset and the search is not run
    // on an empty plane.
    if (image.height == 0) {
        sheet = {};
        return kQorIpSuccess;
    }
    // The plane is tightly packed, so its distance from line to line is the width and not the
    // image's sync. FindSheet sees grey whatever the depth of the source.
    const std::vector<std::uint8_t> grey = GreyOfImage(image);
    return Reason(tovex::imaging::FindSheet(
        {grey.data(), static_cast<std::size_t>(image.width), image.width, image.height}, sheet));
}

// ---- Gamma of 12- and 16-bit samples ----

// A 12- or 16-bit image: 1 or 3 samples of two bytes each (little-endian), lines of sync bytes
// (three planes of sync bytes when line-sequential).
struct WideImage {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bits = 16;
    int samples = 1;
    bool planes = false;
    std::size_t sync = 0;
    std::size_t lineBytes = 0;
};

// The counterpart of CheckImage for two-byte samples, which CheckImage refuses. It keeps the same
// rules: exact record size, bounded sides, lines that hold their samples, and a stated buffer size
// that covers every line.
std::optional<WideImage> CheckWide(const ImageInfoRecord* record) {
    if (record == nullptr || record->lSize != static_cast<LONG>(sizeof(ImageInfoRecord)))
        return std::nullopt;
    WideImage image;
    image.width = record->lWidth;
    image.height = record->lHeight;
    image.bits = record->lBps;
    image.samples = record->lSpp;
    if (image.width < 1 || image.width > tovex::qorip::kMaximumSide || image.height < 0 ||
        image.height > tovex::qorip::kMaximumSide || (image.bits != 12 && image.bits != 16) ||
        (image.samples != 1 && image.samples != 3) || record->lSync < 0)
        return std::nullopt;
    // The sample order counts for colour only; a grey record may have any value there.
    if (image.samples == 3 && record->lOrder != PIXEL_ORDER && record->lOrder != LINE_ORDER)
        return std::nullopt;
    image.planes = image.samples == 3 && record->lOrder == LINE_ORDER;
    const std::size_t packed = image.samples == 3 && !image.planes ? 3 : 1;
    const std::size_t planes = image.planes ? 3 : 1;
    // Sides of at most kMaximumSide: these products cannot overflow a 64-bit size.
    const std::size_t pixels = static_cast<std::size_t>(image.width) * image.height;
    // Two bytes for each sample, also at 12 bits: 100 interleaved colour pixels need a sync of at
    // least 600, 100 planar ones 200 for each plane.
    if (pixels > tovex::qorip::kMaximumPixels ||
        static_cast<std::size_t>(record->lSync) <
            static_cast<std::size_t>(image.width) * 2 * packed)
        return std::nullopt;
    image.sync = static_cast<std::size_t>(record->lSync);
    image.lineBytes = image.sync * planes;
    const std::size_t bytes = image.lineBytes * static_cast<std::size_t>(image.height);
    if (record->lBufferSize < 0 || static_cast<std::size_t>(record->lBufferSize) < bytes ||
        (bytes > 0 && record->lpBuffer == nullptr))
        return std::nullopt;
    image.data = record->lpBuffer;
    return image;
}

}  // namespace

extern "C" {

// ---- Binarisation's slice level ----

TOVEX_EXPORT LONG WINAPI BrightnessToSlicelevel(LONG brightness) {
    // Nothing can fail here, so the reason is set directly without RunEntry. Brightness is only
    // held to the range: -5 gives 0, 300 gives 255.
    tovex::qorip::threadLastError = kQorIpSuccess;
    return std::clamp<LONG>(brightness, 0, 255);
}

// ---- Median ----

TOVEX_EXPORT LONG WINAPI MedianFuncStart(ImageInfoRecord* destination, ImageInfoRecord* source,
                                         void* params) {
    return MedianStep(BandStep::Start, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI MedianFuncCont(ImageInfoRecord* destination, ImageInfoRecord* source,
                                        void* params) {
    return MedianStep(BandStep::Continue, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI MedianFuncFinish(ImageInfoRecord* destination, ImageInfoRecord* source,
                                          void* params) {
    return MedianStep(BandStep::Finish, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI MedianFunc(ImageInfoRecord* destination, ImageInfoRecord* source,
                                    void* params) {
    return MedianStep(BandStep::Whole, destination, source, params);
}
// Creating drops carried lines just as releasing does, so a record placed at an address used
// before does not begin with the lines of an earlier image.
TOVEX_EXPORT LONG WINAPI CreateMedianFuncHandle(void* params) {
    return ForgetBand(MedianBands(), params, sizeof(QorIpMedianParams));
}
TOVEX_EXPORT LONG WINAPI ReleaseMedianFuncHandle(void* params) {
    return ForgetBand(MedianBands(), params, sizeof(QorIpMedianParams));
}

// ---- Average ----

TOVEX_EXPORT LONG WINAPI AvgFilterStart(ImageInfoRecord* destination, ImageInfoRecord* source,
                                        void* params) {
    return AverageStep(BandStep::Start, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI AvgFilterCont(ImageInfoRecord* destination, ImageInfoRecord* source,
                                       void* params) {
    return AverageStep(BandStep::Continue, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI AvgFilterEnd(ImageInfoRecord* destination, ImageInfoRecord* source,
                                      void* params) {
    return AverageStep(BandStep::Finish, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI AvgFilter(ImageInfoRecord* destination, ImageInfoRecord* source,
                                   void* params) {
    return AverageStep(BandStep::Whole, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI ReleaseAvgFilterHandle(void* params) {
    return ForgetBand(AverageBands(), params, sizeof(QorIpAvgFilterParams));
}

// ---- One-bit filter ----

TOVEX_EXPORT LONG WINAPI BinFilterStart(ImageInfoRecord* destination, ImageInfoRecord* source,
                                        void* params) {
    return BitStep(BandStep::Start, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI BinFilterCont(ImageInfoRecord* destination, ImageInfoRecord* source,
                                       void* params) {
    return BitStep(BandStep::Continue, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI BinFilterEnd(ImageInfoRecord* destination, ImageInfoRecord* source,
                                      void* params) {
    return BitStep(BandStep::Finish, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI BinFilter(ImageInfoRecord* destination, ImageInfoRecord* source,
                                   void* params) {
    return BitStep(BandStep::Whole, destination, source, params);
}
TOVEX_EXPORT LONG WINAPI ReleaseBinFilterHandle(void* params) {
    return ForgetBand(BitBands(), params, sizeof(QorIpBinFilterParams));
}

// ---- Gamma of 12- and 16-bit samples ----

TOVEX_EXPORT LONG WINAPI GammaFunc16Ex(ImageInfoRecord* destination, ImageInfoRecord* source,
                                       QorIpGammaParams* params) {
    return Run([&]() -> DWORD {
        const auto in = CheckWide(source);
        const auto out = CheckImage(destination, kGrey | kColour);
        // The widths and the sample layout must agree, but the destination may have more lines
        // than the source; those are left as they are. The green and blue tables may be null for
        // one sample, as the loop over k then never reaches them.
        if (!in || !out || out->width != in->width || out->samples != in->samples ||
            out->planes != in->planes || out->height < in->height ||
            !HasSize(params, sizeof(QorIpGammaParams)) || params->lpRed == nullptr ||
            (in->samples == 3 && (params->lpGreen == nullptr || params->lpBlue == nullptr)))
            return kQorIpBadRecord;
        const LPBYTE tables[3] = {params->lpRed, params->lpGreen, params->lpBlue};
        // The last index into a table: each one in use must have 4096 entries for 12 bits or 65536
        // for 16.
        const unsigned highest = in->bits == 12 ? 4095 : 65535;
        // Read from a copy: the destination may share the source's buffer.
        const std::vector<std::uint8_t> copy(in->data, in->data + in->lineBytes * in->height);
        // The destination's step also serves the source, because both have the same samples and
        // layout. It counts samples, so the source offset below doubles it.
        const std::size_t step = out->SampleStep();
        for (int y = 0; y < in->height; ++y) {
            const std::uint8_t* line = copy.data() + in->lineBytes * y;
            for (int k = 0; k < in->samples; ++k) {
                std::uint8_t* mapped = out->Sample(y, k);
                for (int x = 0; x < in->width; ++x) {
                    // For interleaved colour, sample 1 of pixel 2 is at 2 × (2 × 3 + 1) = byte 14.
                    // For planes, the plane's start comes first, then two bytes a pixel.
                    const std::size_t at = in->planes
                                               ? k * in->sync + 2 * static_cast<std::size_t>(x)
                                               : 2 * (static_cast<std::size_t>(x) * step + k);
                    // The low byte comes first: 0x34, 0x02 is 0x0234. Bits above the twelfth would
                    // index past a 12-bit table, so 0x1FFF is held to 4095.
                    const unsigned sample = std::min<unsigned>(
                        static_cast<unsigned>(line[at] | line[at + 1] << 8), highest);
                    mapped[x * step] = tables[k][sample];
                }
            }
        }
        return kQorIpSuccess;
    });
}

// ---- Clipping and grey conversion ----

TOVEX_EXPORT LONG WINAPI ClipView(ImageInfoRecord* destination, ImageInfoRecord* source,
                                  void* params) {
    return Run([&]() -> DWORD {
        if (!HasSize(params, sizeof(QorIpClipParams)))
            return kQorIpBadRecord;
        const auto& clip = *static_cast<const QorIpClipParams*>(params);
        const auto in = CheckImage(source, kOneBit | kGrey | kColour);
        const auto out = CheckImage(destination, kOneBit | kGrey | kColour);
        // Pixels are copied without conversion, so depth, samples and layout must match. Width,
        // height and sync may differ, as each side is addressed through its own layout.
        if (!in || !out || in->bits != out->bits || in->samples != out->samples ||
            in->planes != out->planes)
            return kQorIpBadRecord;
        // The sum is made in 64 bits, so a large position plus a large span cannot wrap round and
        // pass. With a side of 100, position 90 takes a span of 10 but not 11; an empty span is
        // refused.
        const auto fits = [](LONG at, LONG span, int side) {
            return at >= 0 && span >= 1 && static_cast<long long>(at) + span <= side;
        };
        // The rectangle must lie wholly inside both images. It is not cut to fit, and the loops
        // below rely on that.
        if (!fits(clip.lX, clip.lWidth, in->width) || !fits(clip.lY, clip.lHeight, in->height) ||
            !fits(clip.lOriginX, clip.lWidth, out->width) ||
            !fits(clip.lOriginY, clip.lHeight, out->height))
            return kQorIpBadRecord;
        // The rectangle's lines first, then written: the two images may share a buffer.
        const int planes = in->planes ? 3 : 1;
        // Bits of one pixel within one line of one plane: 1 for one-bit, 8 for grey or a colour
        // plane, 24 for interleaved colour.
        const std::size_t pixelBits = in->bits == 1 ? 1 : in->planes ? 8 : 8 * in->samples;
        const std::size_t rowBits = pixelBits * static_cast<std::size_t>(clip.lWidth);
        const std::size_t rowBytes = (rowBits + 7) / 8;
        // The zeros matter for one-bit rows, whose bits are or-ed in. A row of 10 pixels takes 2
        // bytes there, each plane's row being stored after the last.
        std::vector<std::uint8_t> rows(rowBytes * planes * clip.lHeight, 0);
        const auto getBit = [](const std::uint8_t* line, std::size_t at) {
            return (line[at / 8] >> (7 - at % 8)) & 1;
        };
        for (int y = 0; y < clip.lHeight; ++y) {
            for (int k = 0; k < planes; ++k) {
                const std::uint8_t* line = in->Line(clip.lY + y) + k * in->sync;
                std::uint8_t* row = rows.data() + rowBytes * (y * planes + k);
                // One-bit pixels go one at a time because the rectangle may begin inside a byte;
                // in rows it begins at the top bit of byte 0.
                if (in->bits == 1) {
                    for (std::size_t x = 0; x < rowBits; ++x)
                        row[x / 8] |=
                            static_cast<std::uint8_t>(getBit(line, clip.lX + x) << (7 - x % 8));
                } else {
                    std::memcpy(row, line + pixelBits / 8 * clip.lX, rowBytes);
                }
            }
        }
        for (int y = 0; y < clip.lHeight; ++y) {
            for (int k = 0; k < planes; ++k) {
                std::uint8_t* line = out->Line(clip.lOriginY + y) + k * out->sync;
                const std::uint8_t* row = rows.data() + rowBytes * (y * planes + k);
                // Bits are set or cleared singly, so pixels outside the rectangle that share its
                // first or last byte keep their values. At position 10, only mask 0x20 of byte 1
                // changes.
                if (out->bits == 1) {
                    for (std::size_t x = 0; x < rowBits; ++x) {
                        const std::size_t at = clip.lOriginX + x;
                        const auto mask = static_cast<std::uint8_t>(0x80 >> (at % 8));
                        if (getBit(row, x) != 0)
                            line[at / 8] |= mask;
                        else
                            line[at / 8] &= static_cast<std::uint8_t>(~mask);
                    }
                } else {
                    std::memcpy(line + pixelBits / 8 * clip.lOriginX, row, rowBytes);
                }
            }
        }
        return kQorIpSuccess;
    });
}

// Turns any accepted depth into 8-bit grey. Despite the name it takes no rectangle: the whole
// source goes to the destination's top left, and the widths must be equal.
TOVEX_EXPORT LONG WINAPI ToGrayRect(ImageInfoRecord* destination, ImageInfoRecord* source,
                                    void* params) {
    return Run([&]() -> DWORD {
        if (!HasSize(params, sizeof(QorIpToGrayParams)))
            return kQorIpBadRecord;
        const auto in = CheckImage(source, kOneBit | kGrey | kColour);
        const auto out = CheckImage(destination, kGrey);
        if (!in || !out || out->width != in->width || out->height < in->height)
            return kQorIpBadRecord;
        // The whole grey plane is made before the first write, so a destination that shares the
        // source's buffer does not spoil lines still to be read.
        const std::vector<std::uint8_t> grey = GreyOfImage(*in);
        // Only width bytes of each line are written; the destination's padding and any lines
        // beyond the source's height stay as they were.
        for (int y = 0; y < in->height; ++y)
            std::memcpy(out->Line(y), grey.data() + static_cast<std::size_t>(y) * in->width,
                        static_cast<std::size_t>(in->width));
        return kQorIpSuccess;
    });
}

// ---- Histogram judgements ----

TOVEX_EXPORT LONG WINAPI NegaPosiJudge(QorIpHistogramParams* params) {
    // Stays -1 when the record is refused or an exception is caught. The lambda returns the reason
    // and passes the answer out by reference, as 0 is a valid answer here and not a sign of
    // success.
    LONG answer = -1;
    tovex::qorip::RunEntry([&]() -> DWORD {
        if (!IsHistogramRecord(params))
            return kQorIpBadRecord;
        answer = tovex::imaging::IsPositiveHistogram(params->lpCounters, params->lCount) ? 1 : 0;
        return kQorIpSuccess;
    });
    return answer;
}

TOVEX_EXPORT LONG WINAPI Hist2Brightness(QorIpHistogramParams* params) {
    LONG answer = -1;
    tovex::qorip::RunEntry([&]() -> DWORD {
        // The histogram test must stand first, since it proves that polarity and exposure can be
        // read.
        if (!IsHistogramRecord(params) ||
            (params->lPolarity != kQorIpPositive && params->lPolarity != kQorIpNegative) ||
            !Within(params->lExposure, -255, 255))
            return kQorIpBadRecord;
        answer = tovex::imaging::BrightnessOfHistogram(params->lpCounters, params->lCount,
                                                       params->lPolarity == kQorIpNegative,
                                                       params->lExposure);
        return kQorIpSuccess;
    });
    return answer;
}

// ---- Blank page ----

TOVEX_EXPORT LONG WINAPI IsBlankPageEx2(ImageInfoRecord* image, LONG* params) {
    return Run([&]() -> DWORD {
        // The stated size must cover all the words before any other word of params is read or
        // written.
        if (!HasSize(params, kQorIpBlankPageWords * sizeof(LONG)))
            return kQorIpBadRecord;
        const auto in = CheckImage(image, kOneBit | kGrey | kColour);
        // A level of 0 asks for the default of 128. Other values outside 1 to 255 are refused,
        // one-bit images included, although their pixels are not compared with it.
        const LONG level = params[kQorIpBlankLevel] == 0 ? 128 : params[kQorIpBlankLevel];
        if (!in || !Within(level, 1, 255))
            return kQorIpBadRecord;
        const bool inkDark = params[kQorIpBlankInkDark] != 0;
        // The word packs a fraction, numerator in the low half and denominator in the high half.
        // It is taken unsigned so that a set top bit does not make the shift negative; a
        // denominator of 0 means 1000.
        const auto margin = static_cast<DWORD>(params[kQorIpBlankMargin]);
        const DWORD numerator = margin & 0xFFFF;
        const DWORD denominator = (margin >> 16) == 0 ? 1000 : margin >> 16;
        // A resolution that is not positive counts as 100. With a margin of 50/1000 and a
        // resolution of 200, the band below is 50 × 200 ÷ 1000 = 10 pixels.
        const LONG resolution = image->lXResolution > 0 ? image->lXResolution : 100;
        // At most 65,535 × 1,000,000 ÷ 1: within 64 bits; held to the page.
        const long long band = std::min<long long>(
            static_cast<long long>(numerator) * resolution / denominator, in->width);
        // Grows with the resolution, 4 at 200, and is at least 1 where the division gives 0, as at
        // 40.
        const int speck = std::max<LONG>(1, resolution / 50);
        // The ink as one bit, 1 ink.
        const std::size_t bytes = (static_cast<std::size_t>(in->width) + 7) / 8;
        std::vector<std::uint8_t> ink(bytes * in->height, 0);
        std::vector<std::uint8_t> grey(static_cast<std::size_t>(in->width));
        for (int y = 0; y < in->height; ++y) {
            std::uint8_t* line = ink.data() + bytes * y;
            // A set bit is dark, so dark ink is already in the form wanted; for light ink every
            // bit is turned over.
            if (in->bits == 1) {
                std::memcpy(line, in->Line(y), bytes);
                if (!inkDark)
                    for (std::size_t i = 0; i < bytes; ++i)
                        line[i] = static_cast<std::uint8_t>(~line[i]);
                continue;
            }
            GreyOfLine(*in, y, grey.data());
            // At level 128 with dark ink, 127 is ink and 128 is not. With light ink both sides of
            // the comparison swap, so 128 is ink and 127 is not.
            for (int x = 0; x < in->width; ++x)
                if ((grey[x] < level) == inkDark)
                    line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
        // An image of no lines keeps this 0 and succeeds without a call to CountInk.
        std::int64_t count = 0;
        if (in->height > 0 &&
            tovex::imaging::CountInk({ink.data(), bytes, in->width, in->height},
                                     static_cast<int>(band), speck, count) != ImagingResult::Done)
            return kQorIpNoMemory;
        // Written only after the count has succeeded; a count too large for a LONG is held to the
        // largest one.
        params[kQorIpBlankDots] = static_cast<LONG>(std::min<std::int64_t>(count, LONG_MAX));
        return kQorIpSuccess;
    });
}

// ---- The sheet against the backing ----

TOVEX_EXPORT LPLONG WINAPI DetectWaku(ImageInfoRecord* image, QorIpDetectWidthParams* params) {
    // Null tells of a failure. A page without a sheet is no failure: it still gives an address,
    // and the box then shows a width of 0.
    LPLONG answer = nullptr;
    tovex::qorip::RunEntry([&]() -> DWORD {
        const auto in = CheckImage(image, kOneBit | kGrey | kColour);
        if (!in || !HasSize(params, sizeof(QorIpDetectWidthParams)))
            return kQorIpBadRecord;
        tovex::imaging::SheetOutline sheet;
        const DWORD reason = FindSheetOf(*in, sheet);
        if (reason != kQorIpSuccess)
            return reason;
        params->lX = sheet.box.x;
        params->lY = sheet.box.y;
        params->lWidth = sheet.box.width;
        params->lHeight = sheet.box.height;
        // Points into the caller's own record, at the box just written, so nothing has to be freed
        // and the address lasts only as long as that record.
        answer = &params->lX;
        return kQorIpSuccess;
    });
    return answer;
}

// Finds the sheet, writes its box into params and keeps the line spans under the address of params
// for ImageMask. Answers 0 for a sheet found, 1 for none and -1 for a failure.
TOVEX_EXPORT LONG WINAPI DetectOutline(ImageInfoRecord* image, LONG* params) {
    LONG answer = -1;
    tovex::qorip::RunEntry([&]() -> DWORD {
        const auto in = CheckImage(image, kOneBit | kGrey | kColour);
        if (!in || !HasSize(params, kQorIpOutlineWords * sizeof(LONG)))
            return kQorIpBadRecord;
        tovex::imaging::SheetOutline sheet;
        const DWORD reason = FindSheetOf(*in, sheet);
        if (reason != kQorIpSuccess)
            return reason;
        // Locked only after the search, so that threads working on other pages need not wait for
        // it.
        OutlineRecords& records = Outlines();
        std::lock_guard guard(records.lock);
        // An outline left from an earlier page under this address must go, or ImageMask would
        // apply it to this one. The box words in params are not changed.
        if (sheet.box.width == 0) {
            records.outlines.erase(params);
            answer = 1;
            return kQorIpSuccess;
        }
        // Makes the entry or replaces the one from the page before. It may run out of memory, so
        // it comes before the box is written, and a failure there leaves params as it was.
        KeptOutline& kept = records.outlines[params];
        kept.width = in->width;
        kept.height = in->height;
        kept.spans = std::move(sheet.spans);
        params[kQorIpOutlineBox] = sheet.box.x;
        params[kQorIpOutlineBox + 1] = sheet.box.y;
        params[kQorIpOutlineBox + 2] = sheet.box.width;
        params[kQorIpOutlineBox + 3] = sheet.box.height;
        answer = 0;
        return kQorIpSuccess;
    });
    return answer;
}

// Turns everything outside the kept outline white, in place. DetectOutline must have found a sheet
// with the same params address first; the outline stays afterwards, so further images of the same
// size can be masked with it.
TOVEX_EXPORT LONG WINAPI ImageMask(ImageInfoRecord* image, LONG* params) {
    return Run([&]() -> DWORD {
        const auto in = CheckImage(image, kOneBit | kGrey | kColour);
        if (!in || !HasSize(params, kQorIpOutlineWords * sizeof(LONG)))
            return kQorIpBadRecord;
        OutlineRecords& records = Outlines();
        std::lock_guard guard(records.lock);
        const auto found = records.outlines.find(params);
        // Equal height keeps the span index below in range. Depth is not compared, so an outline
        // found on a grey image can mask a colour one of the same size.
        if (found == records.outlines.end() || found->second.width != in->width ||
            found->second.height != in->height)
            return kQorIpBadRecord;
        const std::size_t step = in->SampleStep();
        for (int y = 0; y < in->height; ++y) {
            const tovex::imaging::SheetSpan span = found->second.spans[static_cast<std::size_t>(y)];
            for (int x = 0; x < in->width; ++x) {
                // Both ends belong to the sheet: a span from 10 to 19 keeps ten pixels. A span
                // whose left is greater than its right keeps none, and the whole line turns white.
                if (x >= span.left && x <= span.right)
                    continue;
                // White is a 0 bit here but 255 in 8-bit samples, in line with GreyOfLine.
                if (in->bits == 1) {
                    in->Line(y)[x / 8] &= static_cast<std::uint8_t>(~(0x80 >> (x % 8)));
                    continue;
                }
                for (int k = 0; k < in->samples; ++k)
                    in->Sample(y, k)[x * step] = 255;
            }
        }
        return kQorIpSuccess;
    });
}

TOVEX_EXPORT LONG WINAPI ReleaseOutline(LONG* params) {
    return Run([&]() -> DWORD {
        // Reads the size word, so the record must still exist at this point. Releasing an address
        // with no outline kept is a success as well.
        if (!HasSize(params, kQorIpOutlineWords * sizeof(LONG)))
            return kQorIpBadRecord;
        OutlineRecords& records = Outlines();
        std::lock_guard guard(records.lock);
        records.outlines.erase(params);
        return kQorIpSuccess;
    });
}

}  // extern "C"
