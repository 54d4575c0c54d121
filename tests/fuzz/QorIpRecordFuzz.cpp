// Fuzz target: the entries of the image-processing library with records, dimensions and
// buffers from the input. Every buffer is exactly as large as its record states, so a byte
// written outside it is caught by the address sanitizer. A record the input spoils on purpose
// (size word, width 0, a stated buffer one byte short) must fail with 87; any failure must
// leave the destination as it was and give 8 or 87.
//
// The band filters run a start, a continuation and a finish over three bands, as the edge
// entries do.
//
// Input: entry, format and fault, width, height, extra bytes per line, destination height, four
// parameter values, then the source's samples (repeated as needed).
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "QorIpExports.h"

extern "C" {
// Check and the detection cases read the reason here straight after an entry returns, so no other
// library call may come between the entry and this one.
DWORD WINAPI IpGetLastError();
LONG WINAPI BinalizeRectEx(ImageInfoRecord*, ImageInfoRecord*, QorIpBinalizeParams*);
LONG WINAPI CreateBinalizeHandle(QorIpBinalizeParams*);
LONG WINAPI ReleaseBinalizeHandle(QorIpBinalizeParams*);
// Start, continue and finish take the same parameter record, which then goes to the release call,
// so one record must live across all the bands.
LONG WINAPI EdgeFuncStartEx(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI EdgeFuncContEx(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI EdgeFuncFinishEx(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI EdgeFuncEx(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI CreateEdgeFuncHandle(void*);
LONG WINAPI ReleaseEdgeFuncHandle(void*);
LONG WINAPI FullColorDropFilterImage(ImageInfoRecord*, ImageInfoRecord*, QorIpFullColorDropParams*);
LONG WINAPI SetFullColorDropInfo(QorIpFullColorDropParams*);
HQORIP WINAPI CreateFullColorDropHandle(const LONG*);
LONG WINAPI ReleaseFullColorDropHandle(QorIpFullColorDropParams*);
// The answer is a pointer into the caller's own record: the address of its lX on success, null on
// failure. Nothing is there to be freed.
LPLONG WINAPI DetectWidth(ImageInfoRecord*, QorIpDetectWidthParams*);
LONG WINAPI GetGammaData(LPBYTE, LONG, LONG, LONG, LONG, LONG);
LONG WINAPI GammaFuncEx(ImageInfoRecord*, ImageInfoRecord*, QorIpGammaParams*);
LONG WINAPI MedianFuncStart(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI MedianFuncCont(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI MedianFuncFinish(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI MedianFunc(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI ReleaseMedianFuncHandle(void*);
LONG WINAPI AvgFilter(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI BinFilterStart(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI BinFilterCont(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI BinFilterEnd(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI ReleaseBinFilterHandle(void*);
LONG WINAPI GammaFunc16Ex(ImageInfoRecord*, ImageInfoRecord*, QorIpGammaParams*);
LONG WINAPI ClipView(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI ToGrayRect(ImageInfoRecord*, ImageInfoRecord*, void*);
LONG WINAPI NegaPosiJudge(QorIpHistogramParams*);
LONG WINAPI Hist2Brightness(QorIpHistogramParams*);
LONG WINAPI IsBlankPageEx2(ImageInfoRecord*, LONG*);
LPLONG WINAPI DetectWaku(ImageInfoRecord*, QorIpDetectWidthParams*);
LONG WINAPI DetectOutline(ImageInfoRecord*, LONG*);
LONG WINAPI ImageMask(ImageInfoRecord*, LONG*);
LONG WINAPI ReleaseOutline(LONG*);
}

namespace {

// The order matters: the low two bits of the second input byte are cast straight to this type, so
// it must keep exactly four values from 0 to 3.
enum Kind { kGreyKind, kPixelColour, kLineColour, kOneBitKind };
// Also cast from two input bits. kNoFault must stay 0, since the tests against it decide whether
// anything is spoiled.
enum Fault { kNoFault, kSizeWord, kZeroWidth, kShortBuffer };

// An image whose buffer holds exactly the bytes its record states.
struct Image {
    // `wideBits` 12 or 16 makes a grey or colour image of two-byte samples.
    Image(Kind kind, int width, int height, int extra, const std::uint8_t* samples,
          std::size_t count, int wideBits = 0) {
        // Twelve-bit samples are stored in two bytes like 16-bit ones, so both use 16 bits here
        // and only lBps tells them apart.
        const int bits = wideBits != 0 ? 16 : kind == kOneBitKind ? 1 : 8;
        const int samplesPerPixel = kind == kPixelColour || kind == kLineColour ? 3 : 1;
        // Pixel order packs three samples side by side in a line. Line order keeps each colour in
        // a line of its own, so its lSync covers one sample per pixel.
        const int packed = kind == kPixelColour ? 3 : 1;
        record.lSize = sizeof(ImageInfoRecord);
        record.lWidth = width;
        record.lHeight = height;
        // Bits are rounded up to whole bytes before the extra bytes are added. A one-bit line of
        // width 10 with extra 1 takes (10 + 7) / 8 + 1 = 3 bytes; the same width in pixel colour
        // with no extra takes 30.
        record.lSync = (width * bits * packed + 7) / 8 + extra;
        record.lBps = wideBits != 0 ? wideBits : bits;
        record.lSpp = samplesPerPixel;
        record.lOrder = kind == kLineColour ? LINE_ORDER : PIXEL_ORDER;
        // Line colour needs three lines of lSync bytes for each image line. A height of 0 gives an
        // empty buffer, which is a case the entries have to cope with.
        bytes.resize(static_cast<std::size_t>(record.lSync) * (kind == kLineColour ? 3 : 1) *
                     height);
        // Samples repeat when the input is shorter than the image. Without samples, as for
        // destinations, the bytes count up from 0 and wrap at 256, so a stray write is likely to
        // show up in the before and after comparison.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = count > 0 ? samples[i % count] : static_cast<std::uint8_t>(i);
        Refresh();
    }
    // The record points into the vector, so anything that resizes bytes must call this again.
    // Moving an Image keeps the vector's storage and so the pointer, but a copied Image would
    // still point at the first one's buffer.
    void Refresh() {
        record.lpBuffer = bytes.empty() ? nullptr : bytes.data();
        record.lBufferSize = static_cast<LONG>(bytes.size());
    }
    // True when the record is now wrong (an empty image has no buffer to shorten).
    bool Spoil(Fault fault) {
        // Only the record changes; the bytes keep their true size. A short buffer is therefore one
        // stated too small by one byte, while the memory behind it is still there.
        if (fault == kSizeWord)
            record.lSize += 4;
        else if (fault == kZeroWidth)
            record.lWidth = 0;
        else if (fault == kShortBuffer && !bytes.empty())
            --record.lBufferSize;
        else
            return false;
        return true;
    }
    // Spoil edits this in place, so code that needs the true dimensions uses the local width and
    // height instead.
    ImageInfoRecord record{};
    std::vector<std::uint8_t> bytes;
};

// Judges one call. `before` must be a copy taken ahead of the call, and `spoiled` must be true
// only if a record handed to that very call is wrong. When it is false, success and an orderly
// failure are both accepted, so callers need not predict the outcome for odd but well-formed
// input.
void Check(bool failed, bool spoiled, const std::vector<std::uint8_t>& before,
           const std::vector<std::uint8_t>& after) {
    // Fetched once, so that all three tests judge the same reason.
    const DWORD reason = IpGetLastError();
    // A spoiled record has to be refused as a bad record; running out of memory does not count as
    // an answer here.
    if (spoiled && (!failed || reason != kQorIpBadRecord))
        std::abort();
    if (failed && ((reason != kQorIpBadRecord && reason != kQorIpNoMemory) || before != after))
        std::abort();
    // Success must also clear the reason, or a failure left over from an earlier call would be
    // taken for one of this call.
    if (!failed && reason != kQorIpSuccess)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Ten control bytes are needed. The samples after them may be missing altogether, which the
    // Image constructor handles.
    if (size < 10)
        return 0;
    // Selectors 6 and 7 have no case of their own and run the gamma mapping under default.
    const int entry = data[0] % 18;
    // The second byte is split into bits. For example 0x16 gives kind 2 (kLineColour), fault 1
    // (kSizeWord) and, through bit 0x10, the destination as the record to spoil.
    const Kind kind = static_cast<Kind>(data[1] & 3);
    const Fault fault = static_cast<Fault>((data[1] >> 2) & 3);
    const bool spoilDestination = (data[1] & 0x10) != 0;
    const bool spoilParams = (data[1] & 0x20) != 0;
    // Width runs from 1 to 64, so a zero width comes only from the fault. Height runs from 0 to 31
    // and does include the empty image.
    const int width = 1 + data[2] % 64;
    const int height = data[3] % 32;
    const int extra = data[4] % 4;
    // One line fewer to two lines more than the source. Height 0 can give -1, which
    // makeDestination raises to 0.
    const int destinationHeight = height + static_cast<int>(data[5] % 4) - 1;
    // The first three values lie in 0 to 255, the last in -128 to 127, so the cases that use it
    // also see negative parameters.
    const LONG values[4] = {data[6], data[7], data[8], static_cast<LONG>(data[9]) - 128};
    const std::uint8_t* samples = data + 10;
    const std::size_t count = size - 10;

    // The fault spoils the parameter record, else the destination, else the source.
    Image source(kind, width, height, extra, samples, count);
    // A parameter record has only its size word to spoil, so whichever fault was chosen turns into
    // a size that is 4 too large.
    const bool paramsSpoiled = fault != kNoFault && spoilParams;
    // Spoil stands last because it changes the record: the conditions before it must first settle
    // that the source is the target.
    const bool sourceSpoiled =
        fault != kNoFault && !spoilParams && !spoilDestination && source.Spoil(fault);
    const LONG paramsDelta = paramsSpoiled ? 4 : 0;
    bool destinationSpoiled = false;
    // Each call overwrites destinationSpoiled, so the flag describes the newest destination only.
    // Check has to run for one destination before the next is made.
    const auto makeDestination = [&](Kind destinationKind, int lines) {
        Image destination(destinationKind, width, lines < 0 ? 0 : lines, extra, nullptr, 0);
        destinationSpoiled =
            fault != kNoFault && !spoilParams && spoilDestination && destination.Spoil(fault);
        return destination;
    };
    // A lambda rather than a plain flag, because destinationSpoiled is not known until the case
    // has made its destination.
    const auto spoiled = [&] { return paramsSpoiled || sourceSpoiled || destinationSpoiled; };

    switch (entry) {
        case 0: {  // binarisation
            Image destination = makeDestination(kOneBitKind, destinationHeight);
            QorIpBinalizeParams params{static_cast<LONG>(sizeof params) + paramsDelta,
                                       values[0] % 2,
                                       values[1],
                                       values[2],
                                       0,
                                       0};
            const auto before = destination.bytes;
            const bool failed = BinalizeRectEx(&destination.record, &source.record, &params) != 0;
            Check(failed, spoiled(), before, destination.bytes);
            // The handle functions get the same record, wrong size word included. Their results
            // are not judged; the calls only have to return without a fault.
            CreateBinalizeHandle(&params);
            ReleaseBinalizeHandle(&params);
            break;
        }
        case 1:
        case 2: {  // edge emphasis: whole, or start, continue and finish over three bands
            // One parameter record serves all three bands and the release.
            QorIpEdgeParamsEx params{
                static_cast<LONG>(sizeof params) + paramsDelta, values[0] % 12, 0, {}};
            Image destination = makeDestination(kind, destinationHeight);
            auto before = destination.bytes;
            if (entry == 1) {
                const bool failed = EdgeFuncEx(&destination.record, &source.record, &params) != 0;
                Check(failed, spoiled(), before, destination.bytes);
            } else {
                bool failed = EdgeFuncStartEx(&destination.record, &source.record, &params) != 0;
                Check(failed, spoiled(), before, destination.bytes);
                // The middle and last bands are built fresh and never spoiled. Their heights of 0
                // to 4 lines include bands with nothing in them.
                Image middle(kind, width, values[1] % 5, extra, samples, count);
                // The copied record shares the band's buffer, so source and destination are the
                // same memory and `before` has to be taken from the band itself.
                ImageInfoRecord inPlace = middle.record;
                before = middle.bytes;
                // This runs even if the start was refused. Check then allows success or an orderly
                // failure, unless the parameter record itself is wrong.
                failed = EdgeFuncContEx(&inPlace, &middle.record, &params) != 0;
                Check(failed, paramsSpoiled, before, middle.bytes);
                Image last(kind, width, values[2] % 5, extra, samples, count);
                // At least one line high, so it always has a buffer that the short-buffer fault
                // can shorten.
                Image finished = makeDestination(kind, last.record.lHeight + 1);
                before = finished.bytes;
                failed = EdgeFuncFinishEx(&finished.record, &last.record, &params) != 0;
                Check(failed, paramsSpoiled || destinationSpoiled, before, finished.bytes);
            }
            // The true size is put back so that the release receives a well-formed record even
            // when the size word was spoiled for the calls above.
            params.lSize = sizeof params;
            ReleaseEdgeFuncHandle(&params);
            break;
        }
        case 3: {  // colour drop-out and emphasis
            const LONG range = values[1];
            // Spreads one input byte over three different colour bytes: a value of 0x10 gives
            // 0x102030.
            const DWORD colour = static_cast<DWORD>(values[2]) * 0x010203u;
            QorIpFullColorDropParams params{static_cast<LONG>(sizeof params) + paramsDelta,
                                            CreateFullColorDropHandle(&range),
                                            &colour,
                                            0,
                                            values[0] % 2,
                                            1,
                                            range};
            // The handle is created from the range alone, before the parameter record is in use,
            // so a spoiled size word is no excuse for a null one.
            if (params.hDrop == nullptr)
                std::abort();
            SetFullColorDropInfo(&params);
            Image destination = makeDestination(kGreyKind, destinationHeight);
            const auto before = destination.bytes;
            const bool failed =
                FullColorDropFilterImage(&destination.record, &source.record, &params) != 0;
            Check(failed, spoiled(), before, destination.bytes);
            // Restored before the release, whose success is required here, unlike in the edge
            // case.
            params.lSize = sizeof params;
            if (ReleaseFullColorDropHandle(&params) != 0)
                std::abort();
            break;
        }
        case 4: {  // width detection
            // The numbers 1 to 4 mark the answer fields, so that a failed call that wrote to them
            // is noticed below.
            QorIpDetectWidthParams params{
                static_cast<LONG>(sizeof params) + paramsDelta, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0};
            const LPLONG answer = DetectWidth(&source.record, &params);
            const bool failed = answer == nullptr;
            if (!failed && answer != &params.lX)
                std::abort();
            // Check is not used, since there is no destination to compare; its rule for spoiled
            // records is repeated here.
            if ((paramsSpoiled || sourceSpoiled) &&
                (!failed || IpGetLastError() != kQorIpBadRecord))
                std::abort();
            if (failed &&
                (params.lX != 1 || params.lY != 2 || params.lWidth != 3 || params.lHeight != 4))
                std::abort();
            // The rectangle must lie inside the image. With width 10, an lX of 4 allows an lWidth
            // of at most 6.
            if (!failed && (params.lX < 0 || params.lY < 0 || params.lX + params.lWidth > width ||
                            params.lY + params.lHeight > height))
                std::abort();
            break;
        }
        case 5: {  // gamma tables
            // Table sizes run from 0 to 65535 in steps of 257, so they are mostly not a natural
            // table length: a value of 2 gives 514 bytes. Size 0 goes in with a null pointer.
            std::vector<BYTE> table(static_cast<std::size_t>(values[1]) * 257 % 70000);
            const auto before = table;
            const bool failed = GetGammaData(table.empty() ? nullptr : table.data(),
                                             static_cast<LONG>(table.size()), values[3] * 2,
                                             values[3], values[2] * 4, values[0]) != 0;
            // No record is involved, so nothing counts as spoiled; a refusal must still leave the
            // table as it was.
            Check(failed, false, before, table);
            break;
        }
        case 8:
        case 9: {  // median whole, or in three bands; one-bit filter in three bands
            const bool bits = entry == 9;
            // The one-bit filter always gets one-bit bands, while the median gets grey ones in
            // place of one-bit. The shared source may have the wrong kind, so this case builds and
            // spoils its own band.
            const Kind bandKind = bits ? kOneBitKind : kind == kOneBitKind ? kGreyKind : kind;
            Image band(bandKind, width, height, extra, samples, count);
            bool bandSpoiled =
                fault != kNoFault && !spoilParams && !spoilDestination && band.Spoil(fault);
            // Both filters take their parameters as void*, so one zeroed array of LONGs stands in
            // for either record, with the size word first.
            LONG params[11] = {};
            params[0] =
                static_cast<LONG>(bits ? sizeof(QorIpBinFilterParams) : sizeof(QorIpMedianParams)) +
                paramsDelta;
            // Two input bits each switch on a pair of flags: a value of 1 gives 0x3, 2 gives 0x300
            // and 3 gives 0x303.
            params[1] = bits ? (values[0] & 1 ? 0x3 : 0) | (values[0] & 2 ? 0x300 : 0) : 0;
            // From here both filters share one sequence of calls.
            const auto start = bits ? BinFilterStart : MedianFuncStart;
            const auto cont = bits ? BinFilterCont : MedianFuncCont;
            const auto finish = bits ? BinFilterEnd : MedianFuncFinish;
            Image destination = makeDestination(bandKind, destinationHeight);
            auto before = destination.bytes;
            // Only the median has a whole-image entry here, so the one-bit filter always takes the
            // band path.
            if (!bits && (values[3] & 1) != 0) {
                const bool failed = MedianFunc(&destination.record, &band.record, params) != 0;
                Check(failed, paramsSpoiled || bandSpoiled || destinationSpoiled, before,
                      destination.bytes);
            } else {
                bool failed = start(&destination.record, &band.record, params) != 0;
                Check(failed, paramsSpoiled || bandSpoiled || destinationSpoiled, before,
                      destination.bytes);
                Image middle(bandKind, width, values[1] % 5, extra, samples, count);
                ImageInfoRecord inPlace = middle.record;
                before = middle.bytes;
                failed = cont(&inPlace, &middle.record, params) != 0;
                Check(failed, paramsSpoiled, before, middle.bytes);
                Image last(bandKind, width, values[2] % 5, extra, samples, count);
                Image finished = makeDestination(bandKind, last.record.lHeight + 1);
                before = finished.bytes;
                failed = finish(&finished.record, &last.record, params) != 0;
                Check(failed, paramsSpoiled || destinationSpoiled, before, finished.bytes);
            }
            // Takes the spoiling off again, so that the release sees the true size whichever path
            // ran.
            params[0] -= paramsDelta;
            (bits ? ReleaseBinFilterHandle : ReleaseMedianFuncHandle)(params);
            break;
        }
        case 10: {  // average, whole
            Image destination =
                makeDestination(kind == kOneBitKind ? kGreyKind : kind, destinationHeight);
            QorIpAvgFilterParams params{
                static_cast<LONG>(sizeof params) + paramsDelta, values[0], {}};
            const auto before = destination.bytes;
            const bool failed = AvgFilter(&destination.record, &source.record, &params) != 0;
            // For a one-bit source a spoiled record is not required to fail with the bad-record
            // reason. The other rules of Check still hold.
            Check(failed, spoiled() && kind != kOneBitKind, before, destination.bytes);
            break;
        }
        case 11: {  // gamma of 12- and 16-bit samples
            const Kind wideKind = kind == kOneBitKind ? kGreyKind : kind;
            Image wide(wideKind, width, height, extra, samples, count, values[0] % 2 ? 12 : 16);
            const bool wideSpoiled =
                fault != kNoFault && !spoilParams && !spoilDestination && wide.Spoil(fault);
            // One entry for each sample value, 2^12 or 2^16. The samples are raw input bytes, so a
            // stored 12-bit sample can exceed 4095, and using it unmasked as an index would leave
            // the table.
            std::vector<BYTE> table(wide.record.lBps == 12 ? 4096 : 65536);
            for (std::size_t i = 0; i < table.size(); ++i)
                table[i] = static_cast<BYTE>(i * 7);
            QorIpGammaParams params{static_cast<LONG>(sizeof params) + paramsDelta, table.data(),
                                    table.data(), table.data()};
            // Made without wideBits: the destination holds 8-bit samples, as the tables do.
            Image destination = makeDestination(wideKind, destinationHeight);
            const auto before = destination.bytes;
            const bool failed = GammaFunc16Ex(&destination.record, &wide.record, &params) != 0;
            Check(failed, paramsSpoiled || wideSpoiled || destinationSpoiled, before,
                  destination.bytes);
            break;
        }
        case 12: {  // clipping: a rectangle from the input, to an origin from the input
            Image destination = makeDestination(kind, destinationHeight);
            // The remainders reach past the image on purpose: up to 69 against a width of at most
            // 64, and up to 39 against a height of at most 31. The fourth value may be negative,
            // so -1 gives -1 % 8 = -1 in one field and 1 + -1 % 32 = 0 in another.
            QorIpClipParams params{static_cast<LONG>(sizeof params) + paramsDelta,
                                   values[3] % 8,
                                   values[2] % 8,
                                   values[0] % 70,
                                   values[1] % 40,
                                   1 + values[2] % 64,
                                   1 + values[3] % 32};
            const auto before = destination.bytes;
            const bool failed = ClipView(&destination.record, &source.record, &params) != 0;
            Check(failed, spoiled(), before, destination.bytes);
            break;
        }
        case 13: {  // grey conversion
            Image destination = makeDestination(kGreyKind, destinationHeight);
            QorIpToGrayParams params{static_cast<LONG>(sizeof params) + paramsDelta, 0};
            const auto before = destination.bytes;
            const bool failed = ToGrayRect(&destination.record, &source.record, &params) != 0;
            Check(failed, spoiled(), before, destination.bytes);
            break;
        }
        case 14: {  // histogram judgements: counters from the input
            // Between 2 and 4082 counters, so the count is seldom that of a full histogram.
            std::vector<DWORD> counters(static_cast<std::size_t>(2 + values[0] * 16));
            for (std::size_t i = 0; i < counters.size(); ++i)
                counters[i] = count > 0 ? samples[i % count] * 1000u : 0;
            QorIpHistogramParams params{static_cast<LONG>(sizeof params) + paramsDelta,
                                        counters.data(),
                                        static_cast<LONG>(counters.size()),
                                        0,
                                        0,
                                        1 + values[1] % 3,
                                        values[3] * 3};
            const LONG judged = NegaPosiJudge(&params);
            // With a spoiled record the answer must be -1. Otherwise the first comparison sets
            // judged against itself and only the range from -1 to 1 is tested.
            if (judged != (paramsSpoiled ? -1 : judged) || judged < -1 || judged > 1)
                std::abort();
            const LONG brightness = Hist2Brightness(&params);
            // Either the failure value or a brightness from 1 to 255; 0 is not a valid answer.
            if (brightness != -1 && (brightness < 1 || brightness > 255))
                std::abort();
            break;
        }
        case 15: {  // blank page
            LONG params[kQorIpBlankPageWords] = {};
            params[0] = static_cast<LONG>(sizeof params) + paramsDelta;
            // No dot count can be negative, so -5 still standing after a success shows that no
            // count was written, and any other value after a failure shows that one was.
            params[kQorIpBlankDots] = -5;
            params[kQorIpBlankLevel] = values[0];
            // Two margins share one word, low half first: 10 and 3 give 0x0003000A.
            params[kQorIpBlankMargin] = values[1] | values[2] << 16;
            params[kQorIpBlankInkDark] = values[3] & 1;
            const bool failed = IsBlankPageEx2(&source.record, params) != 0;
            if ((paramsSpoiled || sourceSpoiled) &&
                (!failed || IpGetLastError() != kQorIpBadRecord))
                std::abort();
            // The count can be no more than the pixels of the image, whatever its kind: at most 40
            // for 10 by 4.
            if (failed ? params[kQorIpBlankDots] != -5
                       : params[kQorIpBlankDots] < 0 ||
                             params[kQorIpBlankDots] > static_cast<LONG>(width) * height)
                std::abort();
            break;
        }
        case 16: {  // the sheet
            QorIpDetectWidthParams params{
                static_cast<LONG>(sizeof params) + paramsDelta, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0};
            const LPLONG answer = DetectWaku(&source.record, &params);
            // Only the null answer is required of a spoiled record here; neither the reason nor
            // the fields left behind are tested.
            if ((paramsSpoiled || sourceSpoiled) && answer != nullptr)
                std::abort();
            if (answer != nullptr &&
                (answer != &params.lX || params.lX < 0 || params.lY < 0 ||
                 params.lX + params.lWidth > width || params.lY + params.lHeight > height))
                std::abort();
            break;
        }
        case 17: {  // the outline, then the mask of the same or another image
            LONG params[kQorIpOutlineWords] = {static_cast<LONG>(sizeof params) + paramsDelta};
            const LONG found = DetectOutline(&source.record, params);
            if ((paramsSpoiled || sourceSpoiled) && found != -1)
                std::abort();
            // One line higher than the source when values[1] is even, so an outline found in the
            // source does not fit it.
            Image other(kind, width, values[1] % 2 ? height : height + 1, extra, samples, count);
            Image& masked = values[1] % 2 ? source : other;
            // A spoiled source is kept from the mask, but a spoiled parameter record is not:
            // DetectOutline then gave -1, so a mask that succeeds aborts below.
            if (!sourceSpoiled) {
                const auto before = masked.bytes;
                const bool failed = ImageMask(&masked.record, params) != 0;
                if (failed && before != masked.bytes)
                    std::abort();
                // The mask may succeed only with an outline that was found, and only on the image
                // it was found in.
                if (!failed && (found != 0 || &masked != &source))
                    std::abort();
            }
            params[0] -= paramsDelta;
            // The release must succeed even when no outline was found, provided the size word is
            // right.
            if (ReleaseOutline(params) != 0)
                std::abort();
            break;
        }
        default: {  // gamma mapping, in place or into another image
            BYTE tables[3][256];
            for (int i = 0; i < 256; ++i) {
                // Three different tables, so that mixing up the channels changes the result: 200
                // maps to 55, 100 and 200 ^ values[0].
                tables[0][i] = static_cast<BYTE>(255 - i);
                tables[1][i] = static_cast<BYTE>(i / 2);
                tables[2][i] = static_cast<BYTE>(i ^ values[0]);
            }
            QorIpGammaParams params{static_cast<LONG>(sizeof params) + paramsDelta, tables[0],
                                    tables[1], tables[2]};
            // In place there is no separate destination to spoil, so input that asks for one takes
            // the other branch.
            if (entry == 6 && !spoilDestination) {
                // Copied after the source was spoiled, so both records carry the same fault and
                // share one buffer.
                ImageInfoRecord copy = source.record;
                const auto before = source.bytes;
                const bool failed = GammaFuncEx(&copy, &source.record, &params) != 0;
                Check(failed, spoiled(), before, source.bytes);
            } else {
                Image destination = makeDestination(kind, destinationHeight);
                const auto before = destination.bytes;
                const bool failed = GammaFuncEx(&destination.record, &source.record, &params) != 0;
                Check(failed, spoiled(), before, destination.bytes);
            }
            break;
        }
    }
    return 0;
}
