// Pictures from a module's resources: LoadBitmapA and LoadImageA find a one-bit bitmap of a
// library by number, by "#number" or by name (without regard to case) in the resource table
// it exports, and turn it into a monochrome bitmap whatever order its rows and colours come
// in. Missing, faulty and unsupported pictures are refused with Windows' errors. FindResourceA
// finds any resource by name and type under the same rules.
#include "DrawingTestMachine.h"

namespace {

class BitmapResources : public DrawingTestMachine {
protected:
    static std::filesystem::path FixtureFolder() { return TOVEX_PLATFORM_FIXTURES; }

    void SetUp() override {
        DrawingTestMachine::SetUp();
        SetEnvironment("TOVEX_LIBRARY_PATH", FixtureFolder().string());
        library_ = LoadLibraryA("Fixture.dll");
        ASSERT_NE(library_, nullptr);
    }

    void TearDown() override {
        if (library_ != nullptr)
            FreeLibrary(library_);
        DrawingTestMachine::TearDown();
    }

    // The picture's pixels, or nothing when it does not load.
    std::vector<std::string> Load(LPCSTR name) {
        HBITMAP picture = LoadBitmapA(library_, name);
        if (picture == nullptr)
            return {};
        KeepObject(picture);
        HDC surface = Surface();
        EXPECT_NE(SelectObject(surface, picture), nullptr);
        return Pixels(surface, picture);
    }

    HMODULE library_ = nullptr;
};

TEST_F(BitmapResources, APictureIsFoundByNumberOrName) {
    const std::vector<std::string> stripes = {"#.#.#.#.#.", "##########", ".........."};
    EXPECT_EQ(Load(MAKEINTRESOURCEA(7)), stripes);
    EXPECT_EQ(Load("#7"), stripes);
    // Rows top first and the colours the other way round.
    const std::vector<std::string> corner = {"#..", ".##"};
    EXPECT_EQ(Load("Corner"), corner);
    EXPECT_EQ(Load("CORNER"), corner);
}

TEST_F(BitmapResources, LoadImageTakesBitmapsAtTheirOwnSize) {
    for (int side : {0, 10}) {
        HANDLE picture =
            LoadImageA(library_, MAKEINTRESOURCEA(7), IMAGE_BITMAP, side, 0, LR_MONOCHROME);
        ASSERT_NE(picture, nullptr) << side;
        KeepObject(picture);
        BITMAP description{};
        ASSERT_NE(GetObjectA(picture, sizeof description, &description), 0);
        EXPECT_EQ(description.bmWidth, 10);
        EXPECT_EQ(description.bmHeight, 3);
        EXPECT_EQ(description.bmBitsPixel, 1);
    }
}

TEST_F(BitmapResources, MissingFaultyAndUnsupportedPicturesAreRefused) {
    struct Case {
        const char* what;
        HMODULE module;  // null: the fixture library
        LPCSTR name;
        UINT type;
        int width;
        UINT flags;
        DWORD error;
    };
    const Case cases[] = {
        {"a number it lacks", nullptr, MAKEINTRESOURCEA(6), IMAGE_BITMAP, 0, 0,
         ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a name it lacks", nullptr, "Stripes", IMAGE_BITMAP, 0, 0, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a module without resources", GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7), IMAGE_BITMAP,
         0, 0, ERROR_RESOURCE_DATA_NOT_FOUND},
        {"four bits a pixel, its colour table cut short", nullptr, MAKEINTRESOURCEA(8),
         IMAGE_BITMAP, 0, 0, ERROR_INVALID_DATA},
        {"rows missing", nullptr, MAKEINTRESOURCEA(9), IMAGE_BITMAP, 0, 0, ERROR_INVALID_DATA},
        {"an icon of a bitmap's number", nullptr, MAKEINTRESOURCEA(7), IMAGE_ICON, 0, 0,
         ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a cursor", nullptr, MAKEINTRESOURCEA(7), IMAGE_CURSOR, 0, 0, ERROR_NOT_SUPPORTED},
        {"from a file", nullptr, MAKEINTRESOURCEA(7), IMAGE_BITMAP, 0, 0x10, ERROR_NOT_SUPPORTED},
        {"stretched", nullptr, MAKEINTRESOURCEA(7), IMAGE_BITMAP, 20, 0, ERROR_NOT_SUPPORTED},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        HANDLE picture = LoadImageA(c.module != nullptr ? c.module : library_, c.name, c.type,
                                    c.width, 0, c.flags);
        EXPECT_EQ(picture, nullptr) << c.what;
        if (picture != nullptr)
            KeepObject(picture);
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
}

TEST_F(BitmapResources, FindResourceFindsByNameAndType) {
    struct Case {
        const char* what;
        HMODULE module;  // null: the fixture library
        LPCSTR name;
        LPCSTR type;
        DWORD error;  // 0: found
    };
    const Case cases[] = {
        {"a number", nullptr, MAKEINTRESOURCEA(7), RT_BITMAP, 0},
        {"a name in other case", nullptr, "CORNER", RT_BITMAP, 0},
        {"the type as \"#2\"", nullptr, "Corner", "#2", 0},
        {"a name it lacks", nullptr, "Stripes", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a type it lacks", nullptr, "Corner", RT_DIALOG, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {"a module without resources", GetModuleHandleA(nullptr), MAKEINTRESOURCEA(7), RT_BITMAP,
         ERROR_RESOURCE_DATA_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        HRSRC found = FindResourceA(c.module != nullptr ? c.module : library_, c.name, c.type);
        EXPECT_EQ(found != nullptr, c.error == 0) << c.what;
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
        }
    }
}

}  // namespace
