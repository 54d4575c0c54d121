// The headless open-file dialog: a scripted file is chosen (and checked as the dialog checks a
// choice), no script or a scripted cancel cancels, a name that does not fit the caller's buffer
// is refused, and every dialog is recorded with its filters.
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
