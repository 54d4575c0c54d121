// The image filter base: Filter, the fixed step chain, the steps that need no outside library,
// the library steps through their bindings, re-sampling, and CQorPanFilter.
#include "filters/CQorFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "base/CheckedArithmetic.h"
#include "QorVSTarsin.h"
#include "settings/VSSettings.h"
#include "trace/CQorTrace.h"

using tovex::base::TryMultiply;

// Takes a scanned image band by band through a fixed chain of steps that crop, re-sample, reduce
// colour, correct and binarize it. Filter runs the model's SpecialFilter and then the chain from
// ADJUSTED to RECEIVED; Resample runs the same chain from RECEIVED to RESCAN, which switches the
// cropping step on. A step works on the raster in place or moves a new one into it, and a false
// result stops the chain. Converters, detectors and library objects are kept per side between
// bands, so the bands of a side must come in order, from FIRST through NEXT to END.
const BYTE CQorFilter::kBaseThresholds[256] = {
    245, 244, 243, 242, 241, 240, 239, 238, 237, 237, 236, 235, 234, 233, 232, 231, 230, 229, 229,
    228, 227, 226, 225, 224, 223, 222, 222, 221, 220, 219, 218, 217, 216, 215, 214, 214, 213, 212,
    211, 210, 209, 208, 207, 207, 206, 205, 204, 203, 202, 201, 200, 199, 199, 198, 197, 196, 195,
    194, 193, 192, 192, 191, 190, 189, 188, 187, 186, 185, 184, 184, 183, 182, 181, 180, 179, 178,
    177, 177, 176, 175, 174, 173, 172, 171, 170, 169, 169, 168, 167, 166, 165, 164, 163, 162, 162,
    161, 160, 159, 158, 157, 156, 155, 154, 154, 153, 152, 151, 150, 149, 148, 147, 147, 146, 145,
    144, 143, 142, 141, 140, 139, 139, 138, 137, 136, 135, 134, 133, 132, 132, 131, 130, 129, 128,
    128, 127, 126, 125, 125, 124, 123, 122, 122, 121, 120, 119, 119, 118, 117, 116, 116, 115, 114,
    113, 113, 112, 111, 110, 110, 109, 108, 107, 106, 106, 105, 104, 103, 103, 102, 101, 100, 100,
    99,  98,  97,  97,  96,  95,  94,  94,  93,  92,  91,  91,  90,  89,  88,  88,  87,  86,  85,
    85,  84,  83,  82,  81,  81,  80,  79,  78,  78,  77,  76,  75,  75,  74,  73,  72,  72,  71,
    70,  69,  69,  68,  67,  66,  66,  65,  64,  63,  63,  62,  61,  60,  60,  59,  58,  57,  56,
    56,  55,  54,  53,  53,  52,  51,  50,  50,  49,  48,  47,  47,  46,  45,  44,  44,  43,  42,
    41,  41,  40,  39,  38,  38,  37,  36,  35};

CQorFilter::CQorFilter(CQorScanSettings* settings) : m_pSettings(settings) {}

CQorFilter::~CQorFilter() = default;

// Reads a switch of the filter key and remembers it, so that it cannot change between the bands of
// an image. NEXT and END take the remembered value when there is one; other modes read the key
// again. The list is not divided by side, so a FIRST on one side refreshes the value for both.
DWORD CQorFilter::FilterSetting(const char* name, int mode) {
    const bool following = mode == NEXT || mode == END;
    auto known = std::find_if(m_Switches.begin(), m_Switches.end(),
                              [name](const auto& entry) { return entry.first == name; });
    if (following && known != m_Switches.end())
        return known->second;
    const DWORD value = qorvs::ReadSetting(qorvs::SettingsKey::Filter, name);
    if (known != m_Switches.end())
        known->second = value;
    else
        m_Switches.emplace_back(name, value);
    return value;
}

DWORD CQorFilter::BinarizeThreshold(DWORD brightness) {
    // The mask keeps the index inside the 256 entries, so 256 acts like 0. The entries fall from
    // 245 at brightness 0 to 35 at 255: a brighter setting gives a lower threshold.
    return kBaseThresholds[brightness & 0xFF];
}

// Copies the record of the first raster and replaces its geometry and sample layout, so that other
// fields, such as the resolutions, carry over to the new raster. The caller chooses lineBytes and
// must step through the output lines by the same amount.
bool CQorFilter::MakeLike(CQorImageRaster& like, CQorImageRaster& out, LONG width, LONG bits,
                          LONG samples, LONG lineBytes, LONG height) {
    ImageInfoRecord record = like.Info();
    record.lSize = sizeof(ImageInfoRecord);
    record.lWidth = width;
    record.lHeight = height;
    record.lBps = bits;
    record.lSpp = samples;
    record.lOrder = PIXEL_ORDER;
    record.lSync = lineBytes;
    return out.SetType(1) && out.SetImageInfo(record);
}

// Gathers copies of the bands of one side while the named setting is not zero, and writes them as
// one bitmap at END. The setting is both the switch and the file number: with 7 the name carries
// [07] and the setting becomes 8. The name holds the number modulo 100, while the setting itself
// counts on.
void CQorFilter::DumpHook(const char* valueName, bool second, int mode, int side,
                          CQorImageRaster& raster, CQorImageRaster* dumps) {
    const DWORD n = FilterSetting(valueName, mode);
    if (n == 0)
        return;
    CQorImageRaster& dump = dumps[Index(side)];
    // Lines left from an image that never reached END must not run into this one.
    if (mode == FIRST)
        dump.SetSize(0);
    if (!raster.IsEmpty()) {
        CQorImageRaster copy;
        if (copy.Copy(raster))
            dump.Append(copy);
    }
    if (mode == END) {
        char name[64];
        if (second)
            std::snprintf(name, sizeof name, "rawImage_2_%s[%02d].bmp", SideName(side),
                          static_cast<int>(n % 100));
        else
            std::snprintf(name, sizeof name, "rawImage%s[%02d].bmp", SideName(side),
                          static_cast<int>(n % 100));
        if (!dump.IsEmpty())
            dump.SaveBitmap(name);
        dump.SetSize(0);
        qorvs::WriteSetting(qorvs::SettingsKey::Filter, valueName, n + 1);
        // The remembered value is now out of date. Reading it again as FIRST makes the other
        // side's END, which would use the remembered value, take the next number instead of the
        // same one.
        FilterSetting(valueName, FIRST);
    }
}

// The two dumps stand on either side of SpecialFilter: RawImage2 shows the band as it came in,
// RawImage what the chain receives. A failed step returns at once, and the band is then not
// counted as delivered.
bool CQorFilter::Filter(CQorImageRaster& raster, int mode, int side) {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("CQorFilter::Filter start");
    DumpHook("RawImage2", true, mode, side, raster, m_RawImage2);
    if (!SpecialFilter(raster, mode, side))
        return false;
    DumpHook("RawImage", false, mode, side, raster, m_RawImage);
    if (!NormalFilter(raster, mode, side))
        return false;
    // Counts the lines after filtering, for each side apart. An empty raster counts as 0, whatever
    // height its record holds.
    m_lDelivered[Index(side)] += raster.IsEmpty() ? 0 : raster.Info().lHeight;
    trace.WriteLine("CQorFilter::Filter end");
    return true;
}

bool CQorFilter::NormalFilter(CQorImageRaster& raster, int mode, int side) {
    // With this pair of stages CutOut lets the band through, since it crops for RECEIVED to RESCAN
    // alone.
    return raw_NormalFilter(raster, mode, CQorScanSettings::ADJUSTED, CQorScanSettings::RECEIVED,
                            side);
}

// Runs the steps in table order and stops at the first that fails. An empty raster goes through
// the chain as well, because at END some steps still have held lines to deliver or objects to
// release.
bool CQorFilter::raw_NormalFilter(CQorImageRaster& raster, int mode, int from, int to, int side) {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("CQorFilter::raw_NormalFilter start");
    using Step = bool (CQorFilter::*)(CQorImageRaster&, int, int, int, int);
    // The order is part of the result. Colour drop-out and emphasis need the colour samples that
    // ColorToGray removes, gamma and edge work on grey before GrayToBinary leaves one bit, and the
    // last step inverts that one-bit image.
    static constexpr struct {
        const char* name;
        Step step;
    } kSteps[] = {
        {"CutOut", &CQorFilter::CutOut},
        {"ResolutionConvert", &CQorFilter::ResolutionConvert},
        {"DropOutColor", &CQorFilter::DropOutColor},
        {"EmphasisColor", &CQorFilter::EmphasisColor},
        {"ColorToGray", &CQorFilter::ColorToGray},
        {"DetectSize", &CQorFilter::DetectSize},
        {"GRC", &CQorFilter::GRC},
        {"Edge", &CQorFilter::Edge},
        {"GrayToBinary", &CQorFilter::GrayToBinary},
        {"End", &CQorFilter::EndStep},
    };
    for (const auto& step : kSteps) {
        if (!(this->*step.step)(raster, mode, from, to, side))
            return false;
        trace.Trace("raw_NormalFilter[%s]%sImage width=%d,length=%d", step.name, SideName(side),
                    static_cast<int>(raster.Info().lWidth),
                    static_cast<int>(raster.Info().lHeight));
    }
    trace.WriteLine("CQorFilter::raw_NormalFilter end");
    return true;
}

// Splits a raster whose bytes alternate between two images: even bytes stay in source, odd bytes
// go to destination. The bytes a0 b0 a1 b1 become a0 a1 and b0 b1. Both rasters are moved into
// place at the end, so a failure leaves source and destination as they were.
bool CQorFilter::Separate(CQorImageRaster& source, CQorImageRaster& destination) {
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("CQorFilter::Separate Start");
    if (source.IsEmpty())
        return false;
    BYTE* data = source.GetBuffer();
    if (data == nullptr)
        return false;
    const ImageInfoRecord record = source.Info();
    const LONG half = record.lSync / 2;
    // In line order a colour line is three rows of lSync bytes, one per sample, so three times as
    // many bytes must be split.
    const LONG planes = record.lSpp == 3 && record.lOrder == LINE_ORDER ? 3 : 1;
    const auto size = TryMultiply<LONG>(record.lHeight, half, planes);
    if (!size)
        return false;
    ImageInfoRecord split = record;
    split.lSync = half;
    CQorImageRaster even;
    CQorImageRaster odd;
    const DWORD total = static_cast<DWORD>(*size);
    // These tests keep the loop inside its buffers. It reads up to byte 2 * total - 1 of the
    // source, and the product is formed in 64 bits so that it cannot wrap. Both halves are made
    // from the same record, so the size test on one serves for the other.
    if (half < 1 || source.GetSize() < 2ull * total || !even.SetType(1) ||
        !even.SetImageInfo(split) || !odd.SetType(1) || !odd.SetImageInfo(split) ||
        even.GetSize() != total)
        return false;
    BYTE* evenBytes = even.GetBuffer();
    BYTE* oddBytes = odd.GetBuffer();
    for (DWORD i = 0; i < total; ++i) {
        evenBytes[i] = data[2 * i];
        oddBytes[i] = data[2 * i + 1];
    }
    source.Move(even);
    destination.Move(odd);
    trace.WriteLine("CQorFilter::Separate End");
    return true;
}

// Forgets the remembered switches and the converters, whose ratios were fixed for the last image.
// Detectors, edge filters and binarizers are kept, so they need not be loaded again.
void CQorFilter::Reset() {
    m_Switches.clear();
    m_ResCon[0].Assign(nullptr);
    m_ResCon[1].Assign(nullptr);
}

// Sets up the crop record and the converter that CutOut and ResolutionConvert use from RECEIVED to
// RESCAN. The crop is measured in received pixels because it runs before the scaling. Both objects
// are stored at the very end, so a failure leaves the side's former pair in place.
bool CQorFilter::PrepareResampling(CQorImageRaster& source, int side) {
    CQorScanSettings& s = *m_pSettings;
    const int i = Index(side);
    const DWORD x0 = s.XResolution(CQorScanSettings::RECEIVED, side);
    const DWORD y0 = s.YResolution(CQorScanSettings::RECEIVED, side);
    auto record = std::make_unique<QorCutOutRecord>();
    // With automatic size the settings cannot tell the page's size, so the raster's own width and
    // height are used.
    if (s.IsAutoSize(CQorScanSettings::PAGE_RECEIVED)) {
        record->sourceWidth = source.Info().lWidth;
        record->sourceLength = source.Info().lHeight;
    } else {
        record->sourceWidth = static_cast<LONG>(s.PixelWidth(CQorScanSettings::RECEIVED, side));
        record->sourceLength = static_cast<LONG>(s.PixelLength(CQorScanSettings::RECEIVED, side));
    }
    // A rescan area that begins before the received one has a negative difference; it is cut from
    // the image's own edge instead.
    record->xOffset = std::max<LONG>(
        s.XOffsetDifference(x0, CQorScanSettings::RESCAN, CQorScanSettings::RECEIVED, side), 0);
    record->remainingYOffset = std::max<LONG>(
        s.YOffsetDifference(y0, CQorScanSettings::RESCAN, CQorScanSettings::RECEIVED, side), 0);
    record->newWidth = static_cast<LONG>(s.WidthAt(x0, CQorScanSettings::RESCAN, side));
    record->remainingLength = static_cast<LONG>(s.LengthAt(y0, CQorScanSettings::RESCAN, side));
    CQorTrace::Get().Trace(
        "cutout:width=%d, length=%d, offset x=%d, offset y=%d, newWidth=%d, newLength=%d",
        static_cast<int>(record->sourceWidth), static_cast<int>(record->sourceLength),
        static_cast<int>(record->xOffset), static_cast<int>(record->remainingYOffset),
        static_cast<int>(record->newWidth), static_cast<int>(record->remainingLength));
    auto converter = std::make_unique<CQorResCon>();
    // The ratio is output pixels to cropped input pixels over the same area. A rescan of 1600
    // pixels from 2400 received ones gives 1600 to 2400. The lower bound of 1 keeps an empty area
    // from giving a zero divisor.
    if (!converter->SetFormat(static_cast<DWORD>(source.Info().lBps),
                              static_cast<DWORD>(source.Info().lSpp)) ||
        !converter->SetXRatio(static_cast<LONG>(s.PixelWidth(CQorScanSettings::RESCAN, side)),
                              std::max<LONG>(record->newWidth, 1)) ||
        !converter->SetYRatio(static_cast<LONG>(s.PixelLength(CQorScanSettings::RESCAN, side)),
                              std::max<LONG>(record->remainingLength, 1)))
        return false;
    // Both slots take over the pointers here; after release the unique pointers no longer free
    // them.
    m_CutOut[i].Assign(record.release());
    m_ResCon[i].Assign(converter.release());
    return true;
}

// Crops a band to the rescan area. The record made by PrepareResampling carries the lines still to
// skip and still to keep from one band to the next, so a band must pass here once and in order.
// Without a record the image stays whole.
bool CQorFilter::CutOut(CQorImageRaster& raster, int mode, int from, int to, int side) {
    if (!(from == CQorScanSettings::RECEIVED && to == CQorScanSettings::RESCAN))
        return true;  // normal filtering never crops here
    if (mode == END)
        return true;
    const ImageInfoRecord& info = raster.Info();
    // WHOLE is refused, because the crop record is made for an image that comes in bands. The
    // bands must have 8 bits per sample.
    if ((mode != FIRST && mode != NEXT) || (!raster.IsEmpty() && info.lBps != 8))
        return false;
    QorCutOutRecord* record = m_CutOut[Index(side)].Get();
    if (record == nullptr || raster.IsEmpty())
        return true;
    CQorTrace& trace = CQorTrace::Get();
    trace.Trace("cutout(in):width=%d, length=%d", static_cast<int>(info.lWidth),
                static_cast<int>(info.lHeight));
    // The area is the whole image, so the band passes and the counters stay as they are.
    if (record->newWidth == record->sourceWidth &&
        record->remainingLength == record->sourceLength && record->xOffset == 0 &&
        record->remainingYOffset == 0)
        return true;
    LONG height = info.lHeight;
    LONG first = 0;
    if (record->remainingYOffset > 0) {
        const LONG skipped = std::min(record->remainingYOffset, height);
        record->remainingYOffset -= skipped;
        first = skipped;
    }
    const LONG kept = std::min(height - first, std::max<LONG>(record->remainingLength, 0));
    // The band lies wholly above the area or below its end. It is emptied, which is a success:
    // later steps accept an empty raster.
    if (kept <= 0)
        return raster.SetSize(0);
    record->remainingLength -= kept;
    if ((first != 0 || kept != height) && !raster.CropLines(first, kept))
        return false;
    // The inner minimum keeps the difference from going below zero when the offset lies past the
    // line's end. With offset 100 and a wanted width of 2000, a line of 2480 gives 2000 pixels and
    // a line of 2000 gives 1900.
    const LONG width =
        std::min(record->newWidth, info.lWidth - std::min(record->xOffset, info.lWidth));
    if (width > 0 && width != info.lWidth && !raster.CropColumns(record->xOffset, width))
        return false;
    trace.Trace("cutout(0ut):width=%d, length=%d", static_cast<int>(raster.Info().lWidth),
                static_cast<int>(raster.Info().lHeight));
    return true;
}

// Scales a band to the resolution of the target stage. The converter is kept between bands because
// an output line may need input from two of them; a band can therefore yield fewer lines than its
// share, and the rest come later or at the flush.
bool CQorFilter::ResolutionConvert(CQorImageRaster& raster, int mode, int from, int to, int side) {
    CQorScanSettings& s = *m_pSettings;
    const DWORD toX = s.XResolution(to, side);
    const DWORD toY = s.YResolution(to, side);
    if (toX == s.XResolution(from, side) && toY == s.YResolution(from, side))
        return true;
    const ImageInfoRecord& info = raster.Info();
    // The band already has the target resolution, whatever the settings say about the stage it
    // comes from.
    if (!raster.IsEmpty() && static_cast<DWORD>(info.lXResolution) == toX &&
        static_cast<DWORD>(info.lYResolution) == toY)
        return true;
    const int i = Index(side);
    CQorTrace& trace = CQorTrace::Get();
    // Made from the first band that has lines, unless PrepareResampling has already stored one.
    // Its format and ratios then hold until the slot is replaced or cleared.
    if (m_ResCon[i].Get() == nullptr) {
        if (raster.IsEmpty())
            return true;  // nothing came for this image
        auto converter = std::make_unique<CQorResCon>();
        LONG dstLength = static_cast<LONG>(s.PixelLength(to, side));
        LONG srcLength = static_cast<LONG>(s.PixelLength(from, side));
        if (s.IsAutoSize(CQorScanSettings::PAGE_RECEIVED) || s.IsVariableLength()) {
            const bool autoSize = s.IsAutoSize(CQorScanSettings::PAGE_RECEIVED);
            if (autoSize && mode == WHOLE) {
                // The whole image is at hand, so its real height gives the ratio: 3300 lines at
                // 300 become 2200 at 200.
                dstLength = static_cast<LONG>(QorScale(static_cast<DWORD>(info.lHeight), toY,
                                                       static_cast<DWORD>(info.lYResolution)));
                srcLength = info.lHeight;
            } else if (autoSize || srcLength != dstLength) {
                // The final length is not known from a band, so both lengths come from the same
                // scan length and their ratio follows the two resolutions. Automatic size adds the
                // margin at both ends. The sum is formed in 64 bits and cut to 32 before scaling,
                // so that a huge length cannot wrap to a small one.
                const std::uint64_t margin = static_cast<DWORD>(std::abs(s.YOrigin()));
                const std::uint64_t units = s.ScanLengthUnits() + (autoSize ? 2 * margin : 0);
                const DWORD base = s.BaseResolution();
                const DWORD clipped =
                    static_cast<DWORD>(std::min<std::uint64_t>(units, 0xFFFFFFFFu));
                dstLength = static_cast<LONG>(QorScale(clipped, toY, base));
                srcLength = static_cast<LONG>(QorScale(clipped, s.YResolution(from, side), base));
            }
        }
        if (!converter->SetFormat(static_cast<DWORD>(info.lBps), static_cast<DWORD>(info.lSpp)) ||
            !converter->SetXRatio(static_cast<LONG>(s.PixelWidth(to, side)), info.lWidth) ||
            !converter->SetYRatio(dstLength, srcLength))
            return false;
        converter->Reset();
        m_ResCon[i].Assign(converter.release());
    }
    CQorResCon& converter = *m_ResCon[i].Get();
    // An empty raster gives no lines whatever its record says, but the call goes on, since at END
    // the converter may still hold some.
    const LONG inLines = raster.IsEmpty() ? 0 : info.lHeight;
    trace.Trace("CQorFilter::ResolutionConvert :%ssrcImage width=%d,length=%d", SideName(side),
                static_cast<int>(info.lWidth), static_cast<int>(inLines));
    // Room for what these lines (and those the converter holds) can make, plus one.
    const std::uint64_t room =
        (static_cast<std::uint64_t>(inLines) +
         static_cast<std::uint64_t>(converter.PendingLines())) *
            static_cast<std::uint64_t>(converter.DestinationLength()) /
            static_cast<std::uint64_t>(std::max<LONG>(converter.SourceLength(), 1)) +
        2;
    const DWORD lineBytes = converter.OutputLineBytes();
    // For 64 lines with one pending and a ratio of 2200 to 3300, 65 * 2200 / 3300 gives 43, and 2
    // more make room for 45. The product must fit a LONG, and the test on room itself covers the
    // casts of the line count below.
    const auto outSize = TryMultiply<LONG>(room, lineBytes);
    if (!outSize || room > 0x7FFFFFFF)
        return false;
    CQorImageRaster output;
    ImageInfoRecord out{};
    out.lSize = sizeof out;
    out.lWidth = converter.DestinationWidth();
    out.lHeight = static_cast<LONG>(room);
    out.lSync = static_cast<LONG>(lineBytes);
    // An empty raster has no format to copy, so the settings supply it for the lines the flush may
    // bring.
    out.lBps = raster.IsEmpty() ? static_cast<LONG>(s.BitsPerSample(from, side)) : info.lBps;
    out.lSpp = raster.IsEmpty() ? static_cast<LONG>(s.SamplesPerPixel(from, side)) : info.lSpp;
    if (out.lBps == 0)
        out.lBps = 8;
    out.lOrder = PIXEL_ORDER;
    out.lXResolution = static_cast<LONG>(toX);
    out.lYResolution = static_cast<LONG>(toY);
    // Lines the converter writes whole need no zeros first: the output then takes a band
    // buffer given back before (SetSizeForOverwrite) instead of fresh zeroed pages, each of
    // which the first write would fault in. The lines past those produced are cut off below.
    if (inLines > 0 && info.lWidth >= converter.SourceWidth() && converter.WritesWholeLines()) {
        std::unique_ptr<CQorMemoryBlock> block(new (std::nothrow) CQorMemoryBlock);
        if (!block || !block->SetSizeForOverwrite(static_cast<DWORD>(*outSize)))
            return false;
        output.AttachStore(block.release());
    }
    if (!output.SetType(1) || !output.SetImageInfo(out))
        return false;
    BYTE* outBuffer = output.GetBuffer();
    // The output raster is new for each band while the converter stays, so buffer and stride must
    // be given again before the first line or flush; the old pointer belongs to a raster already
    // handed on.
    converter.SetOutputBuffer(outBuffer, static_cast<DWORD>(*outSize));
    converter.SetOutputStride(lineBytes);
    LONG produced = 0;
    if (inLines > 0) {
        const BYTE* in = raster.GetBuffer();
        const DWORD inStride = raster.LineBytes();
        if (in == nullptr)
            return false;
        for (LONG line = 0; line < inLines; ++line) {
            // The result is the number of output lines this input line completed: it may be 0 when
            // shrinking and more than 1 when enlarging. A negative value is a failure.
            const int n =
                converter.ProcessLine(in + static_cast<std::size_t>(line) * inStride, info.lWidth);
            if (n < 0)
                return false;
            produced += n;
        }
    }
    // Brings out the lines still held after the last input. Doing this between bands would break
    // the scaling across the join.
    if (mode == END || mode == WHOLE) {
        const int n = converter.Flush();
        if (n > 0)
            produced += n;
    }
    trace.WriteLine("CQorFilter::ResolutionConvert : while loop end");
    // The input lines are inside the converter and no output line is complete yet, so the band
    // passes on empty.
    if (produced == 0)
        return raster.SetSize(0);
    // The raster was sized for the upper estimate; the lines beyond those produced hold no image
    // and are cut before the raster is handed on.
    if (!output.CropLines(0, produced))
        return false;
    raster.Move(output);
    trace.Trace("CQorFilter::ResolutionConvert :%sdstImage width=%d,length=%d", SideName(side),
                static_cast<int>(raster.Info().lWidth), static_cast<int>(raster.Info().lHeight));
    trace.WriteLine("CQorFilter::ResolutionConvert : resize end");
    return true;
}

// Copies one sample of a pixel over the other two, so marks in that colour fade into the paper.
// Choice 2 turns (200, 60, 30) into (60, 60, 60). The raster keeps three samples per pixel;
// ColorToGray reduces it later. Choice 4 goes to the library with a custom colour.
bool CQorFilter::DropOutColor(CQorImageRaster& raster, int mode, int from, int to, int side) {
    if (raster.IsEmpty() || !IsPixelColour(raster.Info()) || !m_pSettings->IsColorRequest())
        return true;
    const DWORD choice = m_pSettings->DropOutColor(side);
    if (choice == 4)
        return CustomColorDropOut(raster, mode, from, to, side);
    if (choice < 1 || choice > 3)
        return true;
    BYTE* data = raster.GetBuffer();
    if (data == nullptr)
        return false;
    const DWORD stride = raster.LineBytes();
    const DWORD sample = choice - 1;
    for (LONG y = 0; y < raster.Info().lHeight; ++y) {
        BYTE* p = data + static_cast<std::size_t>(y) * stride;
        for (LONG x = 0; x < raster.Info().lWidth; ++x, p += 3)
            p[0] = p[1] = p[2] = p[sample];
    }
    return true;
}

// Replaces a pixel by the mean of the two samples that were not chosen, so marks in the chosen
// colour turn dark. Choice 1 turns (255, 0, 0) into 0 and (200, 60, 30) into 45. After a drop-out
// the three samples are equal, and this step then changes nothing.
bool CQorFilter::EmphasisColor(CQorImageRaster& raster, int mode, int from, int to, int side) {
    if (raster.IsEmpty() || !IsPixelColour(raster.Info()) || !m_pSettings->IsColorRequest())
        return true;
    const DWORD choice = m_pSettings->EmphasisColor(side);
    if (choice == 4)
        return CustomColorEmphasis(raster, mode, from, to, side);
    if (choice < 1 || choice > 3)
        return true;
    BYTE* data = raster.GetBuffer();
    if (data == nullptr)
        return false;
    const DWORD stride = raster.LineBytes();
    // The two samples other than the emphasised one are averaged.
    static constexpr int kPairs[4][2] = {{0, 0}, {1, 2}, {2, 0}, {1, 0}};
    // The first row of the table is a filler, so that the choice, 1 to 3 at this point, is the
    // index without a subtraction.
    const int a = kPairs[choice][0];
    const int b = kPairs[choice][1];
    for (LONG y = 0; y < raster.Info().lHeight; ++y) {
        BYTE* p = data + static_cast<std::size_t>(y) * stride;
        for (LONG x = 0; x < raster.Info().lWidth; ++x, p += 3)
            p[0] = p[1] = p[2] = static_cast<BYTE>((p[a] + p[b]) / 2);
    }
    return true;
}

// Makes one grey byte from three colour bytes when the target stage wants 8 bits or 1 bit per
// pixel; for 1 bit, GrayToBinary finishes the work. Other targets keep their colour. Colour in
// line order fails here, because the loop expects the three samples side by side.
bool CQorFilter::ColorToGray(CQorImageRaster& raster, int, int, int to, int side) {
    const ImageInfoRecord& info = raster.Info();
    if (raster.IsEmpty() || info.lBps * info.lSpp != 24)
        return true;
    const DWORD wanted = m_pSettings->BitsPerPixel(to, side);
    if (wanted != 1 && wanted != 8)
        return true;
    if (info.lOrder != PIXEL_ORDER)
        return false;
    const BYTE* in = raster.GetBuffer();
    CQorImageRaster grey;
    if (in == nullptr || !MakeLike(raster, grey, info.lWidth, 8, 1, info.lWidth, info.lHeight))
        return false;
    BYTE* out = grey.GetBuffer();
    const DWORD stride = raster.LineBytes();
    for (LONG y = 0; y < info.lHeight; ++y) {
        const BYTE* p = in + static_cast<std::size_t>(y) * stride;
        // The grey lines are packed without padding, matching the line size of lWidth given to
        // MakeLike.
        BYTE* q = out + static_cast<std::size_t>(y) * static_cast<std::size_t>(info.lWidth);
        for (LONG x = 0; x < info.lWidth; ++x, p += 3)
            q[x] = static_cast<BYTE>(
                std::min<DWORD>(255, (299u * p[0] + 587u * p[1] + 114u * p[2]) / 1000));
    }
    raster.Move(grey);
    return true;
}

// Feeds the bands of an automatically sized page to the side's detector, which gathers what
// GetAutoSizeResult reads later. The step comes before gamma, edge and binarization, so the
// detector sees the image without their changes.
bool CQorFilter::DetectSize(CQorImageRaster& raster, int mode, int, int, int side) {
    if (!m_pSettings->IsAutoSize(CQorScanSettings::PAGE_RECEIVED))
        return true;
    CQorTrace::Get().Trace("autosize start (side = %s)", SideName(side));
    const int i = Index(side);
    if (m_DetectSize[i].Get() == nullptr) {
        auto detector = std::make_unique<CQorDetectSize>();
        if (!detector->Load())
            return false;
        m_DetectSize[i].Assign(detector.release());
    }
    CQorDetectSize& detector = *m_DetectSize[i].Get();
    // A whole image is not measured here; the step just makes sure that the detector is loaded.
    if (mode == WHOLE)
        return true;
    if (mode < FIRST || mode > END)
        return false;
    // Done before the test for an empty band, so that an empty first band also clears the results
    // of the page before.
    if (mode == FIRST)
        detector.Initialize();
    if (raster.IsEmpty())
        return true;
    if (FilterSetting("DetectSize", mode) != 0) {
        // One counter serves the whole process, both sides included. The number in the name goes
        // back to 00 after 99.
        static int counter = 0;
        char name[32];
        std::snprintf(name, sizeof name, "detect%02d.bmp", counter++ % 100);
        raster.SaveBitmap(name);
    }
    return detector.Band(raster, DetectionSide());
}

// Gives the detected area in units of the base resolution. Without a detector, which is the case
// until DetectSize has loaded one for this side, the result is false and the four outputs are not
// written.
bool CQorFilter::GetAutoSizeResult(DWORD* ulx, DWORD* uly, DWORD* width, DWORD* length, int side) {
    CQorDetectSize* detector = m_DetectSize[Index(side)].Get();
    if (detector == nullptr)
        return false;
    return detector->GetAutoSizeResult(m_pSettings->BaseResolution(), ulx, uly, width, length);
}

// Chooses one tone correction: none when CancelGamma is set, the caller's tables when the settings
// hold custom gamma, else InternalGamma. The two are never applied one after the other.
bool CQorFilter::GRC(CQorImageRaster& raster, int mode, int from, int to, int side) {
    if (FilterSetting("CancelGamma", mode) != 0)
        return true;
    if (m_pSettings->IsCustomGamma(to, side))
        return CustomGamma(raster, mode, from, to, side);
    return InternalGamma(raster, mode, from, to, side);
}

// The base has no correction of its own; CQorPanFilter supplies one.
bool CQorFilter::InternalGamma(CQorImageRaster&, int, int, int, int) {
    return true;
}

// Replaces samples through look-up tables, in place. A table is indexed by the sample itself, so
// it must hold 256 bytes. Formats other than 8-bit grey and pixel-order colour fail, since no
// table fits them.
bool CQorFilter::CustomGamma(CQorImageRaster& raster, int, int, int, int side) {
    if (raster.IsEmpty())
        return true;
    const ImageInfoRecord& info = raster.Info();
    BYTE* data = raster.GetBuffer();
    if (data == nullptr)
        return false;
    const DWORD stride = raster.LineBytes();
    if (info.lBps == 8 && info.lSpp == 1) {
        const BYTE* table = m_pSettings->TableBytes(2, side);
        if (table == nullptr)
            return false;
        for (LONG y = 0; y < info.lHeight; ++y) {
            BYTE* p = data + static_cast<std::size_t>(y) * stride;
            for (LONG x = 0; x < info.lWidth; ++x)
                p[x] = table[p[x]];
        }
        return true;
    }
    if (IsPixelColour(info)) {
        // One table for each sample of the pixel, in sample order. The three are tested before the
        // loop, so a missing table leaves the band untouched.
        const BYTE* tables[3] = {m_pSettings->TableBytes(16, side),
                                 m_pSettings->TableBytes(8, side),
                                 m_pSettings->TableBytes(4, side)};
        if (tables[0] == nullptr || tables[1] == nullptr || tables[2] == nullptr)
            return false;
        for (LONG y = 0; y < info.lHeight; ++y) {
            BYTE* p = data + static_cast<std::size_t>(y) * stride;
            for (LONG x = 0; x < info.lWidth; ++x, p += 3) {
                p[0] = tables[0][p[0]];
                p[1] = tables[1][p[1]];
                p[2] = tables[2][p[2]];
            }
        }
        return true;
    }
    return false;
}

// Runs the edge library as a sequence over the bands of one side. A level of 0 or the CancelEdge
// switch skips the step. The level is handed over when an image starts, so the later bands run
// with the one given then.
bool CQorFilter::Edge(CQorImageRaster& raster, int mode, int, int, int side) {
    const DWORD level = m_pSettings->EdgeLevel();
    if (FilterSetting("CancelEdge", mode) != 0 || level == 0)
        return true;
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("CQorFilter::Edge Start");
    const int i = Index(side);
    if (m_EdgeFilter[i].Get() == nullptr) {
        auto edge = std::make_unique<CQorEdgeFilter>();
        if (!edge->Load())
            return false;
        m_EdgeFilter[i].Assign(edge.release());
    }
    CQorEdgeFilter& edge = *m_EdgeFilter[i].Get();
    bool done = false;
    switch (mode) {
        case FIRST:
            done = edge.Start(raster, level);
            break;
        case NEXT:
            // If the first band did not leave the filter started, this band starts it instead of
            // failing.
            done = edge.IsStarted() ? edge.Continue(raster) : edge.Start(raster, level);
            break;
        case END:
            // Called with an empty raster too, because the filter must be able to end its
            // sequence.
            done = edge.Finish(raster);
            break;
        case WHOLE:
            done = edge.Whole(raster, level);
            break;
        default:
            return false;
    }
    trace.WriteLine("CQorFilter::Edge End");
    return done;
}

// Turns grey bands into one-bit bands when the target stage has image kind 0 and one bit per
// sample. The library object stays loaded between images, while its threshold is set once for each
// image.
bool CQorFilter::GrayToBinary(CQorImageRaster& raster, int mode, int, int to, int side) {
    if (m_pSettings->ImageKind(to, side) != 0 || m_pSettings->BitsPerSample(to, side) != 1)
        return true;
    const int i = Index(side);
    if (m_Binarizer[i].Get() == nullptr) {
        auto binarizer = std::make_unique<CQorBinarizer>();
        if (!binarizer->Load())
            return false;
        m_Binarizer[i].Assign(binarizer.release());
        m_bBinarizerSet[i] = false;
    }
    CQorBinarizer& binarizer = *m_Binarizer[i].Get();
    // The flag keeps the set-up for the first band, so that one threshold holds for the whole
    // image. It is cleared at END or WHOLE, and the next image takes the brightness in force then.
    if (!m_bBinarizerSet[i]) {
        binarizer.SetUp(m_pSettings->SecondBinarizationSwitch(),
                        BinarizeThreshold(m_pSettings->Brightness(to, side)));
        m_bBinarizerSet[i] = true;
    }
    bool done = true;
    // A band that is empty or not 8-bit grey passes unchanged and counts as done.
    if (!raster.IsEmpty() && raster.Info().lBps == 8 && raster.Info().lSpp == 1)
        done = binarizer.Binarize(raster);
    // Runs even when the last band is empty or could not be binarized, so the next image does not
    // go on with this one's set-up.
    if (mode == END || mode == WHOLE) {
        binarizer.Release();
        m_bBinarizerSet[i] = false;
    }
    return done;
}

bool CQorFilter::RepackStep(CQorImageRaster& raster, int, int, int, int) {
    return raster.IsEmpty() || raster.Repack();
}

// Inverts one-bit images with a single sample and leaves others alone. It must come after
// GrayToBinary, which makes such images out of grey ones.
bool CQorFilter::EndStep(CQorImageRaster& raster, int, int, int, int) {
    if (raster.IsEmpty() || raster.Info().lBps != 1 || raster.Info().lSpp != 1)
        return true;
    return raster.Invert();
}

// Shared by the custom drop-out and the custom emphasis, which differ in the settings code and the
// library kind. The library object lives for one band: it is loaded, set up and dropped here, so
// no state passes between bands. The step name serves the error traces.
bool CQorFilter::FullColorDrop(CQorImageRaster& raster, DWORD code, LONG kind, int side,
                               const char* stepName) {
    DWORD first = 0;
    DWORD second = 0;
    m_pSettings->CustomColorValues(code, side, &first, &second);
    CQorFullColorDrop drop;
    CQorTrace& trace = CQorTrace::Get();
    if (!drop.Load()) {
        trace.Trace("CQorFilter::%s Init Error", stepName);
        return false;
    }
    if (!drop.SetUp(first, second, kind)) {
        trace.Trace("CQorFilter::%s SetFullColorDrop Error", stepName);
        return false;
    }
    if (!drop.Apply(raster)) {
        trace.Trace("CQorFilter::%s FullColorDrop Error", stepName);
        return false;
    }
    return true;
}

bool CQorFilter::CustomColorDropOut(CQorImageRaster& raster, int, int, int, int side) {
    return FullColorDrop(raster, 29, kQorIpColorDropOut, side, "CustomColorDropOut");
}

bool CQorFilter::CustomColorEmphasis(CQorImageRaster& raster, int, int, int, int side) {
    return FullColorDrop(raster, 60, kQorIpColorEmphasis, side, "CustomColorEmphasis");
}

// Re-samples a complete image from RECEIVED to RESCAN and appends the result to destination. The
// chain works on copies, since it changes its raster in place, and the source is put together
// again at the end, after a failure too. On failure destination keeps the bands appended so far.
int CQorFilter::Resample(CQorImageRaster& destination, CQorImageRaster& source, int side) {
    CQorTrace& trace = CQorTrace::Get();
    trace.Trace("CQorFilter::Resample start width = %d, height=%d",
                static_cast<int>(source.Info().lWidth), static_cast<int>(source.Info().lHeight));
    if (!PrepareResampling(source, side))
        return VS_RESULT_OUT_OF_MEMORY;
    // The image is taken piece by piece: a list of its chunks (one for a single block).
    if (!source.IsEmpty() && source.GetType() != 2 && !source.SetType(2))
        return VS_RESULT_OUT_OF_MEMORY;
    CQorImageRaster holding;
    int mode = FIRST;
    bool failed = false;
    while (!failed && !source.IsEmpty()) {
        CQorImageRaster piece;
        if (!source.TakePiece(piece))
            break;
        CQorImageRaster copy;
        if (!copy.Copy(piece) ||
            !raw_NormalFilter(copy, mode, CQorScanSettings::RECEIVED, CQorScanSettings::RESCAN,
                              side) ||
            !destination.Append(copy))
            failed = true;
        // Kept even when its copy failed, so that the source can be restored in full.
        holding.Append(piece);
        mode = NEXT;
    }
    if (!failed) {
        CQorImageRaster flush;
        // An empty raster sent as END brings out the lines the converter still holds; without it
        // the bottom of the image could be missing.
        if (!raw_NormalFilter(flush, END, CQorScanSettings::RECEIVED, CQorScanSettings::RESCAN,
                              side) ||
            !destination.Append(flush))
            failed = true;
    }
    // The source gets its pieces back: it can be re-sampled again.
    holding.Append(source);
    // After a failure the source still holds the pieces not taken. They were appended behind the
    // used ones, so the original order returns.
    source.Move(holding);
    if (failed) {
        trace.WriteLine("CQorFilter::raw_NormalFilter Failed");
        return VS_RESULT_OUT_OF_MEMORY;
    }
    trace.Trace("CQorFilter::Resample end width = %d, height=%d",
                static_cast<int>(destination.Info().lWidth),
                static_cast<int>(destination.Info().lHeight));
    return 0;
}

// The form for a caller that brings the bands itself, changed in place. FIRST prepares the crop
// and the converter from its band, so it must come before NEXT and END. WHOLE fails in CutOut and
// returns the not-supported result.
int CQorFilter::Resample(CQorImageRaster& raster, int mode, int side) {
    if (mode == FIRST && !PrepareResampling(raster, side))
        return VS_RESULT_NOT_SUPPORTED;
    if (!raw_NormalFilter(raster, mode, CQorScanSettings::RECEIVED, CQorScanSettings::RESCAN, side))
        return VS_RESULT_NOT_SUPPORTED;
    CQorTrace::Get().Trace("CQorFilter::Resample(piece) width = %d, height=%d",
                           static_cast<int>(raster.Info().lWidth),
                           static_cast<int>(raster.Info().lHeight));
    return 0;
}

// --- CQorPanFilter ---

CQorPanFilter::~CQorPanFilter() = default;

// Sets the line counts of CutOff and the delivered lines back to zero; without this the next image
// would be trimmed as if it went on from the last. The gamma objects are kept.
void CQorPanFilter::Reset() {
    CQorFilter::Reset();
    m_lCutOffDropped = 0;
    m_lLengthPassed = 0;
    m_lDelivered[0] = m_lDelivered[1] = 0;
}

// Removes surplus lines first and then surplus columns, before the chain runs. When CutOff fails,
// CenterCrop is not called.
bool CQorPanFilter::SpecialFilter(CQorImageRaster& raster, int mode, int side) {
    return CutOff(raster, mode, CQorScanSettings::ADJUSTED, CQorScanSettings::RECEIVED, side) &&
           CenterCrop(raster, mode, CQorScanSettings::ADJUSTED, CQorScanSettings::RECEIVED, side);
}

// Lines up the two sides of a duplex scanner whose sensors sit some lines apart. The side that is
// ahead loses its first lines, as many as the offset; the other side is ended at the page length.
// Counters carry both limits over the bands.
bool CQorPanFilter::CutOff(CQorImageRaster& raster, int mode, int from, int to, int side) {
    const LONG offset = m_pSettings->DuplexLineOffset();
    if (raster.IsEmpty() || !m_pSettings->IsComplexedDuplexImageScanner() || offset == 0 ||
        FilterSetting("CancelCutOff", mode) != 0)
        return true;
    const LONG lines = raster.Info().lHeight;
    // A negative offset puts side 0 ahead, a positive one the other side. One side alone is ahead
    // for a given offset, so a single counter of dropped lines is enough.
    const bool ahead = (offset < 0) == (side == 0);
    if (ahead) {
        // With an offset of -20 and bands of 16 lines, side 0 loses its first band whole and 4
        // lines of the second; after that nothing is left to drop.
        const LONG drop = std::min(std::abs(offset) - m_lCutOffDropped, lines);
        if (drop <= 0)
            return true;
        m_lCutOffDropped += drop;
        return drop == lines ? raster.SetSize(0) : raster.CropLines(drop, lines - drop);
    }
    // A page of automatic size has no fixed length to end at, so the side behind keeps its lines.
    if (m_pSettings->IsAutoSize(from == CQorScanSettings::ADJUSTED
                                    ? CQorScanSettings::PAGE_CURRENT
                                    : CQorScanSettings::PAGE_RECEIVED))
        return true;
    const LONG limit = static_cast<LONG>(m_pSettings->PixelLength(to, side));
    // With a limit of 100 and bands of 64 lines, the first passes whole, the second keeps 36 and
    // later ones are emptied.
    const LONG left = std::max<LONG>(limit - m_lLengthPassed, 0);
    if (left == 0)
        return raster.SetSize(0);
    const LONG kept = std::min(left, lines);
    m_lLengthPassed += kept;
    return kept == lines || raster.CropLines(0, kept);
}

bool CQorPanFilter::CenterCrop(CQorImageRaster& raster, int, int from, int to, int side) {
    if (raster.IsEmpty())
        return true;
    // The band has not been re-sampled yet, so the wanted width is computed at the resolution of
    // the stage it comes from.
    const DWORD x = m_pSettings->XResolution(from, side);
    const LONG w = static_cast<LONG>(m_pSettings->WidthAt(x, to, side));
    const LONG full = raster.Info().lWidth;
    if (w <= 0 || w >= full)
        return true;
    // The surplus is taken from both edges: 2592 columns cut to 2480 lose 56 on each side. When it
    // is odd, the right edge loses one column more.
    return raster.CropColumns((full - w) / 2, w);
}

// Applies the model's tone curve through the gamma library. The object is loaded once for each
// side and set up from the first band with lines, so the brightness and contrast of that moment
// hold until it is released.
bool CQorPanFilter::InternalGamma(CQorImageRaster& raster, int mode, int, int to, int side) {
    if (raster.IsEmpty())
        return true;
    CQorTrace& trace = CQorTrace::Get();
    trace.WriteLine("CQorPanFilter::InternalGamma Start");
    const int i = Index(side);
    if (m_Gamma[i].Get() == nullptr) {
        auto gamma = std::make_unique<CQorGammaFunc>();
        if (!gamma->Load())
            return false;
        m_Gamma[i].Assign(gamma.release());
    }
    CQorGammaFunc& gamma = *m_Gamma[i].Get();
    if (!gamma.IsSetUp()) {
        const ImageInfoRecord& info = raster.Info();
        // The band is still grey here even when the output is one-bit, since GrayToBinary comes
        // later, so the settings and not the raster tell which curve is needed.
        const bool oneBit =
            m_pSettings->ImageKind(to, side) == 0 && m_pSettings->BitsPerSample(to, side) == 1;
        LONG kind = 8;
        if (info.lSpp == 3)
            kind = 24;
        else if (oneBit)
            kind = m_pSettings->SecondBinarizationSwitch() != 0 ? 129 : 1;
        // Brightness 128 is the middle and gives 0; 0 gives -128 and 255 gives 127.
        const LONG offset = static_cast<LONG>(m_pSettings->Brightness(to, side)) - 128;
        const DWORD contrast = m_pSettings->Contrast(to, side);
        LONG step = 4;
        if (contrast != 0) {
            // Maps contrast 1 to 255 onto steps 1 to 7 with rounding. Contrast 1 gives c = 0 and
            // step 1, 128 gives 896 / 255 = 3 and step 4, 255 gives 6 and step 7. Contrast 0 means
            // not set and keeps the middle step 4.
            const LONG c = static_cast<LONG>((contrast * 6 + 128) / 255);
            step = c > 5 ? 7 : (c < 1 ? 1 : c + 1);
        }
        if (!gamma.SetUp(static_cast<DWORD>(info.lBps * info.lSpp), kind, offset, step))
            return false;
    }
    gamma.Apply(raster);
    if (mode == END || mode == WHOLE)
        gamma.Release();
    trace.WriteLine("CQorPanFilter::InternalGamma End");
    return true;
}
