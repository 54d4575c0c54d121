// qorip.dll: every entry refuses a bad record (size word, width 0, short buffer) with 87 and
// writes nothing; binarisation gives 1 at and above the slice level and diffuses the error in
// mode 1; edge emphasis sharpens a step and gives the same bytes in bands as whole; the colour
// drop turns pixels near the colour white or black and the rest grey; DetectWidth answers the
// address of its record's words 1-4 with the content against a dark backing, zeros for an empty
// band; gamma tables and their mapping in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "QorIpExports.h"
#include "support/TemporaryMachine.h"
#include "windows.h"

using namespace tovex::test;

namespace {

// An image whose buffer is exactly the bytes its record describes.
struct QorIpImage {
    // Derives the record from the arguments so that the stated size and the vector agree; a test
    // breaks one field afterwards to make a fault. Height 0 gives an empty buffer, which the
    // finish case relies on.
    QorIpImage(int width, int height, int bits = 8, int samples = 1, LONG order = PIXEL_ORDER) {
        // Pixel order packs the three samples of a colour pixel side by side, so a line is three
        // times as long. In line order the samples lie in separate runs and the factor moves to
        // the number of planes below.
        const int packed = samples == 3 && order == PIXEL_ORDER ? 3 : 1;
        record.lSize = sizeof(ImageInfoRecord);
        record.lWidth = width;
        record.lHeight = height;
        // Rounds up to whole bytes with no further alignment: 10 pixels of 1 bit give (10 + 7) / 8
        // = 2 bytes, 13 packed colour pixels of 8 bits give 39.
        record.lSync = (width * bits * packed + 7) / 8;
        record.lBps = bits;
        record.lSpp = samples;
        record.lOrder = order;
        record.lXResolution = record.lYResolution = 300;
        // For line order lSync covers one plane of a line, so the buffer needs three of them per
        // line: 13 colour pixels give lSync 13 and 39 bytes a line.
        const int planes = samples == 3 && order == LINE_ORDER ? 3 : 1;
        bytes.assign(static_cast<std::size_t>(record.lSync) * planes * height, 0);
        record.lBufferSize = static_cast<LONG>(bytes.size());
        // The record only borrows the vector's memory. Resizing bytes later could move it and
        // leave lpBuffer dangling.
        record.lpBuffer = bytes.data();
    }
    // A memberwise copy would leave the new record pointing at the other image's bytes, so an
    // in-place call on the copy would change the original. The tests need the two independent to
    // compare before and after.
    QorIpImage(const QorIpImage& other) : record(other.record), bytes(other.bytes) {
        record.lpBuffer = bytes.data();
    }
    // The default assignment would copy the other image's lpBuffer as it stands.
    QorIpImage& operator=(const QorIpImage&) = delete;
    // Spans all planes of a line, unlike lSync, which covers one plane in line order. Divides by
    // the record's current height, so it must not be called on an image of height 0 or after the
    // height was altered.
    std::size_t LineBytes() const { return bytes.size() / record.lHeight; }
    BYTE* Line(int y) { return bytes.data() + LineBytes() * y; }

    ImageInfoRecord record{};
    std::vector<BYTE> bytes;
};

// Grey samples that differ from line to line and pixel to pixel.
void FillPattern(QorIpImage& image, unsigned seed) {
    // Runs over the raw buffer without regard to samples or planes, so one seed gives the same
    // bytes for images of equal size.
    for (std::size_t i = 0; i < image.bytes.size(); ++i) {
        // A linear congruential step; the unsigned arithmetic wraps by definition, so the sequence
        // is repeatable. The byte is taken from bits 16-23 because the low bits of such a
        // generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        image.bytes[i] = static_cast<BYTE>(seed >> 16);
    }
}

// Loads the library anew for each test and resolves its entries by name, so the tests go through
// the exported names rather than linked symbols.
class QorIp : public MachineTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, so the library is loaded with that already in place.
        MachineTest::SetUp();
        module_ = LoadLibraryA(qorip::kLibraryName);
        ASSERT_NE(module_, nullptr);
    }
    void TearDown() override { FreeLibrary(module_); }

    template <class Proc>
    Proc Bind(const char* name) {
        // A missing export is reported with its name but does not stop the test here: the fatal
        // assertions return without a value and cannot be used in a function that returns one.
        const FARPROC address = GetProcAddress(module_, name);
        EXPECT_NE(address, nullptr) << name;
        // The step through a plain void function pointer keeps compilers from warning about a cast
        // between unlike function types. Proc must match the export's real signature, as nothing
        // checks it here.
        return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(address));
    }
    // Has to be read straight after the call in question, since a later call into the library may
    // replace the value.
    DWORD LastError() { return Bind<qorip::IpGetLastErrorProc>(qorip::kIpGetLastError)(); }

    HMODULE module_ = nullptr;
};

// ---- Bad records ----

// What goes wrong in a call: its parameter record's size word, the source's width, the
// source's or the destination's stated buffer size.
enum class Fault { ParamsSize, SourceWidth, SourceShort, DestinationShort };

// Runs a table of entries, first with sound records and then with one fault at a time, followed by
// the entries that take no image record. The sound run matters: without it a refusal could come
// from a mistake in the set-up rather than from the fault.
TEST_F(QorIp, EveryEntryRefusesABadRecordWith87AndWritesNothing) {
    const auto binalize = Bind<qorip::BinalizeRectExProc>(qorip::kBinalizeRectEx);
    const auto createBinalize = Bind<qorip::CreateBinalizeHandleProc>(qorip::kCreateBinalizeHandle);
    const auto releaseBinalize =
        Bind<qorip::ReleaseBinalizeHandleProc>(qorip::kReleaseBinalizeHandle);
    const auto edgeStart = Bind<qorip::EdgeFuncStartExProc>(qorip::kEdgeFuncStartEx);
    const auto edgeCont = Bind<qorip::EdgeFuncContExProc>(qorip::kEdgeFuncContEx);
    const auto edgeFinish = Bind<qorip::EdgeFuncFinishExProc>(qorip::kEdgeFuncFinishEx);
    const auto edgeWhole = Bind<qorip::EdgeFuncExProc>(qorip::kEdgeFuncEx);
    const auto createEdge = Bind<qorip::CreateEdgeFuncHandleProc>(qorip::kCreateEdgeFuncHandle);
    const auto releaseEdge = Bind<qorip::ReleaseEdgeFuncHandleProc>(qorip::kReleaseEdgeFuncHandle);
    const auto dropImage =
        Bind<qorip::FullColorDropFilterImageProc>(qorip::kFullColorDropFilterImage);
    const auto setDrop = Bind<qorip::SetFullColorDropInfoProc>(qorip::kSetFullColorDropInfo);
    const auto createDrop =
        Bind<qorip::CreateFullColorDropHandleProc>(qorip::kCreateFullColorDropHandle);
    const auto releaseDrop =
        Bind<qorip::ReleaseFullColorDropHandleProc>(qorip::kReleaseFullColorDropHandle);
    const auto detect = Bind<qorip::DetectWidthProc>(qorip::kDetectWidth);
    const auto getGamma = Bind<qorip::GetGammaDataProc>(qorip::kGetGammaData);
    const auto gamma = Bind<qorip::GammaFuncExProc>(qorip::kGammaFuncEx);

    // The lambdas below capture range, drop, colour and table by reference, so these must stay in
    // scope until the loop over the calls has ended.
    const LONG range = 10;
    // One handle shared by the filter and set cases and released at the end of the test, which is
    // why the release case makes its own.
    const HQORIP drop = createDrop(&range);
    ASSERT_NE(drop, nullptr);
    // The first sample sits in the low byte: 0x32 is 50, 0xC8 is 200 and 0x3C is 60, so this is
    // the colour (50, 200, 60).
    const DWORD colour = 0x3CC832;
    BYTE table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<BYTE>(255 - i);

    // The reason of the entry's own call, taken before any clean-up call.
    DWORD reason = kQorIpSuccess;
    // Its argument is evaluated first, so the entry has already run when the error is read. Each
    // lambda wraps exactly the call under test in it.
    const auto note = [&](bool done) {
        reason = LastError();
        return done;
    };
    // Each entry with sound records, the fault applied to them before the call; true when the
    // call succeeded.
    struct Call {
        const char* entry;
        // Lists only the faults the entry can meet; the loop skips the others. An entry without
        // images has just the size word to get wrong.
        std::vector<Fault> faults;
        // sizeDelta is added to the parameter record's size word and is 0 unless that is the
        // fault. The image faults are already in the records when run is called.
        std::function<bool(QorIpImage& destination, QorIpImage& source, LONG sizeDelta)> run;
        int sourceSamples = 1;
        int destinationBits = 8;
    };
    const std::vector<Call> calls = {
        {"BinalizeRectEx",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort, Fault::DestinationShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             // The size word is the first field; with a delta of 4 it claims four bytes more than
             // the structure has.
             QorIpBinalizeParams params{
                 static_cast<LONG>(sizeof params) + delta, 0, 128, 128, 0, 0};
             return note(binalize(&d.record, &s.record, &params) == 0);
         },
         1,
         1},
        {"CreateBinalizeHandle",
         {Fault::ParamsSize},
         [&](QorIpImage&, QorIpImage&, LONG delta) {
             QorIpBinalizeParams params{
                 static_cast<LONG>(sizeof params) + delta, 0, 128, 128, 0, 0};
             return note(createBinalize(&params) == 0);
         }},
        {"ReleaseBinalizeHandle",
         {Fault::ParamsSize},
         [&](QorIpImage&, QorIpImage&, LONG delta) {
             QorIpBinalizeParams params{
                 static_cast<LONG>(sizeof params) + delta, 0, 128, 128, 0, 0};
             return note(releaseBinalize(&params) == 0);
         }},
        {"EdgeFuncStartEx",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort, Fault::DestinationShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             QorIpEdgeParams params{static_cast<LONG>(sizeof params) + delta, 4, 0, 0};
             // The error is stored before the release, so a release that is itself refused over
             // the wrong size word cannot disturb the result.
             const bool done = note(edgeStart(&d.record, &s.record, &params) == 0);
             releaseEdge(&params);
             return done;
         }},
        {"EdgeFuncContEx",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort, Fault::DestinationShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             // Starts with the correct size because the start before the tested call must succeed;
             // the delta is added only afterwards.
             QorIpEdgeParams params{sizeof params, 4, 0, 0};
             // The band of the start matches the source's width, since both belong to one image.
             // When the fault has set that width to 0, 8 is used instead, so that the start stays
             // sound and the refusal comes from the continue.
             QorIpImage first(s.record.lWidth > 0 ? s.record.lWidth : 8, 2);
             QorIpImage firstOut(first);
             EXPECT_EQ(edgeStart(&firstOut.record, &first.record, &params), 0);
             params.lSize += delta;
             const bool done = note(edgeCont(&d.record, &s.record, &params) == 0);
             // Put back so that the release accepts the record and frees what the start set up,
             // whether or not the tested call was refused.
             params.lSize = sizeof params;
             releaseEdge(&params);
             return done;
         }},
        {"EdgeFuncFinishEx",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort, Fault::DestinationShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             // A start without lines holds none: the finish gives as many as it gets.
             QorIpEdgeParamsEx params{sizeof params, 4, 0, {}};
             // Had the start held back a line, the finish would deliver five lines for the
             // source's four, and the four-line destination would be too small even in the sound
             // run.
             QorIpImage first(s.record.lWidth > 0 ? s.record.lWidth : 8, 0);
             QorIpImage firstOut(first);
             EXPECT_EQ(edgeStart(&firstOut.record, &first.record, &params), 0);
             params.lSize += delta;
             const bool done = note(edgeFinish(&d.record, &s.record, &params) == 0);
             params.lSize = sizeof params;
             releaseEdge(&params);
             return done;
         }},
        {"EdgeFuncEx",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort, Fault::DestinationShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             QorIpEdgeParams params{static_cast<LONG>(sizeof params) + delta, 4, 0, 0};
             const bool done = note(edgeWhole(&d.record, &s.record, &params) == 0);
             // The size word is corrected first, as the release refuses a record with a wrong one.
             params.lSize = sizeof params;
             releaseEdge(&params);
             return done;
         }},
        {"CreateEdgeFuncHandle",
         {Fault::ParamsSize},
         [&](QorIpImage&, QorIpImage&, LONG delta) {
             QorIpEdgeParams params{static_cast<LONG>(sizeof params) + delta, 4, 0, 0};
             const bool done = note(createEdge(&params) == 0);
             params.lSize = sizeof params;
             releaseEdge(&params);
             return done;
         }},
        {"ReleaseEdgeFuncHandle",
         {Fault::ParamsSize},
         [&](QorIpImage&, QorIpImage&, LONG delta) {
             QorIpEdgeParams params{static_cast<LONG>(sizeof params) + delta, 4, 0, 0};
             return note(releaseEdge(&params) == 0);
         }},
        {"FullColorDropFilterImage",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort, Fault::DestinationShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             // The record names the colour itself, and this case comes before the
             // SetFullColorDropInfo case in the table, so the filter has to work on a handle for
             // which no separate set call was made.
             QorIpFullColorDropParams params{static_cast<LONG>(sizeof params) + delta,
                                             drop,
                                             &colour,
                                             0,
                                             kQorIpColorDropOut,
                                             1,
                                             range};
             return note(dropImage(&d.record, &s.record, &params) == 0);
         },
         3},
        {"SetFullColorDropInfo",
         {Fault::ParamsSize},
         [&](QorIpImage&, QorIpImage&, LONG delta) {
             QorIpFullColorDropParams params{static_cast<LONG>(sizeof params) + delta,
                                             drop,
                                             &colour,
                                             0,
                                             kQorIpColorDropOut,
                                             1,
                                             range};
             return note(setDrop(&params) == 0);
         }},
        {"ReleaseFullColorDropHandle",
         {Fault::ParamsSize},
         [&](QorIpImage&, QorIpImage&, LONG delta) {
             // A sound release would end the handle the other cases use: one of its own.
             QorIpFullColorDropParams params{static_cast<LONG>(sizeof params) + delta,
                                             createDrop(&range),
                                             &colour,
                                             0,
                                             1,
                                             1,
                                             range};
             const bool done = note(releaseDrop(&params) == 0);
             // A refused release leaves the handle alive, so it is released again with the right
             // size; this also shows that the refusal did not spoil the handle.
             if (!done) {
                 params.lSize = sizeof params;
                 EXPECT_EQ(releaseDrop(&params), 0);
             }
             return done;
         }},
        {"DetectWidth",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             // The four result words start at 7, a value the loop looks for after a refusal to
             // prove that they were not written.
             QorIpDetectWidthParams params{
                 static_cast<LONG>(sizeof params) + delta, 7, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0};
             // This entry answers with a pointer instead of a status, so success is a non-null
             // result here, not 0.
             const bool done = note(detect(&s.record, &params) != nullptr);
             // The result words count as the destination.
             std::memcpy(d.bytes.data(), &params.lX, 4 * sizeof(LONG));
             return done;
         }},
        {"GammaFuncEx",
         {Fault::ParamsSize, Fault::SourceWidth, Fault::SourceShort, Fault::DestinationShort},
         [&](QorIpImage& d, QorIpImage& s, LONG delta) {
             // One table serves for all three samples, as the source is grey and the case is about
             // refusal, not about which table is used.
             QorIpGammaParams params{static_cast<LONG>(sizeof params) + delta, table, table, table};
             return note(gamma(&d.record, &s.record, &params) == 0);
         }},
    };

    for (const Call& call : calls) {
        // The empty optional comes first and stands for the sound call; it shows up as fault -1 in
        // the trace.
        for (const std::optional<Fault> fault :
             std::vector<std::optional<Fault>>{std::nullopt, Fault::ParamsSize, Fault::SourceWidth,
                                               Fault::SourceShort, Fault::DestinationShort}) {
            if (fault &&
                std::find(call.faults.begin(), call.faults.end(), *fault) == call.faults.end())
                continue;
            SCOPED_TRACE(std::string(call.entry) + " fault " +
                         std::to_string(fault ? static_cast<int>(*fault) : -1));
            // 16 by 4 pixels, 64 bytes for grey and 192 for colour. Built afresh for each run, so
            // a fault put into one record does not reach the next.
            QorIpImage source(16, 4, 8, call.sourceSamples);
            FillPattern(source, 7);
            QorIpImage destination(16, 4, call.destinationBits);
            // A fill that a write would be likely to disturb; a zeroed destination could hide an
            // entry that clears it before refusing.
            std::memset(destination.bytes.data(), 0xA5, destination.bytes.size());
            LONG delta = 0;
            if (fault == Fault::ParamsSize)
                delta = 4;
            else if (fault == Fault::SourceWidth)
                source.record.lWidth = 0;
            else if (fault == Fault::SourceShort)
                --source.record.lBufferSize;
            else if (fault == Fault::DestinationShort)
                --destination.record.lBufferSize;
            // Taken after the fill and before the call, as the bytes a refused call must leave
            // behind.
            const std::vector<BYTE> before = destination.bytes;
            // Sets reason as well as the result, through note inside the lambda.
            const bool done = call.run(destination, source, delta);
            if (!fault) {
                EXPECT_TRUE(done);
                EXPECT_EQ(reason, kQorIpSuccess);
                continue;
            }
            EXPECT_FALSE(done);
            EXPECT_EQ(reason, kQorIpBadRecord);
            // Compared as a string because entry is a char pointer, and comparing two pointers
            // would test addresses, not text. DetectWidth is set apart since its lambda copies the
            // result words over the destination's first bytes, so these differ from before even
            // when nothing was written.
            if (call.entry != std::string("DetectWidth")) {
                EXPECT_EQ(destination.bytes, before);
            } else {
                const LONG sevens[4] = {7, 7, 7, 7};
                EXPECT_EQ(std::memcmp(destination.bytes.data(), sevens, sizeof sevens), 0);
            }
        }
    }

    // The entries without image records: a null or out-of-range argument.
    EXPECT_EQ(createDrop(nullptr), nullptr);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    // The handle above was made with 10, which is accepted; 256 no longer fits in a byte and must
    // be refused.
    const LONG tooWide = 256;
    EXPECT_EQ(createDrop(&tooWide), nullptr);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    BYTE untouched[256];
    std::memset(untouched, 0x5A, sizeof untouched);
    // Too short twice and one above 65536; the gamma test further down shows 256 and 4096 being
    // accepted.
    for (const LONG length : {0, 1, 65537}) {
        EXPECT_NE(getGamma(untouched, length, 0, 0, 0, 0), 0) << length;
        EXPECT_EQ(LastError(), kQorIpBadRecord);
    }
    // The length is right here, so the refusal has to come from the third argument, 300.
    EXPECT_NE(getGamma(untouched, 256, 300, 0, 0, 0), 0);
    EXPECT_NE(getGamma(nullptr, 256, 0, 0, 0, 0), 0);
    // One check for all the refused calls above that were given this buffer: none of them may have
    // changed a byte.
    EXPECT_EQ(std::vector<BYTE>(untouched, untouched + 256), std::vector<BYTE>(256, 0x5A));
    // A non-null handle that no create call returned. The release must recognise this and refuse,
    // not treat the array as its own data.
    QorIpFullColorDropParams unknown{sizeof unknown, untouched, &colour, 0, 1, 1, range};
    EXPECT_NE(releaseDrop(&unknown), 0);
    EXPECT_EQ(LastError(), kQorIpBadRecord);

    QorIpFullColorDropParams last{sizeof last, drop, &colour, 0, 1, 1, range};
    EXPECT_EQ(releaseDrop(&last), 0);
    // The release clears the handle in the caller's record, so it cannot be used again by
    // accident.
    EXPECT_EQ(last.hDrop, nullptr);
}

// ---- Binarisation ----

TEST_F(QorIp, BinarisationGivesOneBelowTheSliceLevel) {
    const auto binalize = Bind<qorip::BinalizeRectExProc>(qorip::kBinalizeRectEx);
    QorIpImage grey(10, 1);
    // Has the values on either side of the level, 127 and 129, and the level itself: 127 gives 1,
    // while 128 already gives 0.
    const BYTE samples[10] = {0, 99, 127, 128, 129, 255, 128, 127, 200, 128};
    std::memcpy(grey.bytes.data(), samples, sizeof samples);
    QorIpImage bits(10, 1, 1);
    // Filled with ones so that the call must write the zeros itself, including the unused bits
    // behind the tenth pixel.
    std::memset(bits.bytes.data(), 0xFF, bits.bytes.size());
    QorIpBinalizeParams params{sizeof params, kQorIpBinalizeThreshold, 128, 128, 0, 0};
    ASSERT_EQ(binalize(&bits.record, &grey.record, &params), 0);
    EXPECT_EQ(LastError(), kQorIpSuccess);
    // Ink 1: 1 1 1 0 0 0 0 1 | 0 0, the six unused bits of the last byte 0.
    EXPECT_EQ(bits.bytes, (std::vector<BYTE>{0xE1, 0x00}));

    // A colour source is judged by its grey: (0,0,255) is 29.
    QorIpImage colour(2, 1, 8, 3);
    const BYTE pixels[6] = {0, 0, 255, 255, 255, 255};
    std::memcpy(colour.bytes.data(), pixels, sizeof pixels);
    QorIpImage colourBits(2, 1, 1);
    // The grey equals the level, and equal is not below, so both pixels give 0. With 30 the 29
    // falls below and the first pixel sets the top bit, 0x80; the white pixel stays 0 in both
    // runs.
    params.lSliceLevel = 29;
    ASSERT_EQ(binalize(&colourBits.record, &colour.record, &params), 0);
    EXPECT_EQ(colourBits.bytes[0], 0x00);
    params.lSliceLevel = 30;
    ASSERT_EQ(binalize(&colourBits.record, &colour.record, &params), 0);
    EXPECT_EQ(colourBits.bytes[0], 0x80);
}

TEST_F(QorIp, ErrorDiffusionKeepsTheShareOfLight) {
    const auto binalize = Bind<qorip::BinalizeRectExProc>(qorip::kBinalizeRectEx);
    QorIpBinalizeParams params{sizeof params, kQorIpBinalizeDiffusion, 128, 128, 0, 0};
    struct Level {
        BYTE sample;
        int lowest, highest;  // light pixels (0 bits) of 1024
    };
    // The bounds lie around sample / 255 of the 1024 pixels: 64 gives about 257 and 128 about 514.
    // The margin leaves the exact dot pattern open, but black and white must come out without a
    // single stray pixel.
    for (const Level level :
         {Level{0, 0, 0}, Level{64, 200, 312}, Level{128, 460, 564}, Level{255, 1024, 1024}}) {
        SCOPED_TRACE(static_cast<int>(level.sample));
        QorIpImage grey(32, 32);
        std::memset(grey.bytes.data(), level.sample, grey.bytes.size());
        QorIpImage bits(32, 32, 1);
        ASSERT_EQ(binalize(&bits.record, &grey.record, &params), 0);
        int light = 0;
        // Light pixels are the 0 bits, so the set bits are taken from 8. This counts pixels
        // exactly because 32 pixels fill four bytes with no unused bits.
        for (const BYTE byte : bits.bytes)
            light += 8 - __builtin_popcount(byte);
        EXPECT_GE(light, level.lowest);
        EXPECT_LE(light, level.highest);
    }
}

// ---- Edge emphasis ----

TEST_F(QorIp, EdgeEmphasisSharpensAStepAndLeavesFlatAreas) {
    const auto whole = Bind<qorip::EdgeFuncExProc>(qorip::kEdgeFuncEx);
    QorIpImage grey(8, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            grey.Line(y)[x] = x < 4 ? 100 : 160;
    // The call below works in place, so the untouched bytes have to be kept beforehand.
    const QorIpImage original(grey);
    QorIpEdgeParams params{sizeof params, 8, 1, 0};
    ASSERT_EQ(whole(&grey.record, &grey.record, &params), 0);
    EXPECT_EQ(params.lStarted, 0);
    // The step lies between columns 3 and 4. The dark side must fall below 100 and the light side
    // rise above 160, while columns 1 and 6, whose direct neighbours are all equal, must keep
    // their value.
    for (int y = 1; y < 4; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(grey.Line(y)[1], 100);
        EXPECT_LT(grey.Line(y)[3], 100);
        EXPECT_GT(grey.Line(y)[4], 160);
        EXPECT_EQ(grey.Line(y)[6], 160);
    }
    // The outermost lines and columns stay.
    EXPECT_EQ(std::vector<BYTE>(grey.Line(0), grey.Line(1)),
              std::vector<BYTE>(original.bytes.begin(), original.bytes.begin() + 8));
    EXPECT_EQ(grey.Line(2)[0], 100);
    EXPECT_EQ(grey.Line(2)[7], 160);
}

// Filtering a line needs the one below it, so the start holds back its last line until the next
// band arrives and the finish delivers what is left. The lines given out are 4, 1, 6 and 6,
// together the 17 of the page.
TEST_F(QorIp, EdgeEmphasisInBandsGivesTheWholeImagesBytes) {
    const auto start = Bind<qorip::EdgeFuncStartExProc>(qorip::kEdgeFuncStartEx);
    const auto cont = Bind<qorip::EdgeFuncContExProc>(qorip::kEdgeFuncContEx);
    const auto finish = Bind<qorip::EdgeFuncFinishExProc>(qorip::kEdgeFuncFinishEx);
    const auto whole = Bind<qorip::EdgeFuncExProc>(qorip::kEdgeFuncEx);
    const auto release = Bind<qorip::ReleaseEdgeFuncHandleProc>(qorip::kReleaseEdgeFuncHandle);
    struct Format {
        int samples;
        LONG order;
    };
    for (const Format format :
         {Format{1, PIXEL_ORDER}, Format{3, PIXEL_ORDER}, Format{3, LINE_ORDER}}) {
        // Folds both values into one number to tell the formats apart in a failure message.
        SCOPED_TRACE(format.samples * 10 + format.order);
        const int width = 13, height = 17;
        QorIpImage page(width, height, 8, format.samples, format.order);
        FillPattern(page, 3);
        QorIpImage expected(page);
        QorIpEdgeParams params{sizeof params, 5, 0, 5};
        ASSERT_EQ(whole(&expected.record, &expected.record, &params), 0);
        // Guards against an empty proof: if the filter changed nothing, bands and whole would
        // agree without having tested anything.
        ASSERT_NE(expected.bytes, page.bytes);

        // Bands of 5, 1, 6 and 5 lines: start and continue in place, the finish into a band one
        // line higher.
        const std::size_t line = page.LineBytes();
        std::vector<BYTE> delivered;
        int next = 0;
        // The band of a single line is the hard case: it is at once the lower neighbour of the
        // held line and the next one to be held.
        const int bands[] = {5, 1, 6, 5};
        for (int i = 0; i < 4; ++i) {
            QorIpImage band(width, bands[i], 8, format.samples, format.order);
            std::memcpy(band.bytes.data(), page.Line(next), band.bytes.size());
            next += bands[i];
            if (i < 3) {
                // The copy shares the band's buffer, so the call works in place, while the height
                // it writes back goes to the copy and leaves the source record as it was.
                ImageInfoRecord copy = band.record;
                const auto step = i == 0 ? start : cont;
                // The same params go through all the steps, as they carry the state from one band
                // to the next.
                ASSERT_EQ(step(&copy, &band.record, &params), 0) << i;
                EXPECT_EQ(params.lStarted, 1);
                EXPECT_EQ(copy.lHeight, i == 0 ? bands[i] - 1 : bands[i]);
                // Takes only the lines the call reports as done: after the start that is 4 of 5,
                // and what the buffer holds behind them is not output.
                delivered.insert(delivered.end(), band.bytes.begin(),
                                 band.bytes.begin() + line * copy.lHeight);
            } else {
                // One line more than the band, for the line still held from the band before: 5 + 1
                // = 6.
                QorIpImage last(width, bands[i] + 1, 8, format.samples, format.order);
                ASSERT_EQ(finish(&last.record, &band.record, &params), 0);
                EXPECT_EQ(params.lStarted, 0);
                EXPECT_EQ(last.record.lHeight, bands[i] + 1);
                delivered.insert(delivered.end(), last.bytes.begin(), last.bytes.end());
            }
        }
        EXPECT_EQ(delivered, expected.bytes);
        // Finishing ends the image but not the handle, which still has to be released.
        ASSERT_EQ(release(&params), 0);
    }
}

TEST_F(QorIp, ContinuingWithoutAStartIsRefused) {
    const auto cont = Bind<qorip::EdgeFuncContExProc>(qorip::kEdgeFuncContEx);
    QorIpImage band(8, 3);
    FillPattern(band, 5);
    const QorIpImage before(band);
    // A fresh record that no start has seen, so there is no held line to continue from.
    QorIpEdgeParams params{sizeof params, 4, 0, 0};
    EXPECT_NE(cont(&band.record, &band.record, &params), 0);
    EXPECT_EQ(LastError(), kQorIpBadRecord);
    // Source and destination are the same buffer here, so a refused call must have left the source
    // alone too.
    EXPECT_EQ(band.bytes, before.bytes);
}

// ---- Colour drop-out and emphasis ----

TEST_F(QorIp, ColourDropWhitensOrDarkensNearPixelsAndGreysTheRest) {
    const auto create =
        Bind<qorip::CreateFullColorDropHandleProc>(qorip::kCreateFullColorDropHandle);
    const auto set = Bind<qorip::SetFullColorDropInfoProc>(qorip::kSetFullColorDropInfo);
    const auto filter = Bind<qorip::FullColorDropFilterImageProc>(qorip::kFullColorDropFilterImage);
    const auto release =
        Bind<qorip::ReleaseFullColorDropHandleProc>(qorip::kReleaseFullColorDropHandle);
    for (const LONG order : {PIXEL_ORDER, LINE_ORDER}) {
        SCOPED_TRACE(order);
        QorIpImage colour(4, 1, 8, 3, order);
        // The first pixel is the drop colour itself and the second is 10 away in each sample,
        // exactly the range, so the limit still counts as near. The third is a much darker green,
        // the fourth blue.
        const BYTE pixels[4][3] = {{50, 200, 60}, {60, 190, 70}, {20, 60, 30}, {0, 0, 255}};
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k)
                colour.bytes[order == LINE_ORDER ? k * 4 + x : x * 3 + k] = pixels[x][k];
        const LONG range = 10;
        // Packed with the first sample in the low byte, in the same order as the samples in the
        // pixel table.
        const DWORD green = 50 | 200 << 8 | 60 << 16;
        for (const LONG mode : {kQorIpColorDropOut, kQorIpColorEmphasis}) {
            // Each mode gets a handle of its own, so nothing set for drop-out can carry over into
            // emphasis.
            QorIpFullColorDropParams params{sizeof params, create(&range), &green, 0, mode, 1,
                                            range};
            ASSERT_NE(params.hDrop, nullptr);
            ASSERT_EQ(set(&params), 0);
            QorIpImage grey(4, 1);
            ASSERT_EQ(filter(&grey.record, &colour.record, &params), 0);
            // Only the near pixels depend on the mode; the two far ones must come out with the
            // same grey in both.
            const BYTE treated = mode == kQorIpColorDropOut ? 255 : 0;
            // (20,60,30) is grey 45; (0,0,255) is 29.
            EXPECT_EQ(grey.bytes, (std::vector<BYTE>{treated, treated, 45, 29}));
            ASSERT_EQ(release(&params), 0);
        }
    }
}

// ---- Width detection ----

TEST_F(QorIp, DetectWidthAnswersItsWordsWithTheContentAgainstADarkBacking) {
    const auto detect = Bind<qorip::DetectWidthProc>(qorip::kDetectWidth);
    QorIpImage band(40, 30);
    std::memset(band.bytes.data(), 12, band.bytes.size());
    for (int y = 3; y < 23; ++y)
        for (int x = 5; x < 25; ++x)
            band.Line(y)[x] = (x + y) % 7 == 0 ? 20 : 230;  // a sheet with dark print
    band.Line(28)[35] = 255;                                // dust on the backing
    QorIpDetectWidthParams params{sizeof params, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const LPLONG answer = detect(&band.record, &params);
    // The answer points into the caller's record, so it lasts only as long as params and is not to
    // be freed.
    ASSERT_EQ(answer, &params.lX);
    EXPECT_EQ(LastError(), kQorIpSuccess);
    EXPECT_EQ(std::vector<LONG>(answer, answer + 4), (std::vector<LONG>{5, 3, 20, 20}));

    // An empty band: a non-null answer, all zeros.
    std::memset(band.bytes.data(), 12, band.bytes.size());
    // Set to something other than 0 first, so that the zeros below must have been written by this
    // call.
    params.lX = params.lY = params.lWidth = params.lHeight = 9;
    ASSERT_EQ(detect(&band.record, &params), &params.lX);
    EXPECT_EQ(std::vector<LONG>(&params.lX, &params.lX + 4), (std::vector<LONG>(4, 0)));

    // One bit: 1 is dark.
    QorIpImage bits(16, 4, 1);
    std::memset(bits.bytes.data(), 0xFF, bits.bytes.size());
    bits.Line(1)[0] = 0xF0;  // pixels 4-7 light
    bits.Line(2)[0] = 0xF0;
    ASSERT_EQ(detect(&bits.record, &params), &params.lX);
    EXPECT_EQ(std::vector<LONG>(&params.lX, &params.lX + 4), (std::vector<LONG>{4, 1, 4, 2}));
}

// ---- Gamma ----

TEST_F(QorIp, GammaTablesFollowTheirArguments) {
    // The table is reused from call to call, which works because a successful call fills it
    // completely. Arguments of 0 mean no change, so the first table maps each value to itself.
    const auto getGamma = Bind<qorip::GetGammaDataProc>(qorip::kGetGammaData);
    std::vector<BYTE> table(256);
    ASSERT_EQ(getGamma(table.data(), 256, 0, 0, 0, 0), 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(table[i], i);
    // 100 stands for a gamma of 1.0, so only the inversion shows: 200 becomes 255 - 200 = 55.
    ASSERT_EQ(getGamma(table.data(), 256, 0, 0, 100 | kQorIpGammaInvert, 0), 0);
    EXPECT_EQ(table[0], 255);
    EXPECT_EQ(table[200], 55);
    // 200 is a gamma of 2.0: 255 * sqrt(64 / 255) is about 127.7, rounded to 128. The end point
    // 255 stays where it is.
    ASSERT_EQ(getGamma(table.data(), 256, 0, 0, 200, 0), 0);  // square root
    EXPECT_EQ(table[64], 128);
    EXPECT_EQ(table[255], 255);
    // Adds 20 to each value and then applies the upper limit: 230 + 20 = 250 is cut to 240.
    ASSERT_EQ(getGamma(table.data(), 256, 20, 0, 0, 240), 0);  // brighter, held to 240
    EXPECT_EQ(table[0], 20);
    EXPECT_EQ(table[100], 120);
    EXPECT_EQ(table[230], 240);
    // 64 adds half to the slope around 128: 64 becomes 128 - 64 * 1.5 = 32, and 10 would become
    // -49 and is held at 0.
    ASSERT_EQ(getGamma(table.data(), 256, 0, 64, 0, 0), 0);  // contrast 1.5 about the middle
    EXPECT_EQ(table[128], 128);
    EXPECT_EQ(table[64], 32);
    EXPECT_EQ(table[10], 0);
    // A longer table takes wider input values but still yields bytes, so 4096 steps are spread
    // over 0 to 255 and the middle, 2048, lands on 128.
    std::vector<BYTE> wide(4096);
    ASSERT_EQ(getGamma(wide.data(), 4096, 0, 0, 0, 0), 0);
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[2048], 128);
    EXPECT_EQ(wide[4095], 255);
}

TEST_F(QorIp, GammaMapsInPlaceThroughTheTablesOfEachSample) {
    const auto gamma = Bind<qorip::GammaFuncExProc>(qorip::kGammaFuncEx);
    // Three tables with clearly different results, so that a sample sent through the wrong one is
    // noticed.
    BYTE inverse[256], flat[256], full[256];
    for (int i = 0; i < 256; ++i) {
        inverse[i] = static_cast<BYTE>(255 - i);
        flat[i] = 0;
        full[i] = 255;
    }
    QorIpImage grey(5, 2);
    FillPattern(grey, 9);
    const QorIpImage original(grey);
    // A grey image uses only the first table; the other two may be null.
    QorIpGammaParams params{sizeof params, inverse, nullptr, nullptr};
    ASSERT_EQ(gamma(&grey.record, &grey.record, &params), 0);
    for (std::size_t i = 0; i < grey.bytes.size(); ++i)
        EXPECT_EQ(grey.bytes[i], 255 - original.bytes[i]);

    for (const LONG order : {PIXEL_ORDER, LINE_ORDER}) {
        SCOPED_TRACE(order);
        QorIpImage colour(3, 2, 8, 3, order);
        FillPattern(colour, 11);
        const QorIpImage before(colour);
        QorIpGammaParams tables{sizeof tables, inverse, flat, full};
        ASSERT_EQ(gamma(&colour.record, &colour.record, &tables), 0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                for (int k = 0; k < 3; ++k) {
                    // In line order a line holds three runs of 3 bytes, in pixel order three
                    // triples. For x 1, y 1, k 2 that gives 9 + 6 + 1 = 16 in the first case and 9
                    // + 3 + 2 = 14 in the second.
                    const std::size_t at =
                        y * colour.LineBytes() + (order == LINE_ORDER ? k * 3 + x : x * 3 + k);
                    const int expected = k == 0 ? 255 - before.bytes[at] : k == 1 ? 0 : 255;
                    EXPECT_EQ(colour.bytes[at], expected) << x << "," << y << "," << k;
                }
        // Colour needs all three tables.
        QorIpGammaParams greyOnly{sizeof greyOnly, inverse, nullptr, nullptr};
        EXPECT_NE(gamma(&colour.record, &colour.record, &greyOnly), 0);
        EXPECT_EQ(LastError(), kQorIpBadRecord);
    }
}

}  // namespace
