// Resources from a resource script: the fixture library's script (fixtures/DialogFixture.rc)
// goes through windres and restable into its resource table, and LoadStringA, LoadImageA,
// LoadIconA, GetIconInfo, DrawIconEx and DestroyIcon read it. Faulty icons are refused; the
// converter refuses a compiled script that does not hold whole records or names a resource
// twice.
#include <fstream>

#include "DrawingTestMachine.h"
#include "support/HelperProcess.h"

namespace {

// Loads the fixture library anew for each test and checks its strings, bitmaps and icons by the
// text, pixels and error codes they give. SetUp must put the fixture folder in TOVEX_LIBRARY_PATH
// before it calls LoadLibraryA; library_ then serves the lookups until TearDown frees it.
// ColourSurface gives a background of known colour to draw on, and ColourPixels reads a bitmap
// back through a memory DC. The converter is tested apart from this, as a program of its own:
// Record builds the bytes of a .res file, Convert runs restable on them, and the test looks at the
// exit code, the errors and the table.
class ScriptResources : public DrawingTestMachine {
protected:
    void SetUp() override {
        DrawingTestMachine::SetUp();
        SetEnvironment("TOVEX_LIBRARY_PATH",
                       std::filesystem::path(TOVEX_PLATFORM_FIXTURES).string());
        library_ = LoadLibraryA("DialogFixture.dll");
        ASSERT_NE(library_, nullptr);
    }

    void TearDown() override {
        // gtest runs TearDown even after a fatal failure in SetUp, so library_ may still be null
        // here.
        if (library_ != nullptr)
            FreeLibrary(library_);
        DrawingTestMachine::TearDown();
    }

    // A memory DC on a top-down 32-bit DIB section of width x height filled with `colour`.
    HDC ColourSurface(int width, int height, COLORREF colour) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        EXPECT_NE(section, nullptr);
        KeepObject(section);
        HDC surface = Surface();
        SelectObject(surface, section);
        const RECT all{0, 0, width, height};
        HBRUSH brush = CreateSolidBrush(colour);
        FillRect(surface, &all, brush);
        DeleteObject(brush);
        return surface;
    }

    // The pixels of a colour bitmap, top row first.
    std::vector<COLORREF> ColourPixels(HBITMAP bitmap) {
        BITMAP description{};
        EXPECT_EQ(GetObjectA(bitmap, sizeof description, &description),
                  static_cast<int>(sizeof description));
        HDC surface = Surface();
        // The bitmap must not be selected elsewhere when this is called, because it can live in
        // only one surface. It is taken out again below so that the caller can select it or read
        // it once more.
        HGDIOBJ old = SelectObject(surface, bitmap);
        std::vector<COLORREF> pixels;
        for (int y = 0; y < description.bmHeight; ++y)
            for (int x = 0; x < description.bmWidth; ++x)
                pixels.push_back(GetPixel(surface, x, y));
        SelectObject(surface, old);
        return pixels;
    }

    HMODULE library_ = nullptr;
};

TEST_F(ScriptResources, StringsComeFromTheScriptsStringTable) {
    struct Row {
        UINT id;
        int length;
        std::string text;
    };
    // String tables are stored in blocks of 16, block = id / 16 + 1: ids 1 to 3 fall in block 1,
    // 20 in block 2, 33 in block 3. Id 3 thus misses inside a block that exists.
    const Row rows[] = {
        {1, 4, "Scan"}, {2, 7, "Preview"}, {20, 12, "Second block"}, {3, 0, ""}, {33, 0, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        // Starts as "x" so that a call that leaves the buffer alone fails the rows that expect an
        // empty string.
        char buffer[32] = "x";
        EXPECT_EQ(LoadStringA(library_, row.id, buffer, sizeof buffer), row.length);
        EXPECT_EQ(std::string(buffer), row.text);
    }
}

TEST_F(ScriptResources, AnEightBitBitmapLoadsInColourWithItsGreysAndCornerMapped) {
    constexpr COLORREF kMagenta = RGB(255, 0, 255), kDark = RGB(128, 128, 128),
                       kLight = RGB(192, 192, 192), kBlue = RGB(0, 0, 255);
    const COLORREF window = GetSysColor(COLOR_WINDOW), face = GetSysColor(COLOR_3DFACE),
                   shadow = GetSysColor(COLOR_3DSHADOW);
    struct Case {
        const char* what;
        UINT flags;
        std::vector<COLORREF>
            pixels;  // top row, then bottom row (whose first pixel is first in memory)
    };
    // The rows are stored bottom first, so the first pixel in memory is the bottom left one, entry
    // 4 of each list counting from 0: magenta. LR_LOADTRANSPARENT replaces that colour wherever it
    // occurs, so the top right pixel changes as well.
    const Case cases[] = {
        {"as it is",
         LR_DEFAULTCOLOR,
         {kBlue, kLight, kDark, kMagenta, kMagenta, kDark, kLight, kBlue}},
        {"as a DIB section",
         LR_CREATEDIBSECTION,
         {kBlue, kLight, kDark, kMagenta, kMagenta, kDark, kLight, kBlue}},
        {"greys to 3D colours",
         LR_LOADMAP3DCOLORS,
         {kBlue, face, shadow, kMagenta, kMagenta, shadow, face, kBlue}},
        {"the first pixel's colour to the window's",
         LR_LOADTRANSPARENT,
         {kBlue, kLight, kDark, window, window, kDark, kLight, kBlue}},
        // Both: the first pixel's colour becomes the face colour.
        {"both",
         LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT,
         {kBlue, face, shadow, face, face, shadow, face, kBlue}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bitmap = static_cast<HBITMAP>(
            LoadImageA(library_, MAKEINTRESOURCEA(300), IMAGE_BITMAP, 0, 0, c.flags));
        ASSERT_NE(bitmap, nullptr);
        KeepObject(bitmap);
        BITMAP description{};
        ASSERT_NE(GetObjectA(bitmap, sizeof description, &description), 0);
        EXPECT_EQ(description.bmWidth, 4);
        EXPECT_EQ(description.bmHeight, 2);
        EXPECT_EQ(description.bmBitsPixel, 32);
        EXPECT_EQ(ColourPixels(bitmap), c.pixels);
    }
    // LR_MONOCHROME: the nearer of black and white (only the blue is nearer black).
    auto mono = static_cast<HBITMAP>(
        LoadImageA(library_, MAKEINTRESOURCEA(300), IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
    ASSERT_NE(mono, nullptr);
    KeepObject(mono);
    HDC surface = Surface();
    SelectObject(surface, mono);
    // Magenta has two full channels of three, and dark grey's 128 lies just above the middle of 0
    // to 255, so both go white; blue has one full channel and goes black.
    EXPECT_EQ(Pixels(surface, mono), (std::vector<std::string>{"#...", "...#"}));
}

TEST_F(ScriptResources, AnIconGroupGivesTheBestSizeAndDrawsThroughItsMask) {
    struct Case {
        const char* what;
        int cx;
        UINT flags;
        int side;
        COLORREF colour;
    };
    // The colour tells which image was taken: the 16-pixel one is blue, the 32-pixel one red. A
    // request for 20 is 4 away from 16 and 12 from 32, so the blue one is stretched to 20; 48 is
    // nearer to 32, so there it is the red one.
    const Case cases[] = {
        {"the system size", 0, LR_DEFAULTSIZE, 32, RGB(255, 0, 0)},
        {"16 asked for", 16, 0, 16, RGB(0, 0, 255)},
        {"20 asked for: the nearest, stretched", 20, 0, 20, RGB(0, 0, 255)},
        {"48 asked for: the nearest, stretched", 48, 0, 48, RGB(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto icon =
            static_cast<HICON>(LoadImageA(library_, "MainIcon", IMAGE_ICON, c.cx, c.cx, c.flags));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        KeepObject(info.hbmMask);
        KeepObject(info.hbmColor);
        EXPECT_TRUE(info.fIcon);
        BITMAP mask{}, colour{};
        ASSERT_NE(GetObjectA(info.hbmMask, sizeof mask, &mask), 0);
        ASSERT_NE(GetObjectA(info.hbmColor, sizeof colour, &colour), 0);
        EXPECT_EQ(mask.bmWidth, c.side);
        EXPECT_EQ(mask.bmHeight, c.side);
        EXPECT_EQ(mask.bmBitsPixel, 1);
        EXPECT_EQ(colour.bmWidth, c.side);
        EXPECT_EQ(colour.bmBitsPixel, 32);
        // Drawn on green at (1, 1): the left half shows the green, the right half the colour.
        HDC surface = ColourSurface(c.side + 2, c.side + 2, RGB(0, 128, 0));
        // Sizes of 0 without DI_DEFAULTSIZE draw the icon at its own size. For a side of 16 it
        // covers pixels 1 to 16 of an 18 x 18 surface, so (1, 1) is its transparent corner, (16,
        // 16) its last coloured pixel, and (17, 17) lies outside it.
        EXPECT_TRUE(DrawIconEx(surface, 1, 1, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(GetPixel(surface, 1, 1), RGB(0, 128, 0));
        EXPECT_EQ(GetPixel(surface, c.side, c.side), c.colour);
        EXPECT_EQ(GetPixel(surface, c.side + 1, c.side + 1), RGB(0, 128, 0));
        // The mask alone: black where the image shows.
        EXPECT_TRUE(DrawIconEx(surface, 1, 1, icon, 0, 0, 0, nullptr, DI_MASK));
        EXPECT_EQ(GetPixel(surface, c.side, c.side), RGB(0, 0, 0));
        EXPECT_TRUE(DestroyIcon(icon));
        // LoadImageA without LR_SHARED made an icon of the program's own, so the first call really
        // destroyed it and the handle is now refused.
        EXPECT_FALSE(DestroyIcon(icon));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_CURSOR_HANDLE));
    }
}

TEST_F(ScriptResources, LoadIconSharesItsIconAndTheSystemIconsExist) {
    HICON first = LoadIconA(library_, "MAINICON");
    ASSERT_NE(first, nullptr);
    // Names match without regard to case, and sharing goes by the resource, so another spelling
    // gives the same handle.
    EXPECT_EQ(LoadIconA(library_, "mainicon"), first);
    // A shared icon outlives DestroyIcon.
    EXPECT_TRUE(DestroyIcon(first));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(first, &info));
    KeepObject(info.hbmMask);
    KeepObject(info.hbmColor);
    BITMAP colour{};
    ASSERT_NE(GetObjectA(info.hbmColor, sizeof colour, &colour), 0);
    EXPECT_EQ(colour.bmWidth, 32);
    // Neither is it a GDI object.
    EXPECT_FALSE(DeleteObject(first));
    HICON application = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_NE(application, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), application);
}

TEST_F(ScriptResources, FaultyIconsAreRefusedAndLeaveNothingBehind) {
    struct Case {
        const char* what;
        LPCSTR name;
        DWORD error;
    };
    // A missing image inside a group gives the same error as a missing group, while data that is
    // there but faulty gives ERROR_INVALID_DATA. Resource 300 exists as a bitmap; the lookup goes
    // by type as well as name, so it is not found as an icon.
    const Case cases[] = {
        {"a group naming an icon the library lacks", "MissingIcon", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"an icon whose mask runs past its end", "CutIcon", ERROR_INVALID_DATA},
        {"a group the library lacks", "NoSuchIcon", ERROR_RESOURCE_NAME_NOT_FOUND},
        {"a group that is a bitmap", MAKEINTRESOURCEA(300), ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(0);
        EXPECT_EQ(LoadImageA(library_, c.name, IMAGE_ICON, 0, 0, LR_DEFAULTSIZE), nullptr);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(LoadIconA(library_, c.name), nullptr);
    }
    EXPECT_FALSE(GetIconInfo(nullptr, nullptr));
    // A live handle of the wrong kind: the icon calls must check what a handle is, not just that
    // it exists.
    HBITMAP notAnIcon = CreateCompatibleBitmap(Surface(), 2, 2);
    KeepObject(notAnIcon);
    EXPECT_FALSE(DestroyIcon(reinterpret_cast<HICON>(notAnIcon)));
    EXPECT_FALSE(DrawIconEx(Surface(), 0, 0, reinterpret_cast<HICON>(notAnIcon), 0, 0, 0, nullptr,
                            DI_NORMAL));
}

TEST_F(ScriptResources, AMonochromeCursorKeepsItsPlanesAndHotSpot) {
    // 16 x 2: the AND plane transparent on the left byte, the XOR plane white on the right.
    const BYTE andPlane[] = {0xFF, 0x00, 0xFF, 0x00};
    const BYTE xorPlane[] = {0x00, 0xFF, 0x00, 0xFF};
    HCURSOR cursor = CreateCursor(nullptr, 3, 1, 16, 2, andPlane, xorPlane);
    ASSERT_NE(cursor, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(cursor, &info));
    KeepObject(info.hbmMask);
    EXPECT_FALSE(info.fIcon);
    EXPECT_EQ(info.xHotspot, 3u);
    EXPECT_EQ(info.yHotspot, 1u);
    // Without a colour bitmap, hbmMask holds both planes: 2 rows of AND bits, then 2 of XOR bits,
    // so it is 16 x 4. Set bits read as '.', so 0xFF 0x00 gives eight dots and then eight '#'.
    EXPECT_EQ(info.hbmColor, nullptr);
    HDC surface = Surface();
    SelectObject(surface, info.hbmMask);
    // The mask above the image, twice the height.
    EXPECT_EQ(Pixels(surface, info.hbmMask),
              (std::vector<std::string>{"........########", "........########", "########........",
                                        "########........"}));
    EXPECT_TRUE(DestroyCursor(cursor));
    EXPECT_EQ(CreateCursor(nullptr, 0, 0, 0, 2, andPlane, xorPlane), nullptr);
}

// --- The converter (restable) on compiled scripts made here. ---

// A .res record: numbered type and name, a language, the data padded to 4 bytes.
std::string Record(WORD type, WORD name, WORD language, const std::string& data) {
    std::string record;
    const auto put16 = [&](unsigned value) {
        record.push_back(static_cast<char>(value & 0xFF));
        record.push_back(static_cast<char>(value >> 8));
    };
    const auto put32 = [&](unsigned value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    put32(static_cast<unsigned>(data.size()));
    // The size of the header, with the two size fields included: 4 + 4, type 4, name 4, then 4 + 2
    // + 2 + 4 + 4, which makes 32.
    put32(32);
    // 0xFFFF says that a number follows where a name string could stand.
    put16(0xFFFF);
    put16(type);
    put16(0xFFFF);
    put16(name);
    put32(0);
    put16(0x1030);
    put16(language);
    put32(0);
    put32(0);
    record += data;
    // The outer % 4 turns a full 4 into 0: 4 bytes of data get no padding, 5 get 3.
    record.append((4 - data.size() % 4) % 4, '\0');
    return record;
}

class ResourceConverter : public tovex::test::MachineTest {
protected:
    // restable's exit code and errors for a .res of `bytes`; the table it wrote, if any.
    tovex::test::ProgramRun Convert(const std::string& bytes, std::string* table = nullptr) {
        const std::filesystem::path input = Folder() / "in.res";
        const std::filesystem::path output = Folder() / "out.cpp";
        // Removed first so that a table from an earlier run in the same folder cannot be taken for
        // this run's.
        std::filesystem::remove(output);
        // The temporary stream closes at the end of the statement, so the bytes are written out
        // before restable starts.
        std::ofstream(input, std::ios::binary) << bytes;
        auto run = tovex::test::RunProgram(TOVEX_RESTABLE, {input.string(), output.string()});
        if (table != nullptr) {
            std::ifstream in(output);
            // If restable wrote no file, the stream is not open and the table becomes empty, which
            // is how the test sees that none was written.
            table->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return run;
    }
};

TEST_F(ResourceConverter, ATableIsWrittenOnlyFromWholeRecordsNamingEachResourceOnce) {
    const std::string empty = Record(0, 0, 0, "");
    const std::string english = Record(6, 1, 0x0409, "abcd");
    struct Case {
        const char* what;
        std::string bytes;
        int exitCode;
        const char* inTable;  // null: no table written
    };
    // "abcd" is 97 to 100 in decimal. The same type and name in a second language is dropped
    // without an error; in the same language it is an error.
    const Case cases[] = {
        {"one string block", empty + english, 0, "{MAKEINTRESOURCEA(6), MAKEINTRESOURCEA(1)"},
        {"two languages: the first kept", empty + english + Record(6, 1, 0x0407, "efgh"), 0,
         "97, 98, 99, 100"},
        {"twice in one language", empty + english + Record(6, 1, 0x0409, "efgh"), 1, nullptr},
        {"a record cut short", empty + english.substr(0, english.size() - 6), 1, nullptr},
        {"a header cut short", empty + english.substr(0, 20), 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string table;
        const auto run = Convert(c.bytes, &table);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.errors;
        if (c.inTable == nullptr) {
            EXPECT_TRUE(table.empty());
            EXPECT_FALSE(run.errors.empty());
        } else {
            EXPECT_NE(table.find(c.inTable), std::string::npos) << table;
        }
    }
    // The loop showed that the first language's bytes are there; this run shows that "efgh", which
    // starts 101, 102, is not.
    std::string table;
    Convert(empty + english + Record(6, 1, 0x0407, "efgh"), &table);
    EXPECT_EQ(table.find("101, 102"), std::string::npos);
}

}  // namespace
