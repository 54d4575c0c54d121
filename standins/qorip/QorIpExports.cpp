// Our stand-in of the maker's image-processing library, qorip.dll: binarisation, edge
// emphasis in bands, the custom colour drop-out and emphasis, the content rectangle against a
// dark backing, and gamma tables. Every entry checks its records completely before it writes
// anything, writes only within the destination's stated lines, and leaves its reason for
// IpGetLastError (0, 8 or 87). No exception leaves an entry.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <vector>

#include "EdgeBands.h"
#include "EntryResult.h"
#include "ImageRecordCheck.h"
#include "QorIpExports.h"
#include "imaging/BackgroundThreshold.h"
#include "imaging/Binarisation.h"
#include "imaging/ColourDrop.h"
#include "imaging/ContentBounds.h"
#include "imaging/GammaCurve.h"
#include "tovex/export.h"

namespace {

using tovex::imaging::ImagingResult;
using tovex::qorip::CheckImage;
using tovex::qorip::EdgeCarry;
using tovex::qorip::GreyOfImage;
using tovex::qorip::HasSize;
using tovex::qorip::ImageLayout;
using tovex::qorip::kColour;
using tovex::qorip::kGrey;
using tovex::qorip::kOneBit;

using tovex::qorip::Reason;
using tovex::qorip::Run;
using tovex::qorip::Within;

// Sets the destination record's line count and image size after an entry wrote `lines`.
void SetLines(ImageInfoRecord* destination, const ImageLayout& layout, int lines) {
    // The edge entries may put out fewer or more lines than they were given, so the caller learns
    // the real number from the record itself. Three lines of 100 bytes give a height of 3 and a
    // size of 300.
    destination->lHeight = lines;
    destination->lBufferSize =
        static_cast<LONG>(layout.lineBytes * static_cast<std::size_t>(lines));
}

// Copies `lines` prepared lines into the destination, a line of layout.lineBytes each.
void WriteLines(const ImageLayout& destination, const std::vector<std::uint8_t>& lines, int count) {
    // The caller has already made sure that the destination holds `count` lines. With a count of 0
    // the vector may be empty and its pointer null, which memcpy must not be given even for 0
    // bytes.
    if (count > 0)
        std::memcpy(destination.data, lines.data(), destination.lineBytes * count);
}

// Turns bits written as 1 for light into the library's polarity, 1 for dark: the used bits of
// each of `height` lines are complemented; the bits past the last pixel stay 0.
void MakeDarkOne(std::vector<std::uint8_t>& bits, std::size_t lineBytes, int width, int height,
                 bool complement) {
    // A width of 10 uses 2 bytes and leaves 6 spare bits; 0xFF << 6, cut to a byte, is 0xC0 and
    // keeps the two leftmost bits of the last byte.
    const std::size_t used = (static_cast<std::size_t>(width) + 7) / 8;
    const int spare = static_cast<int>(used * 8) - width;
    // With no used byte, the index used - 1 below would wrap round.
    if (used == 0)
        return;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* line = bits.data() + lineBytes * static_cast<std::size_t>(y);
        if (complement)
            for (std::size_t i = 0; i < used; ++i)
                line[i] = static_cast<std::uint8_t>(~line[i]);
        // The mask comes after the complement, which would otherwise leave the spare zeros as
        // ones. It also runs when nothing is complemented, to clear stray bits.
        line[used - 1] &= static_cast<std::uint8_t>(0xFF << spare);
    }
}

// Mode 8: background normalisation, then the slice level. The normalisation gives ink 1, or
// for a dark ground the complement of that, which is turned back to dark 1.
DWORD BinariseText(const tovex::imaging::GreyPlane& plane, LONG sliceLevel, const ImageLayout& out,
                   std::vector<std::uint8_t>& bits) {
    // Both rasters are only views of buffers owned by the caller; nothing is copied here.
    tovex::imaging::Raster grey;
    grey.buffer = const_cast<std::uint8_t*>(plane.data);
    // The line step is taken as the width, so the plane must have no padding between its lines, as
    // the one built in BinalizeRectEx has.
    grey.sync = plane.width;
    grey.width = plane.width;
    grey.height = plane.height;
    grey.bitsPerPixel = 8;
    // The target takes over the width and height and differs in buffer, line step and depth.
    tovex::imaging::Raster target = grey;
    target.buffer = bits.data();
    target.sync = static_cast<std::int32_t>(out.lineBytes);
    target.bitsPerPixel = 1;
    // The level is passed mirrored: 100 becomes 156. The clamp keeps the result within 1 to 255,
    // since a slice level of 0 would otherwise give 256.
    const std::int32_t answer = tovex::imaging::BinariseOnBackground(
        grey, target, 256 - std::clamp<LONG>(sliceLevel, 1, 255));
    if (answer == 8)
        return kQorIpNoMemory;
    // 0 and 1 are both successes; they differ only in the polarity of the bits, which the last
    // step evens out.
    if (answer != 0 && answer != 1)
        return kQorIpBadRecord;
    MakeDarkOne(bits, out.lineBytes, plane.width, plane.height, answer == 1);
    return kQorIpSuccess;
}

// ---- Edge emphasis: the carried lines of each parameter record. ----

struct EdgeRecords {
    // Guards the map. The key is the address of the caller's record and is only compared, so a
    // record must stay at the same address from its start to its finish.
    std::mutex lock;
    std::map<const void*, EdgeCarry> carries;
};

EdgeRecords& Edges() {
    // Created at the first call, which the language makes happen once even when several threads
    // arrive together.
    static EdgeRecords records;
    return records;
}

// The size word alone tells the short form of four words from the long form of eleven.
bool IsEdgeRecord(const void* params) {
    return HasSize(params, sizeof(QorIpEdgeParams)) || HasSize(params, sizeof(QorIpEdgeParamsEx));
}

// Word 1 (level) and word 2 (started mark) are the same in both forms.
LONG EdgeLevel(const void* params) {
    return static_cast<const QorIpEdgeParams*>(params)->lLevel;
}
void MarkStarted(void* params, bool started) {
    static_cast<QorIpEdgeParams*>(params)->lStarted = started ? 1 : 0;
}

// The steps differ in two ways: Continue and Finish take up lines carried from the call before,
// and Start and Continue hold back their last line, whose lower neighbour has not arrived yet.
enum class EdgeStep { Start, Continue, Finish, Whole };

// The four edge entries: the pending lines (held + new) go out but the last (start, continue)
// or all of them (finish, whole); the window adds the upper neighbour when there is one.
DWORD EdgeBand(EdgeStep step, ImageInfoRecord* destination, ImageInfoRecord* source, void* params) {
    if (!IsEdgeRecord(params))
        return kQorIpBadRecord;
    const auto in = CheckImage(source, kGrey | kColour);
    const auto out = CheckImage(destination, kGrey | kColour);
    if (!in || !out || !out->SameFormat(*in))
        return kQorIpBadRecord;
    // The record's carried lines, copied out: the work runs without the lock, since each
    // record serves one caller at a time.
    EdgeRecords& records = Edges();
    // Stays empty for Start and Whole, so lines left over from an unfinished run are not mixed in.
    // As this is a copy, a call that fails further down leaves the stored carry as it was and can
    // be repeated.
    EdgeCarry carry;
    if (step == EdgeStep::Continue || step == EdgeStep::Finish) {
        std::lock_guard guard(records.lock);
        const auto found = records.carries.find(params);
        if (found != records.carries.end())
            carry = found->second;
    }
    // A band can only be continued after a start, and in the format of that start, because the
    // held lines are joined with the new ones as they are.
    if ((step == EdgeStep::Continue || step == EdgeStep::Finish) &&
        (!carry.started || !carry.format.SameFormat(*in)))
        return kQorIpBadRecord;

    std::vector<const std::uint8_t*> window;
    if (!carry.above.empty())
        window.push_back(carry.above.data());
    // The index of the first line still to go out: 1 when an upper neighbour leads the window,
    // which serves as context and is not put out again, else 0.
    const int first = static_cast<int>(window.size());
    if (!carry.held.empty())
        window.push_back(carry.held.data());
    for (int y = 0; y < in->height; ++y)
        window.push_back(in->Line(y));
    const int pending = static_cast<int>(window.size()) - first;
    const bool ends = step == EdgeStep::Finish || step == EdgeStep::Whole;
    // A start with a single line puts out nothing and only holds it. A finish with no new lines
    // still puts out the held one.
    const int count = ends ? pending : std::max(pending - 1, 0);
    // A finish can need one line more than its source has: 4 new lines and a held one need room
    // for 5.
    if (count > out->height)
        return kQorIpBadRecord;

    // The result goes to a buffer of its own, so the window's lines keep their original values
    // while their neighbours are worked out.
    std::vector<std::uint8_t> lines;
    const DWORD reason =
        Reason(tovex::qorip::EmphasiseWindow(*in, window, EdgeLevel(params), first, count, lines));
    if (reason != kQorIpSuccess)
        return reason;
    // The next carry is taken before the destination is written, because the window points into
    // the source and the carried lines must be unemphasised even if the two buffers overlap. For
    // Finish and Whole it stays empty, which ends the run.
    EdgeCarry next;
    if (!ends && pending > 0) {
        next.started = true;
        next.format = *in;
        // The kept format serves only for comparison with later bands; the caller's buffer may be
        // gone by then.
        next.format.data = nullptr;
        const std::size_t last = window.size() - 1;
        next.held.assign(window[last], window[last] + in->lineBytes);
        // A window of one line, the very first of the page, has no upper neighbour to keep.
        if (last > 0)
            next.above.assign(window[last - 1], window[last - 1] + in->lineBytes);
    } else if (!ends) {
        // No line has arrived yet, so the run is only marked as started; the next band then begins
        // at the top of the page.
        next = carry;
        next.started = true;
        next.format = *in;
        next.format.data = nullptr;
    }
    // The record's place is made before a byte is written: nothing can fail after that.
    std::lock_guard guard(records.lock);
    // Makes an entry when the record has none, so a start works without CreateEdgeFuncHandle.
    EdgeCarry& kept = records.carries[params];
    WriteLines(*out, lines, count);
    SetLines(destination, *out, count);
    MarkStarted(params, next.started);
    kept = std::move(next);
    return kQorIpSuccess;
}

// ---- Colour drop-out and emphasis: the handles given out. ----

struct DropHandle {
    LONG range = 0;
};

// The addresses of the handles given out and not yet released. Looking a handle up compares its
// address without reading through it, so an unknown or released pointer can be refused.
struct DropHandles {
    std::mutex lock;
    std::set<const DropHandle*> live;
};

DropHandles& Drops() {
    static DropHandles handles;
    return handles;
}

bool IsLiveDrop(HQORIP handle) {
    DropHandles& handles = Drops();
    std::lock_guard guard(handles.lock);
    return handles.live.count(static_cast<const DropHandle*>(handle)) != 0;
}

// A drop record with a live handle, one colour and sound values.
bool IsDropRecord(const QorIpFullColorDropParams* params) {
    // The size test comes first, since the other fields may be read only once the record is known
    // to be large enough.
    return HasSize(params, sizeof(QorIpFullColorDropParams)) && params->lpColor != nullptr &&
           params->lColorCount == 1 && Within(params->lMode, 0, 1) &&
           Within(params->lRange, 0, 255) && IsLiveDrop(params->hDrop);
}

// ---- Width detection and gamma. ----

bool IsGammaRecord(const QorIpGammaParams* params, bool colour) {
    // A grey image goes through the red table alone, so the other two may be null; colour needs
    // all three.
    return HasSize(params, sizeof(QorIpGammaParams)) && params->lpRed != nullptr &&
           (!colour || (params->lpGreen != nullptr && params->lpBlue != nullptr));
}

}  // namespace

extern "C" {

// Reads the reason directly and not through Run, so asking for it does not replace it.
TOVEX_EXPORT DWORD WINAPI IpGetLastError() {
    return tovex::qorip::threadLastError;
}

// ---- Binarisation ----

TOVEX_EXPORT LONG WINAPI BinalizeRectEx(ImageInfoRecord* destination, ImageInfoRecord* source,
                                        QorIpBinalizeParams* params) {
    return Run([&]() -> DWORD {
        // The accepted modes are 0, 1 and 8; the values between are refused. The slice level is
        // checked in each mode, even for diffusion, which does not use it.
        if (!HasSize(params, sizeof(QorIpBinalizeParams)) ||
            !(Within(params->lMode, 0, 1) || params->lMode == kQorIpBinalizeText) ||
            !Within(params->lSliceLevel, 0, 255))
            return kQorIpBadRecord;
        const auto in = CheckImage(source, kGrey | kColour);
        const auto out = CheckImage(destination, kOneBit);
        // The widths must be equal, but the destination may be taller; its further lines are left
        // untouched.
        if (!in || !out || out->width != in->width || out->height < in->height)
            return kQorIpBadRecord;
        const std::vector<std::uint8_t> grey = GreyOfImage(*in);
        // Laid out with the destination's line length so that it can be copied in one piece.
        // Starting from zeros keeps the padding at the line ends 0.
        std::vector<std::uint8_t> bits(out->lineBytes * in->height, 0);
        if (in->height > 0) {
            const tovex::imaging::GreyPlane plane{grey.data(), static_cast<std::size_t>(in->width),
                                                  in->width, in->height};
            const tovex::imaging::GreyTarget target{bits.data(), out->lineBytes};
            // BinariseText settles the polarity itself, so this branch returns before the
            // complement below, which would turn the page over again.
            if (params->lMode == kQorIpBinalizeText) {
                const DWORD reason = BinariseText(plane, params->lSliceLevel, *out, bits);
                if (reason != kQorIpSuccess)
                    return reason;
                WriteLines(*out, bits, in->height);
                return kQorIpSuccess;
            }
            const DWORD reason =
                Reason(params->lMode == kQorIpBinalizeDiffusion
                           ? tovex::imaging::BinariseByDiffusion(plane, target)
                           : tovex::imaging::BinariseAtLevel(plane, params->lSliceLevel, target));
            if (reason != kQorIpSuccess)
                return reason;
            // Both methods above write 1 for light, so the complement is needed for either.
            MakeDarkOne(bits, out->lineBytes, in->width, in->height, true);
        }
        WriteLines(*out, bits, in->height);
        return kQorIpSuccess;
    });
}

// Checks the record only and keeps nothing, so BinalizeRectEx does not depend on this call.
TOVEX_EXPORT LONG WINAPI CreateBinalizeHandle(QorIpBinalizeParams* params) {
    return Run([&]() -> DWORD {
        return HasSize(params, sizeof(QorIpBinalizeParams)) ? kQorIpSuccess : kQorIpBadRecord;
    });
}

TOVEX_EXPORT LONG WINAPI ReleaseBinalizeHandle(QorIpBinalizeParams* params) {
    return Run([&]() -> DWORD {
        return HasSize(params, sizeof(QorIpBinalizeParams)) ? kQorIpSuccess : kQorIpBadRecord;
    });
}

// ---- Edge emphasis ----

TOVEX_EXPORT LONG WINAPI EdgeFuncStartEx(ImageInfoRecord* destination, ImageInfoRecord* source,
                                         void* params) {
    return Run([&] { return EdgeBand(EdgeStep::Start, destination, source, params); });
}

TOVEX_EXPORT LONG WINAPI EdgeFuncContEx(ImageInfoRecord* destination, ImageInfoRecord* source,
                                        void* params) {
    return Run([&] { return EdgeBand(EdgeStep::Continue, destination, source, params); });
}

// Puts out the held line as well as the new ones and clears the carry, after which a further
// EdgeFuncContEx is refused until a new start.
TOVEX_EXPORT LONG WINAPI EdgeFuncFinishEx(ImageInfoRecord* destination, ImageInfoRecord* source,
                                          void* params) {
    return Run([&] { return EdgeBand(EdgeStep::Finish, destination, source, params); });
}

// Treats the source as a complete page: it uses no carried lines and replaces any that the record
// had with an empty carry.
TOVEX_EXPORT LONG WINAPI EdgeFuncEx(ImageInfoRecord* destination, ImageInfoRecord* source,
                                    void* params) {
    return Run([&] { return EdgeBand(EdgeStep::Whole, destination, source, params); });
}

TOVEX_EXPORT LONG WINAPI CreateEdgeFuncHandle(void* params) {
    return Run([&]() -> DWORD {
        if (!IsEdgeRecord(params))
            return kQorIpBadRecord;
        EdgeRecords& records = Edges();
        std::lock_guard guard(records.lock);
        // Overwrites what the record carried, so calling this in the middle of a page drops the
        // held line, and the next call must be a start or a whole one.
        records.carries[params] = EdgeCarry{};
        MarkStarted(params, false);
        return kQorIpSuccess;
    });
}

TOVEX_EXPORT LONG WINAPI ReleaseEdgeFuncHandle(void* params) {
    return Run([&]() -> DWORD {
        if (!IsEdgeRecord(params))
            return kQorIpBadRecord;
        EdgeRecords& records = Edges();
        std::lock_guard guard(records.lock);
        // A record without an entry is no failure. Entries are removed nowhere else, so each
        // record used needs this call, or its carry stays in the map.
        records.carries.erase(params);
        MarkStarted(params, false);
        return kQorIpSuccess;
    });
}

// ---- Colour drop-out and emphasis ----

TOVEX_EXPORT HQORIP WINAPI CreateFullColorDropHandle(const LONG* range) {
    // Stays null unless the whole body succeeds; that is how the caller sees a failure, as the
    // result of Run is not passed on.
    HQORIP handle = nullptr;
    Run([&]() -> DWORD {
        if (range == nullptr || !Within(*range, 0, 255))
            return kQorIpBadRecord;
        // Owned here until the address is in the set: if the insertion throws, the handle is freed
        // and not given out.
        auto drop = std::make_unique<DropHandle>();
        drop->range = *range;
        DropHandles& handles = Drops();
        std::lock_guard guard(handles.lock);
        handles.live.insert(drop.get());
        handle = drop.release();
        return kQorIpSuccess;
    });
    return handle;
}

TOVEX_EXPORT LONG WINAPI SetFullColorDropInfo(QorIpFullColorDropParams* params) {
    return Run([&]() -> DWORD {
        if (!IsDropRecord(params))
            return kQorIpBadRecord;
        // The cast relies on IsDropRecord having found the pointer among the live handles.
        static_cast<DropHandle*>(params->hDrop)->range = params->lRange;
        return kQorIpSuccess;
    });
}

TOVEX_EXPORT LONG WINAPI FullColorDropFilterImage(ImageInfoRecord* destination,
                                                  ImageInfoRecord* source,
                                                  QorIpFullColorDropParams* params) {
    return Run([&]() -> DWORD {
        if (!IsDropRecord(params))
            return kQorIpBadRecord;
        const auto in = CheckImage(source, kColour);
        const auto out = CheckImage(destination, kGrey);
        if (!in || !out || out->width != in->width || out->height < in->height)
            return kQorIpBadRecord;
        const DWORD colour = *params->lpColor;
        tovex::imaging::ColourDrop drop;
        // The colour 0x00203040 gives red 0x40, green 0x30 and blue 0x20; the top byte is ignored.
        drop.red = static_cast<std::uint8_t>(colour & 0xFF);
        drop.green = static_cast<std::uint8_t>((colour >> 8) & 0xFF);
        drop.blue = static_cast<std::uint8_t>((colour >> 16) & 0xFF);
        drop.range = params->lRange;
        drop.dropOut = params->lMode == kQorIpColorDropOut;
        // Through a copy: the destination may share the source's buffer.
        std::vector<std::uint8_t> grey(out->lineBytes * in->height, 0);
        // The three pointers and the common step describe where each colour lies in the line, so
        // the filter need not know the order of the samples.
        for (int y = 0; y < in->height; ++y)
            tovex::imaging::DropColourLine(drop, in->Sample(y, 0), in->Sample(y, 1),
                                           in->Sample(y, 2), in->SampleStep(), in->width,
                                           grey.data() + out->lineBytes * y);
        WriteLines(*out, grey, in->height);
        return kQorIpSuccess;
    });
}

TOVEX_EXPORT LONG WINAPI ReleaseFullColorDropHandle(QorIpFullColorDropParams* params) {
    return Run([&]() -> DWORD {
        // Only the size is checked, so a handle can be released even when the record's colour,
        // mode or range would not pass for filtering.
        if (!HasSize(params, sizeof(QorIpFullColorDropParams)))
            return kQorIpBadRecord;
        DropHandles& handles = Drops();
        std::lock_guard guard(handles.lock);
        const auto* drop = static_cast<const DropHandle*>(params->hDrop);
        // The erase both tests and removes the handle under one lock, so a null, foreign or
        // already released handle is refused and the delete below runs once per handle.
        if (handles.live.erase(drop) == 0)
            return kQorIpBadRecord;
        delete drop;
        // Keeps this record from naming the freed handle; a copy of the pointer elsewhere is
        // refused by the set.
        params->hDrop = nullptr;
        return kQorIpSuccess;
    });
}

// ---- Width detection ----

TOVEX_EXPORT LPLONG WINAPI DetectWidth(ImageInfoRecord* image, QorIpDetectWidthParams* params) {
    LPLONG answer = nullptr;
    Run([&]() -> DWORD {
        const auto in = CheckImage(image, kOneBit | kGrey | kColour);
        if (!in || !HasSize(params, sizeof(QorIpDetectWidthParams)))
            return kQorIpBadRecord;
        // An image without lines skips the search and reports this rectangle's initial values as a
        // success.
        tovex::imaging::ContentRect content;
        if (in->height > 0) {
            const std::vector<std::uint8_t> grey = GreyOfImage(*in);
            const DWORD reason = Reason(tovex::imaging::FindLightContent(
                {grey.data(), static_cast<std::size_t>(in->width), in->width, in->height},
                content));
            if (reason != kQorIpSuccess)
                return reason;
        }
        // Written only after the search has succeeded, so a failed call leaves the caller's words
        // as they were.
        params->lX = content.x;
        params->lY = content.y;
        params->lWidth = content.width;
        params->lHeight = content.height;
        // The answer points into the caller's own record, so it lasts as long as that record and
        // must not be freed. Read as an array, it gives x, y, width and height.
        answer = &params->lX;
        return kQorIpSuccess;
    });
    return answer;
}

// ---- Gamma ----

TOVEX_EXPORT LONG WINAPI GetGammaData(LPBYTE table, LONG length, LONG brightness, LONG contrast,
                                      LONG gamma, LONG highest) {
    return Run([&]() -> DWORD {
        // The low 16 bits hold the gamma in hundredths and bit 16 the inversion: 0x100DC is 220
        // hundredths, inverted. A value with any other bit set, such as 0x20064, is refused.
        const LONG hundredths = gamma & 0xFFFF;
        if (table == nullptr || !Within(length, 2, 65536) || !Within(brightness, -255, 255) ||
            !Within(contrast, -127, 127) || (gamma & ~(kQorIpGammaInvert | 0xFFFF)) != 0 ||
            hundredths > 1000 || !Within(highest, 0, 255))
            return kQorIpBadRecord;
        tovex::imaging::GammaCurve curve;
        curve.brightness = brightness;
        curve.contrast = contrast;
        // 0 stands for the default in both gamma and highest: 100 hundredths is a power of 1, and
        // 255 is the full output range.
        curve.gammaHundredths = hundredths == 0 ? 100 : hundredths;
        curve.invert = (gamma & kQorIpGammaInvert) != 0;
        curve.highest = highest == 0 ? 255 : highest;
        tovex::imaging::FillGammaTable(curve, table, length);
        return kQorIpSuccess;
    });
}

TOVEX_EXPORT LONG WINAPI GammaFuncEx(ImageInfoRecord* destination, ImageInfoRecord* source,
                                     QorIpGammaParams* params) {
    return Run([&]() -> DWORD {
        const auto in = CheckImage(source, kGrey | kColour);
        const auto out = CheckImage(destination, kGrey | kColour);
        // The order matters: the layouts must be known to exist before in->samples is read to
        // decide how many tables are required.
        if (!in || !out || !out->SameFormat(*in) || out->height < in->height ||
            !IsGammaRecord(params, in->samples == 3))
            return kQorIpBadRecord;
        // Indexed by sample number, so sample 0, red or grey, goes through the first table.
        const LPBYTE tables[3] = {params->lpRed, params->lpGreen, params->lpBlue};
        // A source that overlaps the destination elsewhere than in place is read from a copy.
        const std::size_t bytes = in->lineBytes * static_cast<std::size_t>(in->height);
        ImageLayout from = *in;
        std::vector<std::uint8_t> copy;
        if (out->data != in->data && out->data < in->data + bytes && in->data < out->data + bytes) {
            copy.assign(in->data, in->data + bytes);
            from.data = copy.data();
        }
        const std::size_t step = in->SampleStep();
        for (int y = 0; y < in->height; ++y) {
            for (int k = 0; k < in->samples; ++k) {
                const std::uint8_t* samples = from.Sample(y, k);
                std::uint8_t* mapped = out->Sample(y, k);
                // Only the samples of the image's width are written; padding at the end of a
                // destination line keeps its content.
                for (int x = 0; x < in->width; ++x)
                    mapped[x * step] = tables[k][samples[x * step]];
            }
        }
        return kQorIpSuccess;
    });
}

}  // extern "C"
