// qorip.dll, the entries of the driver's page filters: every one refuses a bad record with 87 and
// writes nothing; the median removes salt and pepper and keeps a step edge; the median, average
// and one-bit filters give the same bytes in three bands as in one call; the one-bit filter
// removes dots, fills pinholes and thickens one-pixel lines; mode 8 binarises text on an uneven
// ground; gamma of 12- and 16-bit samples; clipping; grey conversion; the histogram judgements;
// the blank-page count; the sheet on the backing and its outline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "QorIpExports.h"
#include "support/TemporaryMachine.h"
#include "windows.h"

using namespace tovex::test;

namespace {

// An image whose buffer is exactly the bytes its record describes.
struct EntryImage {
    // A 12-bit sample is stored in 16 bits, so 16 such pixels take (16 * 16 + 7) / 8 = 32 bytes.
    // Three samples by pixel share one run of lSync bytes; by line, each colour has its own run of
    // lSync bytes and a line of the image is three runs long. A one-bit line is rounded up to
    // whole bytes: 21 pixels take 3.
    EntryImage(int width, int height, int bits = 8, int samples = 1, LONG order = PIXEL_ORDER) {
        const int packed = samples == 3 && order == PIXEL_ORDER ? 3 : 1;
        const int stored = bits == 12 ? 16 : bits;
        record.lSize = sizeof(ImageInfoRecord);
        record.lWidth = width;
        record.lHeight = height;
        record.lSync = (width * stored * packed + 7) / 8;
        record.lBps = bits;
        record.lSpp = samples;
        record.lOrder = order;
        record.lXResolution = record.lYResolution = 100;
        const int planes = samples == 3 && order == LINE_ORDER ? 3 : 1;
        bytes.assign(static_cast<std::size_t>(record.lSync) * planes * height, 0);
        record.lBufferSize = static_cast<LONG>(bytes.size());
        record.lpBuffer = bytes.data();
    }
    // A memberwise copy would leave lpBuffer pointing into the other image's bytes, so the copy is
    // pointed at its own vector.
    EntryImage(const EntryImage& other) : record(other.record), bytes(other.bytes) {
        record.lpBuffer = bytes.data();
    }
    // Assignment would need the same redirection of lpBuffer, so it is ruled out.
    EntryImage& operator=(const EntryImage&) = delete;
    // The length covers all planes of a line. It is derived from record.lHeight, so it holds only
    // while that field still states the height the buffer was made for; the filters may rewrite
    // lHeight in the record they are given.
    std::size_t LineBytes() const { return bytes.size() / record.lHeight; }
    BYTE* Line(int y) { return bytes.data() + LineBytes() * y; }
    // The leftmost pixel is the highest bit of its byte: pixel 10 is byte 1, mask 0x80 >> 2 =
    // 0x20. The shift binds tighter than the | and & beside it.
    void SetBit(int x, int y, bool ink = true) {
        BYTE& byte = Line(y)[x / 8];
        byte = static_cast<BYTE>(ink ? byte | 0x80 >> x % 8 : byte & ~(0x80 >> x % 8));
    }
    bool Bit(int x, int y) { return (Line(y)[x / 8] & 0x80 >> x % 8) != 0; }

    ImageInfoRecord record{};
    std::vector<BYTE> bytes;
};

// A linear congruential generator, so one seed gives the same bytes in every run. Bits 16 to 23
// are taken because the low bits of such a generator repeat after short periods. Spare bytes and
// bits at line ends are filled as well.
void Scramble(EntryImage& image, unsigned seed) {
    for (BYTE& byte : image.bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<BYTE>(seed >> 16);
    }
}

// The module is loaded and freed for each test. Bind returns null after recording a failure, so a
// missing entry is reported before the call through it goes wrong.
class QorIpDriverEntries : public MachineTest {
protected:
    void SetUp() override {
        MachineTest::SetUp();
        module_ = LoadLibraryA(qorip::kLibraryName);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }

    template <class Proc>
    Proc Bind(const char* name) {
        const FARPROC address = GetProcAddress(module_, name);
        EXPECT_NE(address, nullptr) << name;
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
    }
    // This reads the library's own reason, not the Win32 one. It describes an earlier library
    // call, so it has to be read before another entry is called.
    DWORD LastError() { return Bind<qorip::IpGetLastErrorProc>(qorip::kIpGetLastError)(); }

    HMODULE module_ = nullptr;
};

// ---- Bad records ----

enum class Spoil { None, ParamsSize, SourceWidth, SourceShort, DestinationShort };

// Every entry in the table runs once with sound records and then with one field spoiled at a time.
// The sound run shows that the base records are acceptable, so each later refusal comes from the
// one change made.
TEST_F(QorIpDriverEntries, EveryEntryRefusesABadRecordWith87AndWritesNothing) {
    const auto median = Bind<qorip::BlockProc>(qorip::kMedianFunc);
    const auto medianStart = Bind<qorip::BlockProc>(qorip::kMedianFuncStart);
    const auto average = Bind<qorip::BlockProc>(qorip::kAvgFilter);
    const auto bitFilter = Bind<qorip::BlockProc>(qorip::kBinFilter);
    const auto gamma16 = Bind<qorip::GammaFuncExProc>(qorip::kGammaFunc16Ex);
    const auto clip = Bind<qorip::BlockProc>(qorip::kClipView);
    const auto toGray = Bind<qorip::BlockProc>(qorip::kToGrayRect);
    const auto blank = Bind<qorip::BlankPageProc>(qorip::kIsBlankPageEx2);
    const auto waku = Bind<qorip::DetectWidthProc>(qorip::kDetectWaku);
    const auto outline = Bind<qorip::OutlineProc>(qorip::kDetectOutline);
    const auto mask = Bind<qorip::OutlineProc>(qorip::kImageMask);
    const auto releaseOutline = Bind<qorip::ReleaseOutlineProc>(qorip::kReleaseOutline);
    const auto releaseMedian = Bind<qorip::BlockHandleProc>(qorip::kReleaseMedianFuncHandle);
    BYTE table[65536] = {};
    // The reason of the entry's own call, taken before any clean-up call.
    DWORD reason = kQorIpSuccess;
    // The entry is called while the argument is evaluated, so its reason is read straight after
    // it. The releases that some table rows make afterwards can then no longer disturb what the
    // loop compares.
    const auto note = [&](bool done) {
        reason = LastError();
        return done;
    };

    struct Call {
        const char* entry;
        int sourceBits, destinationBits;  // destination 0: the entry has none
        // True when the entry succeeded; `delta` is added to the parameter record's size.
        std::function<bool(EntryImage& d, EntryImage& s, LONG delta)> run;
    };
    // The lambdas hold references to the bound entries, to table and to reason, so the list must
    // not outlive this test body.
    const std::vector<Call> calls = {
        {"MedianFunc", 8, 8,
         [&](EntryImage& d, EntryImage& s, LONG delta) {
             QorIpMedianParams params{static_cast<LONG>(sizeof params) + delta, 0, 0, {}};
             return note(median(&d.record, &s.record, &params) == 0);
         }},
        {"MedianFuncStart", 8, 8,
         [&](EntryImage& d, EntryImage& s, LONG delta) {
             QorIpMedianParams params{static_cast<LONG>(sizeof params) + delta, 0, 0, {}};
             const bool done = note(medianStart(&d.record, &s.record, &params) == 0);
             // The true size is put back so that the release gets a well-formed record whatever
             // delta was; a start that succeeded has left a page open that must be ended here.
             params.lSize = sizeof params;
             releaseMedian(&params);
             return done;
         }},
        {"AvgFilter", 8, 8,
         [&](EntryImage& d, EntryImage& s, LONG delta) {
             QorIpAvgFilterParams params{static_cast<LONG>(sizeof params) + delta, 0, {}};
             return note(average(&d.record, &s.record, &params) == 0);
         }},
        {"BinFilter", 1, 1,
         [&](EntryImage& d, EntryImage& s, LONG delta) {
             QorIpBinFilterParams params{static_cast<LONG>(sizeof params) + delta, 0x303, {}};
             return note(bitFilter(&d.record, &s.record, &params) == 0);
         }},
        {"GammaFunc16Ex", 16, 8,
         [&](EntryImage& d, EntryImage& s, LONG delta) {
             QorIpGammaParams params{static_cast<LONG>(sizeof params) + delta, table, table, table};
             return note(gamma16(&d.record, &s.record, &params) == 0);
         }},
        {"ClipView", 8, 8,
         [&](EntryImage& d, EntryImage& s, LONG delta) {
             QorIpClipParams params{static_cast<LONG>(sizeof params) + delta, 0, 0, 2, 1, 4, 2};
             return note(clip(&d.record, &s.record, &params) == 0);
         }},
        {"ToGrayRect", 8, 8,
         [&](EntryImage& d, EntryImage& s, LONG delta) {
             QorIpToGrayParams params{static_cast<LONG>(sizeof params) + delta, 0};
             return note(toGray(&d.record, &s.record, &params) == 0);
         }},
        {"IsBlankPageEx2", 8, 0,
         [&](EntryImage&, EntryImage& s, LONG delta) {
             LONG params[kQorIpBlankPageWords] = {};
             params[0] = static_cast<LONG>(sizeof params) + delta;
             // The marker 77 cannot be a real count, as the page has only 16 * 4 = 64 pixels.
             // After the call it must still stand exactly when the entry refused.
             params[kQorIpBlankDots] = 77;
             params[kQorIpBlankInkDark] = 1;
             const bool done = note(blank(&s.record, params) == 0);
             EXPECT_EQ(params[kQorIpBlankDots] == 77, !done);
             return done;
         }},
        {"DetectWaku", 8, 0,
         [&](EntryImage&, EntryImage& s, LONG delta) {
             QorIpDetectWidthParams params{
                 static_cast<LONG>(sizeof params) + delta, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0};
             const bool done = note(waku(&s.record, &params) != nullptr);
             // The rectangle's four words start at 7, so a refusal that leaves them alone keeps
             // their sum at 28.
             if (!done)
                 EXPECT_EQ(params.lX + params.lY + params.lWidth + params.lHeight, 28);
             return done;
         }},
        {"DetectOutline", 8, 0,
         [&](EntryImage&, EntryImage& s, LONG delta) {
             LONG params[kQorIpOutlineWords] = {static_cast<LONG>(sizeof params) + delta};
             const bool done = note(outline(&s.record, params) == 0);
             params[0] = sizeof params;
             releaseOutline(params);
             return done;
         }},
        {"ImageMask", 8, 0,
         [&](EntryImage&, EntryImage& s, LONG delta) {
             // The outline of a sound image of the source's size first.
             EntryImage sheet(16, 4);
             std::memset(sheet.bytes.data(), 220, sheet.bytes.size());
             LONG params[kQorIpOutlineWords] = {sizeof params};
             EXPECT_EQ(outline(&sheet.record, params), 0);
             // The size is spoiled only after the outline has been taken, so that the refusal
             // under test is the mask's and not the outline's.
             params[0] += delta;
             const bool done = note(mask(&s.record, params) == 0);
             params[0] = sizeof params;
             releaseOutline(params);
             return done;
         }},
    };

    for (const Call& call : calls) {
        for (const Spoil spoil : {Spoil::None, Spoil::ParamsSize, Spoil::SourceWidth,
                                  Spoil::SourceShort, Spoil::DestinationShort}) {
            // An entry without a destination has nothing to shorten; the image it is passed below
            // only fills the argument.
            if (spoil == Spoil::DestinationShort && call.destinationBits == 0)
                continue;
            SCOPED_TRACE(std::string(call.entry) + " spoil " +
                         std::to_string(static_cast<int>(spoil)));
            EntryImage source(16, 4, call.sourceBits);
            Scramble(source, 3);
            EntryImage destination(16, 4, call.destinationBits == 0 ? 8 : call.destinationBits);
            // The filler is a known pattern, so one byte written by a refused call shows in the
            // comparison with the copy taken below.
            std::memset(destination.bytes.data(), 0xA5, destination.bytes.size());
            const std::vector<BYTE> sourceBefore = source.bytes;
            const std::vector<BYTE> before = destination.bytes;
            LONG delta = 0;
            if (spoil == Spoil::ParamsSize)
                delta = 4;
            else if (spoil == Spoil::SourceWidth)
                source.record.lWidth = 0;
            else if (spoil == Spoil::SourceShort)
                --source.record.lBufferSize;
            else if (spoil == Spoil::DestinationShort)
                --destination.record.lBufferSize;
            const bool done = call.run(destination, source, delta);
            // A successful call may change the images, so the byte comparisons apply to refusals
            // alone.
            if (spoil == Spoil::None) {
                EXPECT_TRUE(done);
                EXPECT_EQ(reason, kQorIpSuccess);
                continue;
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(reason, kQorIpBadRecord);
            EXPECT_EQ(destination.bytes, before);
            EXPECT_EQ(source.bytes, sourceBefore);
        }
    }

    // The records without images.
    const auto judge = Bind<qorip::HistogramProc>(qorip::kNegaPosiJudge);
    const auto brightness = Bind<qorip::HistogramProc>(qorip::kHist2Brightness);
    DWORD counters[256] = {};
    // A count of 1 is the first fault. Each following step repairs the previous field before
    // spoiling the next, so one fault at a time is judged: the count, then the counters' address,
    // then the polarity.
    QorIpHistogramParams histogram{sizeof histogram, counters, 1, 0, 0, kQorIpPositive, 0};
    EXPECT_EQ(judge(&histogram), -1);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    histogram.lCount = 256;
    histogram.lpCounters = nullptr;
    EXPECT_EQ(brightness(&histogram), -1);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    histogram.lpCounters = counters;
    histogram.lPolarity = 3;
    EXPECT_EQ(brightness(&histogram), -1);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    QorIpBinFilterParams unknownMode{sizeof unknownMode, 0x4, {}};
    EntryImage bits(16, 2, 1);
    EXPECT_NE(bitFilter(&bits.record, &bits.record, &unknownMode), 0);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    LONG released[kQorIpOutlineWords] = {sizeof released};
    EntryImage page(16, 4);
    EXPECT_NE(mask(&page.record, released), 0);  // no outline kept for the record
    EXPECT_EQ(LastError(), kQorIpBadRecord);
}

// ---- Neighbourhood filters ----

TEST_F(QorIpDriverEntries, MedianRemovesSaltAndPepperAndKeepsAStepEdge) {
    const auto median = Bind<qorip::BlockProc>(qorip::kMedianFunc);
    EntryImage clean(12, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            clean.Line(y)[x] = x < 6 ? 40 : 200;
    EntryImage noisy(clean);
    noisy.Line(1)[2] = 255;  // salt on the dark side
    noisy.Line(4)[5] = 255;  // beside the step
    noisy.Line(6)[1] = 0;
    noisy.Line(2)[8] = 0;  // pepper on the light side
    noisy.Line(5)[6] = 0;
    noisy.Line(7)[10] = 255;
    QorIpMedianParams params{sizeof params, 0, 0, {}};
    EntryImage filtered(12, 9);
    ASSERT_EQ(median(&filtered.record, &noisy.record, &params), 0);
    EXPECT_EQ(filtered.bytes, clean.bytes);
    EXPECT_EQ(filtered.record.lHeight, 9);
}

// A line can be filtered only when the line below it is known, so each block but the last holds
// its final line back. Blocks of 6, 5 and 6 lines deliver 5, 5 and 7: the start withholds one, the
// middle returns that one and withholds its own, and the finish returns the held line with all of
// its own, 17 in total.
TEST_F(QorIpDriverEntries, ThreeBlocksGiveTheWholeCallsBytes) {
    struct Family {
        const char* name;
        const char* start;
        const char* cont;
        const char* finish;
        const char* whole;
        const char* release;
        int bits, samples;
        LONG order;
    };
    const Family families[] = {
        {"median grey", qorip::kMedianFuncStart, qorip::kMedianFuncCont, qorip::kMedianFuncFinish,
         qorip::kMedianFunc, qorip::kReleaseMedianFuncHandle, 8, 1, PIXEL_ORDER},
        {"median colour", qorip::kMedianFuncStart, qorip::kMedianFuncCont, qorip::kMedianFuncFinish,
         qorip::kMedianFunc, qorip::kReleaseMedianFuncHandle, 8, 3, LINE_ORDER},
        {"average", qorip::kAvgFilterStart, qorip::kAvgFilterCont, qorip::kAvgFilterEnd,
         qorip::kAvgFilter, qorip::kReleaseAvgFilterHandle, 8, 3, PIXEL_ORDER},
        {"one bit", qorip::kBinFilterStart, qorip::kBinFilterCont, qorip::kBinFilterEnd,
         qorip::kBinFilter, qorip::kReleaseBinFilterHandle, 1, 1, PIXEL_ORDER},
    };
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        const auto start = Bind<qorip::BlockProc>(family.start);
        const auto cont = Bind<qorip::BlockProc>(family.cont);
        const auto finish = Bind<qorip::BlockProc>(family.finish);
        const auto whole = Bind<qorip::BlockProc>(family.whole);
        const auto release = Bind<qorip::BlockHandleProc>(family.release);
        // Eleven words serve every family's record: the size word says which.
        LONG params[11] = {};
        // The start names are compared as pointers, not as text. This works because the table
        // above stores the very same constants.
        params[0] = family.bits == 1                         ? sizeof(QorIpBinFilterParams)
                    : family.start == qorip::kAvgFilterStart ? sizeof(QorIpAvgFilterParams)
                                                             : sizeof(QorIpMedianParams);
        params[1] = family.bits == 1 ? kQorIpBinFilterDots | kQorIpBinFilterThicken : 0;

        const int width = 21, height = 17;
        EntryImage page(width, height, family.bits, family.samples, family.order);
        Scramble(page, 5);
        if (family.bits == 1)  // sparse ink: dots, pinholes and thin lines all occur
            for (BYTE& byte : page.bytes)
                byte &= static_cast<BYTE>(byte >> 1 | byte << 3);
        EntryImage expected(page);
        ASSERT_EQ(whole(&expected.record, &page.record, params), 0);
        // A filter that merely copied would pass the block comparison, so the page must be one
        // that the filter changes.
        ASSERT_NE(expected.bytes, page.bytes);

        // Blocks of 6, 5 and 6 lines: the start and the middle in place, the finish into a
        // block one line higher.
        const std::size_t line = page.LineBytes();
        // Collects the filtered lines in page order, to be compared with the whole call's bytes in
        // one step.
        std::vector<BYTE> delivered;
        int next = 0;
        const int blocks[] = {6, 5, 6};
        for (int i = 0; i < 3; ++i) {
            EntryImage block(width, blocks[i], family.bits, family.samples, family.order);
            std::memcpy(block.bytes.data(), page.Line(next), block.bytes.size());
            next += blocks[i];
            if (i < 2) {
                // A second record over the same buffer: the entry lowers the height in the
                // destination's record while the source's record keeps its own. As source and
                // destination share their bytes, the filter has to keep unfiltered copies of the
                // lines it still needs for neighbours.
                ImageInfoRecord inPlace = block.record;
                ASSERT_EQ((i == 0 ? start : cont)(&inPlace, &block.record, params), 0) << i;
                EXPECT_EQ(inPlace.lHeight, i == 0 ? blocks[i] - 1 : blocks[i]);
                // Only the lines reported in lHeight are taken. After the start the block's sixth
                // line is still awaiting its lower neighbour, and it comes out first in the next
                // call.
                delivered.insert(delivered.end(), block.bytes.begin(),
                                 block.bytes.begin() + line * inPlace.lHeight);
            } else {
                // The finish needs a separate buffer: it delivers 7 lines from a block of 6, which
                // would not fit in place.
                EntryImage last(width, blocks[i] + 1, family.bits, family.samples, family.order);
                ASSERT_EQ(finish(&last.record, &block.record, params), 0);
                EXPECT_EQ(last.record.lHeight, blocks[i] + 1);
                delivered.insert(delivered.end(), last.bytes.begin(), last.bytes.end());
            }
        }
        EXPECT_EQ(delivered, expected.bytes);
        // The finish ended the page: a continuation needs a new start.
        EntryImage more(width, 2, family.bits, family.samples, family.order);
        // The handle has not been released yet, so the refusal comes from the page having ended
        // and not from a missing handle. The release after it must still succeed.
        EXPECT_NE(cont(&more.record, &more.record, params), 0);
        EXPECT_EQ(LastError(), kQorIpBadRecord);
        EXPECT_EQ(release(params), 0);
    }
}

// The entries write the filtered lines straight into the destination, whole vectors of samples
// at a time where the processor allows: every sample of every layout against its nine
// neighbours taken one at a time (edge samples repeated), lines wider than a vector with a part
// vector left over, and the bytes past the samples of each line (or plane) written as 0.
TEST_F(QorIpDriverEntries, MedianAndMeanOfEverySampleInEveryLayout) {
    struct Layout {
        const char* name;
        int samples;
        LONG order;
    };
    const Layout layouts[] = {{"grey", 1, PIXEL_ORDER},
                              {"colour by pixel", 3, PIXEL_ORDER},
                              {"colour by line", 3, LINE_ORDER}};
    // The five extra bytes make a line longer than its samples: 80 bytes for grey, 230 for colour
    // by pixel, and 80 for each of the three planes in colour by line, 240 in all.
    const int width = 75, height = 6, extra = 5;
    for (const Layout& layout : layouts) {
        for (const bool median : {true, false}) {
            SCOPED_TRACE(testing::Message() << layout.name << (median ? " median" : " mean"));
            const int packed = layout.order == PIXEL_ORDER ? layout.samples : 1;
            const int planes = layout.order == LINE_ORDER ? 3 : 1;
            const std::size_t sync = static_cast<std::size_t>(width * packed + extra);
            const std::size_t lineBytes = sync * planes;
            // The spare bytes get random values too, so a filter that took one of them for the
            // right-hand neighbour of the last sample would give a wrong result there.
            std::vector<BYTE> source(lineBytes * height);
            unsigned seed = 11;
            for (BYTE& byte : source) {
                seed = seed * 1103515245u + 12345u;
                // Few levels in the mean's layouts, so that equal samples meet in the windows.
                byte = static_cast<BYTE>(median ? seed >> 16 : (seed >> 16) % 4 * 60);
            }
            // The filler is not 0, so spare bytes that the filter failed to clear are counted as
            // wrong.
            std::vector<BYTE> destination(source.size(), 0x5A);
            // The record is filled by hand because EntryImage makes lines without spare bytes.
            ImageInfoRecord in{sizeof(ImageInfoRecord),
                               source.data(),
                               0,
                               0,
                               width,
                               height,
                               static_cast<LONG>(sync),
                               static_cast<LONG>(source.size()),
                               8,
                               layout.samples,
                               layout.order,
                               100,
                               100};
            ImageInfoRecord out = in;
            out.lpBuffer = destination.data();
            LONG params[11] = {median ? static_cast<LONG>(sizeof(QorIpMedianParams))
                                      : static_cast<LONG>(sizeof(QorIpAvgFilterParams))};
            const auto filter =
                Bind<qorip::BlockProc>(median ? qorip::kMedianFunc : qorip::kAvgFilter);
            ASSERT_EQ(filter(&out, &in, params), 0);
            ASSERT_EQ(out.lHeight, height);
            // Differences are counted and checked once per layout, so a broken filter gives one
            // failure instead of one for each sample.
            int wrong = 0;
            for (int y = 0; y < height; ++y) {
                for (int k = 0; k < layout.samples; ++k) {
                    // Sample k of pixel x: its plane's line, then its place in the line.
                    const auto at = [&](int x, int line) {
                        const std::size_t plane =
                            planes == 3 ? static_cast<std::size_t>(k) * sync : 0;
                        const std::size_t place =
                            static_cast<std::size_t>(x) * packed + (planes == 3 ? 0 : k);
                        return lineBytes * line + plane + place;
                    };
                    for (int x = 0; x < width; ++x) {
                        // Clamping repeats the edge samples: at x = 0 the columns used are 0, 0
                        // and 1. In a corner the corner sample itself is counted four times.
                        std::vector<int> nine;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                nine.push_back(source[at(std::clamp(x + dx, 0, width - 1),
                                                         std::clamp(y + dy, 0, height - 1))]);
                        int sum = 0;
                        for (const int sample : nine)
                            sum += sample;
                        std::nth_element(nine.begin(), nine.begin() + 4, nine.end());
                        // The fifth of nine ordered samples is the median. Adding 4 before
                        // dividing rounds the mean to the nearest whole: a sum of 420 is 46.67 and
                        // gives 424 / 9 = 47, while 300 is 33.33 and gives 304 / 9 = 33.
                        wrong += destination[at(x, y)] != (median ? nine[4] : (sum + 4) / 9);
                    }
                }
                for (int plane = 0; plane < planes; ++plane)
                    for (std::size_t x = static_cast<std::size_t>(width) * packed; x < sync; ++x)
                        wrong += destination[lineBytes * y + sync * plane + x] != 0;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

// A page above a megabyte is filtered on two processors, its lower half beside its upper half:
// each half comes out as the same filter gives it for a smaller image of the half and its
// neighbouring line.
TEST_F(QorIpDriverEntries, APageSplitBetweenTwoProcessorsGivesEachHalfsBytes) {
    const int width = 1200, height = 900, half = height / 2;  // 1,080,000 bytes
    for (const char* entry : {qorip::kMedianFunc, qorip::kAvgFilter}) {
        SCOPED_TRACE(entry);
        const auto filter = Bind<qorip::BlockProc>(entry);
        // The entry is told by its pointer, as the loop runs over the same constants. The
        // remaining words stay 0 for both filters.
        LONG params[11] = {entry == qorip::kMedianFunc
                               ? static_cast<LONG>(sizeof(QorIpMedianParams))
                               : static_cast<LONG>(sizeof(QorIpAvgFilterParams))};
        EntryImage page(width, height);
        Scramble(page, 9);
        EntryImage whole(page);
        ASSERT_EQ(filter(&whole.record, &page.record, params), 0);
        // Lines 0 .. half - 1 need line half; lines half .. height - 1 need line half - 1.
        struct Part {
            int first, lines, kept;
        };
        for (const Part part : {Part{0, half + 1, 0}, Part{half - 1, height - half + 1, 1}}) {
            EntryImage piece(width, part.lines);
            std::memcpy(piece.bytes.data(), page.Line(part.first), piece.bytes.size());
            EntryImage filtered(piece);
            ASSERT_EQ(filter(&filtered.record, &piece.record, params), 0);
            // One line less than the piece holds: the neighbouring line is dropped, at the end of
            // the upper piece and at the start of the lower one, where kept = 1 skips it.
            const std::size_t bytes = page.LineBytes() * (part.lines - 1);
            EXPECT_EQ(0, std::memcmp(filtered.Line(part.kept), whole.Line(part.first + part.kept),
                                     bytes));
        }
    }
}

TEST_F(QorIpDriverEntries, OneBitFilterRemovesDotsFillsPinholesAndThickensThinLines) {
    const auto filter = Bind<qorip::BlockProc>(qorip::kBinFilter);
    EntryImage page(24, 16, 1);
    page.SetBit(3, 2);            // an isolated dot
    for (int y = 1; y <= 5; ++y)  // a 5 x 5 square with a pinhole
        for (int x = 8; x <= 12; ++x)
            page.SetBit(x, y, !(x == 10 && y == 3));
    page.SetBit(20, 1);  // two pixels side by side stay
    page.SetBit(21, 1);
    for (int y = 8; y <= 13; ++y)  // a vertical line one pixel wide
        page.SetBit(3, y);
    for (int x = 8; x <= 14; ++x)  // a horizontal line one pixel high
        page.SetBit(x, 10);

    EntryImage cleaned(24, 16, 1);
    QorIpBinFilterParams dots{sizeof dots, kQorIpBinFilterDots, {}};
    ASSERT_EQ(filter(&cleaned.record, &page.record, &dots), 0);
    EXPECT_FALSE(cleaned.Bit(3, 2));
    EXPECT_TRUE(cleaned.Bit(10, 3));
    EXPECT_TRUE(cleaned.Bit(20, 1) && cleaned.Bit(21, 1));
    // The expected page is the input with exactly two pixels changed, so the comparison also
    // proves that the corners of the square, the pair and both thin lines are untouched.
    EntryImage expectedClean(page);
    expectedClean.SetBit(3, 2, false);
    expectedClean.SetBit(10, 3);
    EXPECT_EQ(cleaned.bytes, expectedClean.bytes);

    EntryImage thick(24, 16, 1);
    QorIpBinFilterParams thicken{sizeof thicken, kQorIpBinFilterThicken, {}};
    // The thickening starts from the cleaned page. With the dot still present it would have one
    // more shape to deal with, and the expected picture below would not hold.
    ASSERT_EQ(filter(&thick.record, &cleaned.record, &thicken), 0);
    EntryImage expectedThick(expectedClean);
    // A vertical line grows to the right and a horizontal one downwards, over exactly its own
    // length. The 5 x 5 square is already thicker than one pixel and stays as it is.
    for (int y = 8; y <= 13; ++y)
        expectedThick.SetBit(4, y);
    for (int x = 8; x <= 14; ++x)
        expectedThick.SetBit(x, 11);
    expectedThick.SetBit(20, 2);  // the two pixels side by side are a line one pixel high
    expectedThick.SetBit(21, 2);
    EXPECT_EQ(thick.bytes, expectedThick.bytes);
}

// ---- Binarisation ----

TEST_F(QorIpDriverEntries, SliceLevelsAreMonotoneAndTextModeFollowsAnUnevenGround) {
    const auto slice = Bind<qorip::BrightnessToSlicelevelProc>(qorip::kBrightnessToSlicelevel);
    // Starting at -1 lets any first level from 0 up pass the order check.
    LONG previous = -1;
    // The list includes values below 0 and above 255: their levels must still lie within 0 to 255
    // and keep the order.
    for (const LONG brightness : {-40, 0, 1, 64, 128, 200, 255, 400}) {
        const LONG level = slice(brightness);
        EXPECT_GE(level, previous) << brightness;
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 255);
        previous = level;
    }
    EXPECT_EQ(slice(128), 128);

    // A ground darkening from 240 (right) to 105 (left), strokes 30 on it.
    const auto binalize = Bind<qorip::BinalizeRectExProc>(qorip::kBinalizeRectEx);
    const int width = 96, height = 64;
    EntryImage grey(width, height);
    std::vector<bool> stroke(static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Each 16 lines hold a bar 3 lines high, 18 of every 24 columns long, crossed by a
            // vertical stroke one pixel wide. The thin stroke would be lost by a method that
            // smooths too much.
            const bool ink = (y % 16 >= 6 && y % 16 < 9 && x % 24 < 18) || (x % 24 == 4);
            stroke[static_cast<std::size_t>(y) * width + x] = ink;
            // The ground rises in whole steps: column 0 is 105, column 48 is 105 + 67 = 172 and
            // column 95 is 238.
            grey.Line(y)[x] = static_cast<BYTE>(ink ? 30 : 105 + x * 135 / width);
        }
    // Counts the pixels whose bit differs from the drawn stroke, in either direction: ground
    // turned to ink as well as ink lost.
    const auto errors = [&](LONG mode) {
        EntryImage bits(width, height, 1);
        QorIpBinalizeParams params{sizeof params, mode, 128, 128, 0, 0};
        EXPECT_EQ(binalize(&bits.record, &grey.record, &params), 0);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong += bits.Bit(x, y) != stroke[static_cast<std::size_t>(y) * width + x];
        return wrong;
    };
    // The ground in columns 0 to 16 is 105 to 127, below a fixed level of 128. Without the stroke
    // in column 4 and the 12 bar lines that is 16 * 52 = 832 ground pixels taken for ink, more
    // than the 614 asked for. The text mode may miss at most 60 of the 6144 pixels.
    EXPECT_GT(errors(kQorIpBinalizeThreshold), width * height / 10);  // the ground fools it
    EXPECT_LT(errors(kQorIpBinalizeText), width * height / 100);
}

// ---- Gamma of wide samples, clipping, grey ----

TEST_F(QorIpDriverEntries, WideGammaMapsTwelveAndSixteenBitSamplesThroughTheirTables) {
    const auto gamma = Bind<qorip::GammaFuncExProc>(qorip::kGammaFunc16Ex);
    // The wide table has an entry for every 16-bit value and the narrow one for every 12-bit
    // value. The sample 5000 below would read past the end of the narrow table if it were not
    // limited to 4095.
    std::vector<BYTE> wide(65536), narrow(4096), flat(65536, 7);
    for (int i = 0; i < 65536; ++i)
        wide[i] = static_cast<BYTE>(i >> 8);
    for (int i = 0; i < 4096; ++i)
        narrow[i] = static_cast<BYTE>(i >> 4);
    // Writes each sample with its low byte first, two bytes per sample, also for 12-bit data.
    const auto put = [](EntryImage& image, const std::vector<unsigned>& samples) {
        for (std::size_t i = 0; i < samples.size(); ++i) {
            image.bytes[2 * i] = static_cast<BYTE>(samples[i] & 0xFF);
            image.bytes[2 * i + 1] = static_cast<BYTE>(samples[i] >> 8);
        }
    };
    EntryImage sixteen(4, 1, 16);
    put(sixteen, {0, 255, 4095, 65535});
    EntryImage out(4, 1);
    QorIpGammaParams params{sizeof params, wide.data(), wide.data(), wide.data()};
    ASSERT_EQ(gamma(&out.record, &sixteen.record, &params), 0);
    // The wide table returns the high byte: 255 becomes 0, 4095 becomes 15 and 65535 becomes 255.
    // A filter using the low byte would fail on the second sample.
    EXPECT_EQ(out.bytes, (std::vector<BYTE>{0, 0, 15, 255}));

    EntryImage twelve(4, 1, 12);
    put(twelve, {0, 4095, 5000, 2048});  // above 4095 takes the last entry
    QorIpGammaParams short12{sizeof short12, narrow.data(), narrow.data(), narrow.data()};
    ASSERT_EQ(gamma(&out.record, &twelve.record, &short12), 0);
    EXPECT_EQ(out.bytes, (std::vector<BYTE>{0, 255, 255, 128}));

    EntryImage colour(2, 1, 16, 3);
    put(colour, {0x1000, 0x2000, 0x3000, 0xFF00, 0x0100, 0x8000});
    EntryImage colourOut(2, 1, 8, 3);
    // The middle table gives 7 for everything, so the second sample of each pixel shows that the
    // tables are chosen by the sample's place: 0x2000 and 0x0100 both become 7, while their
    // neighbours keep their high bytes.
    QorIpGammaParams tables{sizeof tables, wide.data(), flat.data(), wide.data()};
    ASSERT_EQ(gamma(&colourOut.record, &colour.record, &tables), 0);
    EXPECT_EQ(colourOut.bytes, (std::vector<BYTE>{0x10, 7, 0x30, 0xFF, 7, 0x80}));
}

TEST_F(QorIpDriverEntries, ClipViewCopiesTheRectangleToTheOrigin) {
    const auto clip = Bind<qorip::BlockProc>(qorip::kClipView);
    EntryImage grey(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            grey.Line(y)[x] = static_cast<BYTE>(y * 10 + x);
    EntryImage out(5, 3);
    std::memset(out.bytes.data(), 0xA5, out.bytes.size());
    // After the size come the target corner (1, 1), the source corner (2, 1) and the extent 3 x 2.
    // Samples are 10 * y + x, so the first one copied is 12. The filler 0xA5 must survive around
    // the rectangle.
    QorIpClipParams params{sizeof params, 1, 1, 2, 1, 3, 2};
    ASSERT_EQ(clip(&out.record, &grey.record, &params), 0);
    EXPECT_EQ(out.bytes, (std::vector<BYTE>{0xA5, 0xA5, 0xA5, 0xA5, 0xA5,  //
                                            0xA5, 12, 13, 14, 0xA5,        //
                                            0xA5, 22, 23, 24, 0xA5}));

    EntryImage bits(16, 1, 1);
    bits.bytes = {0b00010110, 0b11000000};
    EntryImage bitsOut(16, 1, 1);
    // The bits move two places right, across a byte boundary. Pixels 3, 5, 6, 8 and 9 are set in
    // the source and arrive at 5, 7, 8, 10 and 11, so pixel 6 passes from the first byte into the
    // second.
    QorIpClipParams bitRect{sizeof bitRect, 5, 0, 3, 0, 7, 1};  // pixels 3-9 to 5-11
    ASSERT_EQ(clip(&bitsOut.record, &bits.record, &bitRect), 0);
    EXPECT_EQ(bitsOut.bytes, (std::vector<BYTE>{0b00000101, 0b10110000}));

    params.lWidth = 5;  // 2 + 5 passes the source's width
    const std::vector<BYTE> before = out.bytes;
    EXPECT_NE(clip(&out.record, &grey.record, &params), 0);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    EXPECT_EQ(out.bytes, before);
}

TEST_F(QorIpDriverEntries, ToGrayRectConvertsColourAndOneBit) {
    const auto toGray = Bind<qorip::BlockProc>(qorip::kToGrayRect);
    QorIpToGrayParams params{sizeof params, 0};
    EntryImage colour(3, 1, 8, 3, LINE_ORDER);
    // Line order puts the three reds first, then the greens, then the blues; pixel 0 is therefore
    // bytes 0, 3 and 6: 0, 0, 255.
    colour.bytes = {0, 255, 0, 0, 255, 255, 255, 255, 0};  // blue, white, green
    EntryImage grey(3, 1);
    ASSERT_EQ(toGray(&grey.record, &colour.record, &params), 0);
    // The values fit the usual luma weights: 0.114 * 255 is 29 for blue and 0.587 * 255 rounds to
    // 150 for green.
    EXPECT_EQ(grey.bytes, (std::vector<BYTE>{29, 255, 150}));
    EntryImage bits(3, 1, 1);
    bits.bytes = {0b10100000};
    ASSERT_EQ(toGray(&grey.record, &bits.record, &params), 0);
    // A set bit is ink and becomes 0, a clear bit becomes 255. The five unused bits of the byte
    // play no part.
    EXPECT_EQ(grey.bytes, (std::vector<BYTE>{0, 255, 0}));
}

// ---- Histogram judgements ----

TEST_F(QorIpDriverEntries, HistogramsGivePolarityAndBrightness) {
    const auto judge = Bind<qorip::HistogramProc>(qorip::kNegaPosiJudge);
    const auto brightness = Bind<qorip::HistogramProc>(qorip::kHist2Brightness);
    // The brightness is 255 less the level between paper and ink. For 30 and 220 the midpoint is
    // 125, giving 130. An exposure of 10 moves the level towards the paper: to 135 and so 120 with
    // light paper, to 115 and so 140 with dark paper.
    struct Case {
        LONG levels;
        int paper, ink;  // 8-bit levels; 80 % paper, 20 % ink
        LONG polarity, exposure;
        LONG judged, brightness;
    };
    // Ink 30 and paper 220: midway 125, brightness 130; the exposure moves it to the paper.
    const Case cases[] = {
        {256, 220, 30, kQorIpPositive, 0, 1, 130},
        {256, 220, 30, kQorIpPositive, 10, 1, 120},
        {4096, 220, 30, kQorIpPositive, 0, 1, 130},
        {256, 30, 220, kQorIpNegative, 10, 0, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels * 1000 + c.exposure);
        std::vector<DWORD> counters(static_cast<std::size_t>(c.levels));
        // With 4096 levels the scale is 16, so paper 220 is counted at 3520 and ink 30 at 480. The
        // results must be the same as with 256 levels.
        const int scale = c.levels / 256;
        counters[static_cast<std::size_t>(c.paper * scale)] = 800;
        counters[static_cast<std::size_t>(c.ink * scale)] = 200;
        QorIpHistogramParams params{sizeof params, counters.data(), c.levels, 0, 0,
                                    c.polarity,    c.exposure};
        EXPECT_EQ(judge(&params), c.judged);
        EXPECT_EQ(brightness(&params), c.brightness);
        EXPECT_EQ(LastError(), kQorIpSuccess);
    }
}

// ---- Blank page ----

TEST_F(QorIpDriverEntries, BlankPageCountsInkOutsideTheMarginBandWithoutSpecks) {
    const auto blank = Bind<qorip::BlankPageProc>(qorip::kIsBlankPageEx2);
    // 100 dpi: a 10 x 10 mark (100 pixels), a speck of 2 x 2 and one of a pixel, and a line of
    // 50 pixels 2 pixels from the left edge.
    EntryImage bits(200, 150, 1);
    for (int y = 60; y < 70; ++y)
        for (int x = 90; x < 100; ++x)
            bits.SetBit(x, y);
    bits.SetBit(40, 40);
    bits.SetBit(41, 40);
    bits.SetBit(40, 41);
    bits.SetBit(41, 41);
    bits.SetBit(150, 120);
    for (int y = 50; y < 100; ++y)
        bits.SetBit(2, y);
    // The grey page repeats the drawing with 20 for ink and 235 for paper, so both kinds of page
    // must give the same count at level 128.
    EntryImage grey(200, 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            grey.Line(y)[x] = bits.Bit(x, y) ? 20 : 235;
    struct Case {
        EntryImage* image;
        LONG margin;  // thousandths of an inch
        LONG inkDark;
        LONG dots;
    };
    // The drawing has 100 + 4 + 1 + 50 = 155 dark pixels. The two specks, 5 pixels, are left out
    // in the dark cases, which leaves 150, or 100 when the margin hides the line: 100 thousandths
    // of an inch at 100 dpi are 10 pixels.
    const Case cases[] = {
        {&bits, 100, 1, 100},  // the band of 10 pixels holds the line
        {&bits, 0, 1, 150},
        {&grey, 100, 1, 100},
        {&grey, 0, 0, 200 * 150 - 155},  // the light is ink: all but the dark pixels
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.margin * 10 + c.inkDark);
        // The record is built anew for each case, because the entry writes its count into it.
        LONG params[kQorIpBlankPageWords] = {sizeof params};
        // The margin occupies the low half of the word and 1000 the high half; the shift is done
        // before the |.
        params[kQorIpBlankMargin] = c.margin | 1000 << 16;
        params[kQorIpBlankLevel] = 128;
        params[kQorIpBlankInkDark] = c.inkDark;
        ASSERT_EQ(blank(&c.image->record, params), 0);
        EXPECT_EQ(params[kQorIpBlankDots], c.dots);
    }
}

// ---- The sheet on the backing ----

// A grey page of the backing (dark, with noise) holding a light sheet with print.
EntryImage SheetOnBacking(int width, int height, int left, int top, int sheetWidth,
                          int sheetHeight) {
    EntryImage page(width, height);
    unsigned seed = 17;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // The remainder of 21 less 10 gives -10 to 10. With bases of 25, 35 and 215 the
            // samples run from 15 to 225, so the conversion to a byte never wraps, and the sheet's
            // light parts (205 and up) stay far from the backing (45 at most).
            const int noise = static_cast<int>(seed >> 16) % 21 - 10;
            const bool onSheet =
                x >= left && x < left + sheetWidth && y >= top && y < top + sheetHeight;
            // Print covers the first 3 of every 20 lines, starting with the sheet's top line, so
            // dark samples interrupt the upper edge. At the sides 20 pixels or more stay light.
            // The differences are taken only on the sheet and are never negative.
            const bool print = onSheet && (y - top) % 20 < 3 && (x - left) % 40 < 30 &&
                               x > left + 20 && x < left + sheetWidth - 20;
            page.Line(y)[x] = static_cast<BYTE>((onSheet ? print ? 25 : 215 : 35) + noise);
        }
    return page;
}

TEST_F(QorIpDriverEntries, DetectWakuFindsAnA5SheetOnTheBackingWithinTwoPixels) {
    const auto waku = Bind<qorip::DetectWidthProc>(qorip::kDetectWaku);
    const auto width = Bind<qorip::DetectWidthProc>(qorip::kDetectWidth);
    // A5 at 100 dpi: 148 x 210 mm, 583 x 827 pixels.
    EntryImage page = SheetOnBacking(700, 1000, 50, 80, 583, 827);
    for (int y = 100; y < 300; ++y)  // a light streak on the backing
        for (int x = 660; x < 663; ++x)
            page.Line(y)[x] = 230;
    QorIpDetectWidthParams params{sizeof params, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const LPLONG sheet = waku(&page.record, &params);
    // The result points into the caller's own record, at four words in a row: left, top, width and
    // height. It is valid as long as params is, and there is nothing to release.
    ASSERT_EQ(sheet, &params.lX);
    EXPECT_NEAR(sheet[0], 50, 2);
    EXPECT_NEAR(sheet[1], 80, 2);
    EXPECT_NEAR(sheet[2], 583, 2);
    EXPECT_NEAR(sheet[3], 827, 2);
    // The content rectangle takes the streak in; the sheet does not.
    QorIpDetectWidthParams content{sizeof content, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_NE(width(&page.record, &content), nullptr);
    // The streak fills columns 660 to 662, well to the right of the sheet's end at 633, so a right
    // edge of at least 663 shows that the content rectangle includes it.
    EXPECT_GE(content.lX + content.lWidth, 663);
}

TEST_F(QorIpDriverEntries, OutlineMaskWhitensEverythingOutsideATurnedSheet) {
    const auto detect = Bind<qorip::OutlineProc>(qorip::kDetectOutline);
    const auto mask = Bind<qorip::OutlineProc>(qorip::kImageMask);
    const auto release = Bind<qorip::ReleaseOutlineProc>(qorip::kReleaseOutline);
    // A sheet leaning to the right: each line's span starts one pixel further every 4 lines.
    const int width = 80, height = 60;
    EntryImage page(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int left = 10 + y / 4;
            const bool onSheet = y >= 5 && y < 55 && x >= left && x < left + 50;
            page.Line(y)[x] = onSheet ? (x == left + 25 && y == 30 ? 10 : 210) : 30;
        }
    LONG params[kQorIpOutlineWords] = {sizeof params, 3, 4, 0, 0, 0, 0, 0, 50, -800, 0};
    ASSERT_EQ(detect(&page.record, params), 0);
    EXPECT_EQ((std::vector<LONG>(params + 3, params + 7)), (std::vector<LONG>{11, 5, 62, 50}));
    // Words 1, 2, 8 and 9 were filled by the caller, and their sum shows that the detection left
    // them alone.
    EXPECT_EQ(params[1] + params[2] + params[8] + params[9], 3 + 4 + 50 - 800);
    EntryImage masked(page);
    ASSERT_EQ(mask(&masked.record, params), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const BYTE before = page.Line(y)[x];
            // The value 30 occurs only outside the sheet, so it tells which samples must have
            // turned white.
            EXPECT_EQ(masked.Line(y)[x], before == 30 ? 255 : before) << x << "," << y;
        }
    ASSERT_EQ(release(params), 0);
    // After the release the rectangle may still stand in the record, but the mask needs the
    // outline itself and refuses.
    EXPECT_NE(mask(&masked.record, params), 0);
    EXPECT_EQ(LastError(), kQorIpBadRecord);

    // Only backing: no outline.
    EntryImage backing(20, 10);
    std::memset(backing.bytes.data(), 30, backing.bytes.size());
    // A return of 1 with the success reason means that no sheet was found, which is distinct from
    // a refused record. The same params serve again after their release.
    EXPECT_EQ(detect(&backing.record, params), 1);
    EXPECT_EQ(LastError(), kQorIpSuccess);
}

}  // namespace
