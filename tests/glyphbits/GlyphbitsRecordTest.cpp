// The request record and the exports: the four exports are found by name and by ordinals 1-4;
// only the three sizes of the record are accepted, the library reads nothing beyond the size
// declared and writes nothing into a record that has no write-back flag; requests that cannot
// be drawn are refused with 87 before anything is made or written.
#include <cstring>
#include <memory>

#include "GlyphbitsMachine.h"

namespace {

class GlyphbitsRecord : public GlyphbitsMachine {};

TEST_F(GlyphbitsRecord, ExportsAreFoundByNameAndByOrdinal) {
    const char* const names[] = {"Glyphbits", "GlyphbitsEx", "GlyphbitsIndirect", "GlyphbitsAuto"};
    for (WORD ordinal = 1; ordinal <= 4; ++ordinal) {
        const FARPROC byName = GetProcAddress(library_, names[ordinal - 1]);
        ASSERT_NE(byName, nullptr) << names[ordinal - 1];
        EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(ordinal)), byName) << ordinal;
    }
    EXPECT_EQ(GetProcAddress(library_, MAKEINTRESOURCEA(5)), nullptr);
}

TEST_F(GlyphbitsRecord, OnlyTheThreeSizesAreAccepted) {
    struct Case {
        DWORD size;
        bool accepted;
    };
    const Case cases[] = {
        {GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE, true},
        {GLYPHBITS_PARAMS_SIZE_TO_CHAREXTRA, true},
        {GLYPHBITS_PARAMS_SIZE_FULL, true},
        {GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE - 1, false},
        {GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE + 1, false},
        {GLYPHBITS_PARAMS_SIZE_TO_CHAREXTRA - 1, false},
        {GLYPHBITS_PARAMS_SIZE_TO_CHAREXTRA + 1, false},
        {GLYPHBITS_PARAMS_SIZE_FULL - 1, false},
        {GLYPHBITS_PARAMS_SIZE_FULL + 1, false},
        {68, false},  // the sizes of a 32-bit build
        {72, false},
        {76, false},
        {0, false},
    };
    const std::size_t objectsBefore = ObjectsInUse();
    for (const Case& c : cases) {
        OutputRows output(kDisplayHeight, kDisplayPitch);
        GlyphbitsParams request = Request(output, "Ok", kPackagedFace, 16, kDisplayWidth);
        request.cbSize = c.size;
        GlyphbitsParams before;
        std::memcpy(static_cast<void*>(&before), &request, sizeof request);
        const DWORD result = indirect_(&request);
        if (c.accepted) {
            EXPECT_EQ(result, 0u) << c.size;
            EXPECT_TRUE(output.AnyInk(0, 0, kDisplayWidth, kDisplayHeight)) << c.size;
        } else {
            EXPECT_EQ(result, static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.size;
            EXPECT_EQ(output.Bytes(), OutputRows(kDisplayHeight, kDisplayPitch).Bytes()) << c.size;
        }
        EXPECT_EQ(std::memcmp(&request, &before, sizeof request), 0) << c.size;
    }
    EXPECT_EQ(ObjectsInUse(), objectsBefore);
}

// The shortest record in a block of exactly its size: reading a byte beyond it would be caught
// by the address sanitizer. Its fields are the shortest record's; a longer record with the
// same first fields but a large character extra renders differently, so the extra was not
// taken from beyond the end.
TEST_F(GlyphbitsRecord, TheShortestRecordIsReadOnlyToItsEnd) {
    OutputRows shortOutput(kDisplayHeight, kDisplayPitch);
    GlyphbitsParams full = Request(shortOutput, "Ok", kPackagedFace, 16, kDisplayWidth);
    full.cbSize = GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE;
    auto block = std::make_unique<BYTE[]>(GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE);
    std::memcpy(block.get(), &full, GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE);
    EXPECT_EQ(indirect_(reinterpret_cast<GlyphbitsParams*>(block.get())), 0u);

    OutputRows plain(kDisplayHeight, kDisplayPitch);
    GlyphbitsParams withoutExtra = Request(plain, "Ok", kPackagedFace, 16, kDisplayWidth);
    EXPECT_EQ(indirect_(&withoutExtra), 0u);
    EXPECT_EQ(shortOutput.Bytes(), plain.Bytes());

    OutputRows spaced(kDisplayHeight, kDisplayPitch);
    GlyphbitsParams withExtra = Request(spaced, "Ok", kPackagedFace, 16, kDisplayWidth);
    withExtra.nCharExtra = 20;
    EXPECT_EQ(indirect_(&withExtra), 0u);
    EXPECT_NE(spaced.Bytes(), plain.Bytes());
}

// A text that cannot fit: only the full record with its flag set gets the height written.
TEST_F(GlyphbitsRecord, OnlyTheFullRecordWritesTheNeededHeight) {
    struct Case {
        DWORD size;
        DWORD updateHeight;
        bool written;
    };
    const Case cases[] = {
        {GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE, 1, false},
        {GLYPHBITS_PARAMS_SIZE_TO_CHAREXTRA, 1, false},
        {GLYPHBITS_PARAMS_SIZE_FULL, 1, true},
        {GLYPHBITS_PARAMS_SIZE_FULL, 0, false},
    };
    const std::string text(60, 'W');
    for (const Case& c : cases) {
        OutputRows output(kDisplayHeight, kDisplayPitch);
        GlyphbitsParams request = Request(output, text.c_str(), kPackagedFace, 16, kDisplayWidth);
        request.cbSize = c.size;
        request.bUpdateHeight = c.updateHeight;
        EXPECT_EQ(indirect_(&request), GLYPHBITS_TEXT_TRUNCATED) << c.size;
        if (c.written)
            EXPECT_GT(request.nHeight, kDisplayHeight);
        else
            EXPECT_EQ(request.nHeight, kDisplayHeight) << c.size;
    }
}

// What cannot be drawn without writing where the caller did not mean to.
TEST_F(GlyphbitsRecord, UndrawableRequestsAreRefusedBeforeAnythingIsDone) {
    struct Case {
        const char* what;
        void (*spoil)(GlyphbitsParams&);
    };
    const Case cases[] = {
        {"no output", [](GlyphbitsParams& r) { r.lpBits = nullptr; }},
        {"no text", [](GlyphbitsParams& r) { r.lpszText = nullptr; }},
        {"pitch 0", [](GlyphbitsParams& r) { r.nBytesPerLine = 0; }},
        {"negative pitch", [](GlyphbitsParams& r) { r.nBytesPerLine = -40; }},
        {"width 0", [](GlyphbitsParams& r) { r.nWidth = 0; }},
        {"negative width", [](GlyphbitsParams& r) { r.nWidth = -160; }},
        {"height 0", [](GlyphbitsParams& r) { r.nHeight = 0; }},
        {"negative height", [](GlyphbitsParams& r) { r.nHeight = -32; }},
    };
    const std::size_t objectsBefore = ObjectsInUse();
    for (const Case& c : cases) {
        OutputRows output(kDisplayHeight, kDisplayPitch);
        GlyphbitsParams request = Request(output, "Ok", kPackagedFace, 16, kDisplayWidth);
        c.spoil(request);
        EXPECT_EQ(indirect_(&request), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what;
        EXPECT_EQ(output.Bytes(), OutputRows(kDisplayHeight, kDisplayPitch).Bytes()) << c.what;
    }
    EXPECT_EQ(indirect_(nullptr), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    OutputRows output(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbits_(output.Data(), nullptr, kPackagedFace, DEFAULT_CHARSET, 16, kDisplayWidth,
                         kDisplayHeight, kDisplayPitch),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(auto_(output.Data(), "Ok", kPackagedFace, DEFAULT_CHARSET, kDisplayWidth,
                    kDisplayHeight, -1),
              static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(output.Bytes(), OutputRows(kDisplayHeight, kDisplayPitch).Bytes());
    EXPECT_EQ(ObjectsInUse(), objectsBefore);
}

// GlyphbitsEx is GlyphbitsIndirect of a full record with its ten values, Glyphbits the same
// without a picture.
TEST_F(GlyphbitsRecord, TheShortExportsRenderAsTheFullRecord) {
    OutputRows indirect(kDisplayHeight, kDisplayPitch);
    GlyphbitsParams request = Request(indirect, "Scanning...", kPackagedFace, 14, kDisplayWidth);
    request.lpszBitmap = MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING);
    ASSERT_EQ(indirect_(&request), 0u);

    OutputRows ex(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbitsEx_(nullptr, MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING), ex.Data(),
                           "Scanning...", kPackagedFace, DEFAULT_CHARSET, 14, kDisplayWidth,
                           kDisplayHeight, kDisplayPitch),
              0u);
    EXPECT_EQ(ex.Bytes(), indirect.Bytes());

    OutputRows plainIndirect(kDisplayHeight, kDisplayPitch);
    GlyphbitsParams plainRequest =
        Request(plainIndirect, "Scanning...", kPackagedFace, 14, kDisplayWidth);
    ASSERT_EQ(indirect_(&plainRequest), 0u);
    OutputRows plain(kDisplayHeight, kDisplayPitch);
    EXPECT_EQ(glyphbits_(plain.Data(), "Scanning...", kPackagedFace, DEFAULT_CHARSET, 14,
                         kDisplayWidth, kDisplayHeight, kDisplayPitch),
              0u);
    EXPECT_EQ(plain.Bytes(), plainIndirect.Bytes());
    EXPECT_NE(plain.Bytes(), ex.Bytes());
}

}  // namespace
