// The headless open-file and colour dialogs: a scripted file (or several of one folder) or
// colour is chosen (and checked as the dialog checks a choice), no script or a scripted cancel
// cancels, names that do not fit the caller's buffer are refused, and every dialog is recorded.
#include <cstring>
#include <fstream>

#include "WindowTestMachine.h"

namespace {

class OpenFileDialog : public WindowMachine {
protected:
    OPENFILENAMEA Dialog(char* file, DWORD size, DWORD flags) {
        OPENFILENAMEA dialog{};
        dialog.lStructSize = sizeof dialog;
        dialog.lpstrFilter = "Gamma Table (*.PXG)\0*.pxg\0All Files (*.*)\0*.*\0";
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = file;
        dialog.nMaxFile = size;
        dialog.Flags = flags;
        return dialog;
    }
    void MakeFile(const char* name) {
        std::filesystem::create_directories(RootFolder() / "drive_c" / "tables");
        std::ofstream(RootFolder() / "drive_c" / "tables" / name) << "x";
    }
};

}  // namespace

TEST_F(OpenFileDialog, AScriptedFileIsChosen) {
    MakeFile("curve.pxg");
    tovex::platform::QueueOpenFileAnswer("C:\\tables\\curve.pxg");
    char file[261] = "";
    OPENFILENAMEA dialog = Dialog(file, sizeof file, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    ASSERT_TRUE(GetOpenFileNameA(&dialog));
    EXPECT_STREQ(file, "C:\\tables\\curve.pxg");
    EXPECT_EQ(dialog.nFileOffset, 10);
    EXPECT_EQ(dialog.nFileExtension, 16);

    const auto shown = tovex::platform::OpenFileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].filters,
              (std::vector<std::string>{"Gamma Table (*.PXG)", "*.pxg", "All Files (*.*)", "*.*"}));
    EXPECT_EQ(shown[0].filterIndex, 1u);
    EXPECT_EQ(shown[0].answer, "C:\\tables\\curve.pxg");
}

TEST_F(OpenFileDialog, CancelsWithoutAUsableAnswer) {
    MakeFile("curve.pxg");
    const struct {
        const char* name;
        std::function<void()> script;
        DWORD flags;
        DWORD size;
        DWORD extendedError;
    } cases[] = {
        {"nothing scripted", [] {}, OFN_FILEMUSTEXIST, 261, 0},
        {"a scripted cancel", [] { tovex::platform::QueueOpenFileCancel(); }, 0, 261, 0},
        {"a missing file that must exist",
         [] { tovex::platform::QueueOpenFileAnswer("C:\\tables\\none.pxg"); }, OFN_FILEMUSTEXIST,
         261, 0},
        {"a name longer than the buffer",
         [] { tovex::platform::QueueOpenFileAnswer("C:\\tables\\curve.pxg"); }, 0, 10,
         FNERR_BUFFERTOOSMALL},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.script();
        char file[261] = "unchanged";
        OPENFILENAMEA dialog = Dialog(file, test.size, test.flags);
        EXPECT_FALSE(GetOpenFileNameA(&dialog));
        EXPECT_EQ(CommDlgExtendedError(), test.extendedError);
        EXPECT_STREQ(file, "unchanged");
    }
    // The scripted answer after a cancel still comes.
    tovex::platform::QueueOpenFileCancel();
    tovex::platform::QueueOpenFileAnswer("C:\\tables\\curve.pxg");
    char file[261] = "";
    OPENFILENAMEA dialog = Dialog(file, sizeof file, 0);
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    EXPECT_TRUE(GetOpenFileNameA(&dialog));
}

TEST_F(OpenFileDialog, RefusesAWrongRecordSize) {
    char file[261] = "";
    OPENFILENAMEA dialog = Dialog(file, sizeof file, 0);
    dialog.lStructSize = 76;  // the size of an older record
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(OpenFileDialog, SeveralFilesOfOneFolderFillTheBufferAsWindowsDoes) {
    for (const char* name : {"a.pxg", "b.pxg", "c.pxg"})
        MakeFile(name);
    const DWORD several = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST;
    tovex::platform::QueueOpenFileAnswers(
        {"C:\\tables\\a.pxg", "C:\\tables\\b.pxg", "C:\\tables\\c.pxg"});
    char file[64];
    std::memset(file, 'x', sizeof file);
    OPENFILENAMEA dialog = Dialog(file, sizeof file, several);
    ASSERT_TRUE(GetOpenFileNameA(&dialog));
    const char want[] = "C:\\tables\0a.pxg\0b.pxg\0c.pxg\0";  // and the literal's final zero
    EXPECT_EQ(std::string(file, sizeof want), std::string(want, sizeof want));
    EXPECT_EQ(file[sizeof want], 'x');  // nothing written past the list
    EXPECT_EQ(dialog.nFileOffset, 10);
    const auto shown = tovex::platform::OpenFileDialogsShown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].files.size(), 3u);

    // One file in such a dialog is its path.
    tovex::platform::QueueOpenFileAnswers({"C:\\tables\\b.pxg"});
    dialog = Dialog(file, sizeof file, several);
    ASSERT_TRUE(GetOpenFileNameA(&dialog));
    EXPECT_STREQ(file, "C:\\tables\\b.pxg");
    EXPECT_EQ(dialog.nFileOffset, 10);

    // A buffer too small: FNERR_BUFFERTOOSMALL with the size needed in its first two bytes, and
    // nothing written past what the caller gave.
    tovex::platform::QueueOpenFileAnswers(
        {"C:\\tables\\a.pxg", "C:\\tables\\b.pxg", "C:\\tables\\c.pxg"});
    std::memset(file, 'x', sizeof file);
    dialog = Dialog(file, 12, several);
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
    WORD needed = 0;
    std::memcpy(&needed, file, sizeof needed);
    EXPECT_EQ(needed, sizeof want);
    EXPECT_EQ(std::string(file + 2, 10), std::string(10, 'x'));

    // Files of two folders, or several where one is asked for, are no choice.
    tovex::platform::QueueOpenFileAnswers({"C:\\tables\\a.pxg", "C:\\b.pxg"});
    dialog = Dialog(file, sizeof file, OFN_ALLOWMULTISELECT | OFN_EXPLORER);
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    tovex::platform::QueueOpenFileAnswers({"C:\\tables\\a.pxg", "C:\\tables\\b.pxg"});
    dialog = Dialog(file, sizeof file, 0);
    EXPECT_FALSE(GetOpenFileNameA(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST_F(OpenFileDialog, TheColourDialogTakesTheScriptedColourOrIsCancelled) {
    COLORREF custom[16];
    for (int index = 0; index < 16; ++index)
        custom[index] = RGB(index, index, index);
    CHOOSECOLORA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.rgbResult = RGB(10, 20, 30);
    dialog.lpCustColors = custom;
    dialog.Flags = CC_RGBINIT | CC_FULLOPEN;
    tovex::platform::QueueColourAnswer(RGB(200, 100, 50));
    tovex::platform::QueueColourCancel();
    ASSERT_TRUE(ChooseColorA(&dialog));
    EXPECT_EQ(dialog.rgbResult, RGB(200, 100, 50));
    EXPECT_FALSE(ChooseColorA(&dialog));  // the scripted cancel
    EXPECT_EQ(CommDlgExtendedError(), 0u);
    EXPECT_EQ(dialog.rgbResult, RGB(200, 100, 50));
    dialog.Flags = 0;
    EXPECT_FALSE(ChooseColorA(&dialog));  // nothing scripted
    for (int index = 0; index < 16; ++index)
        EXPECT_EQ(custom[index], RGB(index, index, index));  // kept as the caller keeps them
    const auto shown = tovex::platform::ColourDialogsShown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].initial, RGB(10, 20, 30));
    EXPECT_TRUE(shown[0].chosen);
    EXPECT_FALSE(shown[1].chosen);
    EXPECT_EQ(shown[2].initial, 0u);  // without CC_RGBINIT the dialog starts on black

    dialog.lStructSize = sizeof dialog - 8;
    EXPECT_FALSE(ChooseColorA(&dialog));
    EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
    EXPECT_EQ(tovex::platform::ColourDialogsShown().size(), 3u);
}
