// Failures and fallbacks: a canvas too large to allocate gives 8, a machine without a usable
// font gives the platform's error; a face that is not installed is drawn with DejaVu Sans and a
// picture that does not load is left out. A failed call leaves the output as it was and every
// call releases every drawing object it made.
#include <fstream>

#include "GlyphbitsMachine.h"

namespace {

class GlyphbitsFailure : public GlyphbitsMachine {
protected:
    // Only fonts of `folder` (and none of the machine's) can be found.
    void UseFontFolder(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        SetEnvironment("TOVEX_FONT_PATH", folder.string());
    }
};

TEST_F(GlyphbitsFailure, ACanvasTooLargeToAllocateGivesOutOfMemory) {
    const std::size_t objectsBefore = ObjectsInUse();
    OutputRows output(2, 4);
    GlyphbitsParams request = Request(output, "Ok", kPackagedFace, 16, 100000);
    request.nHeight = 100000;  // 1.25 GB of pixels; the buffer is never reached
    EXPECT_EQ(indirect_(&request), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_EQ(output.Bytes(), OutputRows(2, 4).Bytes());
    EXPECT_EQ(ObjectsInUse(), objectsBefore);
}

TEST_F(GlyphbitsFailure, NoUsableFontGivesTheFontError) {
    struct Case {
        const char* what;
        const char* fileContents;  // a file named like the packaged font, or none
    };
    const Case cases[] = {
        {"no font file at all", nullptr},
        {"a damaged font file", "not a font"},
    };
    const std::size_t objectsBefore = ObjectsInUse();
    for (const Case& c : cases) {
        const auto folder = Scratch() / c.what;
        UseFontFolder(folder);
        if (c.fileContents != nullptr)
            std::ofstream(folder / "DejaVuSans.ttf") << c.fileContents;
        OutputRows output(kDisplayHeight, kDisplayPitch);
        EXPECT_EQ(glyphbitsEx_(nullptr, MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING),
                               output.Data(), "Scanning...", "MS Sans Serif", DEFAULT_CHARSET, 16,
                               kDisplayWidth, kDisplayHeight, kDisplayPitch),
                  static_cast<DWORD>(ERROR_FILE_NOT_FOUND))
            << c.what;
        EXPECT_EQ(output.Bytes(), OutputRows(kDisplayHeight, kDisplayPitch).Bytes()) << c.what;
        EXPECT_EQ(auto_(output.Data(), "Scanning...", "MS Sans Serif", DEFAULT_CHARSET,
                        kDisplayWidth, kDisplayHeight, kDisplayPitch),
                  static_cast<DWORD>(ERROR_FILE_NOT_FOUND))
            << c.what;
    }
    EXPECT_EQ(ObjectsInUse(), objectsBefore);
}

TEST_F(GlyphbitsFailure, AFaceThatIsNotInstalledIsDrawnWithDejaVuSans) {
    OutputRows packaged(kDisplayHeight, kDisplayPitch);
    ASSERT_EQ(glyphbits_(packaged.Data(), "Scanning...", kPackagedFace, DEFAULT_CHARSET, 16,
                         kDisplayWidth, kDisplayHeight, kDisplayPitch),
              0u);
    for (LPCSTR face : {"MS Sans Serif", "No Such Face", "", static_cast<LPCSTR>(nullptr)}) {
        OutputRows output(kDisplayHeight, kDisplayPitch);
        EXPECT_EQ(glyphbits_(output.Data(), "Scanning...", face, DEFAULT_CHARSET, 16, kDisplayWidth,
                             kDisplayHeight, kDisplayPitch),
                  0u);
        EXPECT_EQ(output.Bytes(), packaged.Bytes()) << (face != nullptr ? face : "(null)");
    }
}

TEST_F(GlyphbitsFailure, APictureThatDoesNotLoadIsLeftOut) {
    OutputRows textOnly(kDisplayHeight, kDisplayPitch);
    ASSERT_EQ(glyphbits_(textOnly.Data(), "Scanning...", kPackagedFace, DEFAULT_CHARSET, 16,
                         kDisplayWidth, kDisplayHeight, kDisplayPitch),
              0u);
    struct Case {
        const char* what;
        HMODULE module;
        LPCSTR picture;
    };
    const Case cases[] = {
        {"a number the library lacks", nullptr, MAKEINTRESOURCEA(32512)},
        {"a name the library lacks", nullptr, "PAGE"},
        {"a module without pictures", GetModuleHandleA(nullptr),
         MAKEINTRESOURCEA(GLYPHBITS_PICTURE_PAGE_ENTERING)},
    };
    const std::size_t objectsBefore = ObjectsInUse();
    for (const Case& c : cases) {
        OutputRows output(kDisplayHeight, kDisplayPitch);
        EXPECT_EQ(glyphbitsEx_(c.module, c.picture, output.Data(), "Scanning...", kPackagedFace,
                               DEFAULT_CHARSET, 16, kDisplayWidth, kDisplayHeight, kDisplayPitch),
                  0u)
            << c.what;
        EXPECT_EQ(output.Bytes(), textOnly.Bytes()) << c.what;
    }
    EXPECT_EQ(ObjectsInUse(), objectsBefore);
}

}  // namespace
