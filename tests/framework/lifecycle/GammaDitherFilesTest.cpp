// Gamma tables and dither patterns read from the files the user picks: the entries and values
// land in the table or pattern tag with their size tags, values keep their low 16 bits, any one
// character separates; counts and sizes outside the tags' choices, beyond a tag's length or a
// 1,024-value pattern, long lines, and missing lines or values are -4501 with the tags as the
// reader leaves them; a cancelled dialog answers -4526 (gamma) or throws it (dither); through
// ZirAdar the messages answer as a headless application sees them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "IsisDefinitions.h"
#include "LifeCycleTestSupport.h"
#include "TestDriverImageTags.h"
#include "tovex/ui_testing.h"

namespace {

constexpr WORD GammaTable = 0x2000;
// The readers are given only the id of the table or pattern, so the size tags have to be found at
// fixed distances below it: 0x1FF0 for the gamma size, 0x2FF0 for the width and 0x2FD0 for the
// height.
constexpr WORD GammaSize = GammaTable - 16;
constexpr WORD Pattern = 0x3000;
constexpr WORD PatternWidth = Pattern - 16;
constexpr WORD PatternHeight = Pattern - 48;

// A width whose choices follow the height: 8 only with a height of 8, else 2 or 4.
class HeightBoundWidthTagC : public SDKTagLongC {
public:
    // Keeps only a pointer to the height tag, which must outlive this one; in GammaDitherDriver
    // both are members, and the height exists even when it is not added to the driver.
    HeightBoundWidthTagC(SDKDriverBaseC* driver, SDKTagBaseC* height)
        : SDKTagLongC(driver), m_pHeight(height) {}
    WORD GetTagID() override { return PatternWidth; }
    const char* GetName() override { return "DitherWidth"; }
    // The list is built anew on each call from the height held at that moment, so storing another
    // height changes which widths are valid without any notice to this tag.
    SDKChoicePtrC GetChoice() override {
        if (m_pHeight->GetLong(0) == 8) {
            return new SDKChoiceListLongC(1, &m_Eight, 0, GetChoiceModifications());
        }
        return new SDKChoiceListLongC(2, m_Small, 0, GetChoiceModifications());
    }

private:
    SDKTagBaseC* m_pHeight;
    const SDKLongC m_Eight{8};
    const SDKLongC m_Small[2] = {2, 4};
};

// Chooses which size tags the driver gets. Leaving one out takes away its list of choices, so that
// a file meets the reader's other checks.
struct Present {
    bool gammaSize = true;
    bool patternHeight = true;
};

class GammaDitherDriver : public TestDriverC {
public:
    // All tags are members in every case; only those passed to AddTag can be found by id.
    // Initialising and setting defaults are separate passes because one tag may read another, as
    // the width reads the height, and so must find it initialised.
    explicit GammaDitherDriver(Present present = {}) {
        AddTag(&m_Table);
        AddTag(&m_Pattern);
        AddTag(&m_Width);
        if (present.gammaSize) {
            AddTag(&m_Size);
        }
        if (present.patternHeight) {
            AddTag(&m_Height);
        }
        RefreshTagIds();
        for (const TagListEntry& entry : TagList()) {
            entry.tag->Initialize();
        }
        for (const TagListEntry& entry : TagList()) {
            entry.tag->SetDefault();
        }
    }
    // The tag's elements, or {-1} when the driver lacks it.
    std::vector<LONG> Values(WORD id) {
        SDKTagBaseC* tag = FindTag(id);
        if (tag == nullptr) {
            return {-1};
        }
        std::vector<LONG> values;
        // The length is asked of the tag and not assumed, so the result also shows whether the
        // table or pattern took the size the file gave.
        for (LONG element = 0; element < tag->GetLength(); ++element) {
            values.push_back(tag->GetLong(element));
        }
        return values;
    }

private:
    TestLongRangeTagC m_Table{this, GammaTable, "GammaTable", 0, 65535, 0};
    TestListTagC m_Size{this, GammaSize, "GammaSize", {256, 1024}, 1024};
    TestLongRangeTagC m_Pattern{this, Pattern, "DitherPattern", 0, 65535, 0};
    TestListTagC m_Height{this, PatternHeight, "DitherHeight", {2, 4, 8}, 4};
    HeightBoundWidthTagC m_Width{this, &m_Height};
};

class GammaDitherFiles : public FreshMachine {
protected:
    // Writes a file on drive C: with CR LF line ends and scripts the dialog to pick it.
    void Pick(const std::string& name, const std::vector<std::string>& lines) {
        std::filesystem::create_directories(RootFolder() / "drive_c");
        // Binary mode keeps the CR LF written below as it is; text mode on Windows would expand
        // the LF again and give CR CR LF.
        std::ofstream file(RootFolder() / "drive_c" / name, std::ios::binary);
        for (const std::string& line : lines) {
            file << line << "\r\n";
        }
        // Queues one answer for one dialog. The file is flushed and closed when this method
        // returns, so the reader must be called after Pick, not during it.
        tovex::platform::QueueOpenFileAnswer("C:\\" + name);
    }
    // The count line and the number of entries are given separately, so a file can announce more
    // than it holds. Entry n has the value 3n: entry 255 is 765.
    static std::vector<std::string> GammaLines(LONG count, LONG entries) {
        std::vector<std::string> lines = {"Gamma 2.2", std::to_string(count)};
        for (LONG index = 0; index < entries; ++index) {
            lines.push_back(std::to_string(index * 3));
        }
        return lines;
    }
    // Folds a returned and a thrown code into one result, for tests where the way the reader
    // reports does not matter.
    static LONG LoadGamma(GammaDitherDriver& driver) {
        try {
            return driver.ReadGammaFile(GammaTable, nullptr);
        } catch (LONG code) {
            return code;
        }
    }
    static LONG LoadDither(GammaDitherDriver& driver) {
        try {
            return driver.ReadDitherFile(Pattern, nullptr);
        } catch (LONG code) {
            return code;
        }
    }
};

}  // namespace

TEST_F(GammaDitherFiles, GammaFileFillsTheTableAndItsSize) {
    GammaDitherDriver driver;
    auto lines = GammaLines(256, 256);
    lines[2] = "70000 is stored modulo 65536";
    Pick("curve.pxg", lines);
    ASSERT_EQ(LoadGamma(driver), 0);
    EXPECT_EQ(driver.Values(GammaSize), (std::vector<LONG>{256}));
    const std::vector<LONG> table = driver.Values(GammaTable);
    ASSERT_EQ(table.size(), 256u);
    EXPECT_EQ(table[0], 70000 - 65536);
    EXPECT_EQ(table[1], 3);
    EXPECT_EQ(table[255], 765);

    const auto dialogs = tovex::platform::OpenFileDialogsShown();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filters,
              (std::vector<std::string>{"Gamma Table (*.PXG)", "*.pxg", "All Files (*.*)", "*.*"}));
    // Only this flag is masked out and compared, so the reader may set others as well.
    EXPECT_EQ(dialogs[0].flags & OFN_FILEMUSTEXIST, static_cast<DWORD>(OFN_FILEMUSTEXIST));
}

TEST_F(GammaDitherFiles, FaultyGammaFilesAreRefusedBeforeTheTableIsWritten) {
    const std::string longLine(81, '7');
    const struct {
        const char* name;
        std::vector<std::string> lines;
        bool sizeTag;
    } cases[] = {
        {"a count not among the choices", GammaLines(255, 255), true},
        {"no digits for the count", {"title", "many", "1"}, true},
        {"a count of 0", GammaLines(0, 0), false},
        {"a count beyond a tag's length, without a size tag", GammaLines(70000, 3), false},
        {"a count beyond 32 bits", {"title", "4294967552", "1"}, false},
        {"a line longer than 80 characters", {"title", longLine}, false},
        {"no count line", {"title"}, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The oversized counts run without the size tag, because its choices of 256 and 1024 would
        // refuse them first. Values then gives {-1} for the size both before and after.
        GammaDitherDriver driver({.gammaSize = test.sizeTag});
        const auto sizeBefore = driver.Values(GammaSize);
        const auto tableBefore = driver.Values(GammaTable);
        Pick("faulty.pxg", test.lines);
        EXPECT_EQ(LoadGamma(driver), PIX_ERR_PARAM);
        EXPECT_EQ(driver.Values(GammaSize), sizeBefore);
        EXPECT_EQ(driver.Values(GammaTable), tableBefore);
    }
}

TEST_F(GammaDitherFiles, AGammaFileThatEndsEarlyKeepsTheEntriesBeforeTheFault) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
    } cases[] = {
        {"an entry without digits", {"title", "256", "5", "6", "x7"}},
        {"the file ends after three entries", {"title", "256", "5", "6", "7"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GammaDitherDriver driver;
        Pick("short.pxg", test.lines);
        EXPECT_EQ(LoadGamma(driver), PIX_ERR_PARAM);
        const auto table = driver.Values(GammaTable);
        // The count was stored before the entries were read, so the table already has 256
        // elements. Only the first two are compared, since the third is faulty in one file and a
        // valid 7 in the other.
        ASSERT_EQ(table.size(), 256u);
        EXPECT_EQ(std::vector<LONG>(table.begin(), table.begin() + 2), (std::vector<LONG>{5, 6}));
    }
}

TEST_F(GammaDitherFiles, DitherFileFillsThePatternRowByRow) {
    GammaDitherDriver driver;
    // Four separators appear here: x, comma, semicolon and space. The last value wraps to 65553 -
    // 65536 = 17, and the second row starts at element 4.
    Pick("screen.pxh", {"Bayer 4", "4x4", "1,2,3,4", "5;6;7;8", "9 10 11 12", "13,14,15,65553"});
    ASSERT_EQ(LoadDither(driver), 0);
    EXPECT_EQ(driver.Values(PatternWidth), (std::vector<LONG>{4}));
    EXPECT_EQ(driver.Values(PatternHeight), (std::vector<LONG>{4}));
    EXPECT_EQ(driver.Values(Pattern),
              (std::vector<LONG>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17}));
    EXPECT_EQ(tovex::platform::OpenFileDialogsShown().at(0).filters.at(1), "*.pxh");
}

TEST_F(GammaDitherFiles, AWidthThatDependsOnTheHeightLoadsHeightFirst) {
    GammaDitherDriver driver;
    // The height starts at 4, which allows only widths 2 and 4. Storing the width first would
    // therefore refuse this 8 by 8 file.
    std::vector<std::string> lines = {"Big", "8,8"};
    for (int row = 0; row < 8; ++row) {
        lines.push_back("1,2,3,4,5,6,7," + std::to_string(row));
    }
    Pick("big.pxh", lines);
    ASSERT_EQ(LoadDither(driver), 0);
    EXPECT_EQ(driver.Values(PatternWidth), (std::vector<LONG>{8}));
    EXPECT_EQ(driver.Values(PatternHeight), (std::vector<LONG>{8}));
    EXPECT_EQ(driver.Values(Pattern).size(), 64u);
    EXPECT_EQ(driver.Values(Pattern).back(), 7);
}

TEST_F(GammaDitherFiles, FaultyDitherFilesLeaveThePatternAsItWas) {
    // The row has 82 characters but reads as the valid values 1 and 0, so its length is the only
    // thing wrong with it.
    const std::string longRow = "1," + std::string(80, '0');
    const struct {
        const char* name;
        std::vector<std::string> lines;
        bool heightTag;
    } cases[] = {
        {"more than 1,024 values", {"t", "40,40"}, true},
        {"a width of 0", {"t", "0,4", "", "", "", ""}, true},
        {"no height", {"t", "4"}, true},
        {"a row with too few values", {"t", "2,2", "1,2", "3"}, true},
        {"a missing row", {"t", "2,2", "1,2"}, true},
        {"a row longer than 80 characters", {"t", "2,2", "1,2", longRow}, true},
        {"width and height differ without a height tag", {"t", "2,4", "1,2", "3,4"}, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        GammaDitherDriver driver({.patternHeight = test.heightTag});
        const auto before = driver.Values(Pattern);
        Pick("faulty.pxh", test.lines);
        EXPECT_EQ(LoadDither(driver), PIX_ERR_PARAM);
        // Several files have a good first row, yet nothing of it may show in the pattern, unlike
        // the gamma reader, which keeps the entries before a fault. Width and height are not
        // compared.
        EXPECT_EQ(driver.Values(Pattern), before);
    }
}

TEST_F(GammaDitherFiles, CancelledDialogsChangeNothing) {
    GammaDitherDriver driver;
    const auto table = driver.Values(GammaTable);
    // No answer was queued, which counts as a cancelled dialog. The readers are called directly
    // here, since LoadGamma and LoadDither would hide whether the code is returned or thrown.
    EXPECT_EQ(driver.ReadGammaFile(GammaTable, nullptr), PIX_ERR_CANCEL);
    EXPECT_EQ(driver.Values(GammaTable), table);
    try {
        driver.ReadDitherFile(Pattern, nullptr);
        // Without this line a reader that returned normally would pass unnoticed.
        ADD_FAILURE() << "the dither reader returned";
    } catch (LONG code) {
        EXPECT_EQ(code, PIX_ERR_CANCEL);
    }
}

// What a headless application gets: no file is picked, so both reads are cancelled; sending
// a table the driver has does nothing and answers 0, one it lacks -4502.
TEST_F(GammaDitherFiles, MessagesThroughZirAdar) {
    // This is the driver that OpenAndStart provides, not a GammaDitherDriver, so the calls go
    // through the message path an application uses.
    PIXHANDLE handle = OpenAndStart();
    EXPECT_EQ(CodeOf(ZirAdar(handle, PIX_DRV_READGAMMAFILE, GammaTable, 0)), PIX_ERR_CANCEL);
    EXPECT_EQ(CodeOf(ZirAdar(handle, PIX_DRV_READDITHERFILE, Pattern, 0)), PIX_ERR_CANCEL);
    EXPECT_EQ(ZirAdar(handle, PIX_DRV_SENDGAMMA, 275, 0), 0);
    EXPECT_EQ(CodeOf(ZirAdar(handle, PIX_DRV_SENDDITHER, 0x3333, 0)), PIX_ERR_NOTAG);
}
