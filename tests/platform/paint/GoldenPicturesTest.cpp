// Golden pictures: the fixture library's PICTURE dialog (a default button, a check box with the
// focus rectangle, a radio group in a group box, an etched line), drawn in the test's own bitmap
// font (fonts/PictureTest.bdf), and the same with a disabled button and a pressed one, compared
// pixel by pixel with the PNG files in pictures/ after decoding; and a two-page property sheet
// (tabs, a trackbar with ticks, an up-down with its buddy, a drop-down list; a list box and a
// disabled edit on the second page, made and shown again). With TOVEX_WRITE_GOLDENS set,
// a picture that differs is written beside its golden as <name>.new.png for a person to look at;
// the test still fails until the golden is replaced by hand.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "WindowTestMachine.h"
#include "tovex/paths.h"
#include "commctrl.h"
#include "tovex/ui_testing.h"

namespace {

constexpr int kPrintBox = 11, kOptionButton = 16;

// The pixels of an 8-bit RGB PNG file as 0x00RRGGBB, rows top first; empty when unreadable.
tovex::platform::WindowPicture ReadPng(const std::filesystem::path& path) {
    tovex::platform::WindowPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr))
        return picture;
    picture.width = static_cast<LONG>(image.width);
    picture.height = static_cast<LONG>(image.height);
    for (std::size_t i = 0; i + 2 < bytes.size(); i += 3)
        picture.pixels.push_back(static_cast<std::uint32_t>(bytes[i]) << 16 |
                                 static_cast<std::uint32_t>(bytes[i + 1]) << 8 | bytes[i + 2]);
    return picture;
}

// Writes the pixels as an 8-bit RGB PNG file.
bool WritePng(const tovex::platform::WindowPicture& picture, const std::filesystem::path& path) {
    std::vector<png_byte> bytes;
    for (const std::uint32_t pixel : picture.pixels) {
        bytes.push_back(static_cast<png_byte>(pixel >> 16));
        bytes.push_back(static_cast<png_byte>(pixel >> 8));
        bytes.push_back(static_cast<png_byte>(pixel));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    return png_image_write_to_file(&image, path.string().c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

class GoldenPictures : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        const auto fonts = tovex::platform::HostPath("C:\\Windows\\Fonts");
        ASSERT_TRUE(fonts.has_value());
        std::filesystem::create_directories(*fonts);
        std::filesystem::copy_file(Data() / "fonts" / "PictureTest.bdf", *fonts / "PictureTest.bdf",
                                   std::filesystem::copy_options::overwrite_existing);
        SetEnvironment("TOVEX_LIBRARY_PATH",
                       std::filesystem::path(TOVEX_PLATFORM_FIXTURES).string());
        library_ = LoadLibraryA("DialogFixture.dll");
        ASSERT_NE(library_, nullptr);
    }

    void TearDown() override {
        tovex::platform::ResetUserInterface();
        if (library_ != nullptr)
            FreeLibrary(library_);
        WindowMachine::TearDown();
    }

    static std::filesystem::path Data() { return TOVEX_PLATFORM_TEST_DATA; }

    // Compares the dialog's picture with pictures/<name>.png, pixel by pixel.
    void ExpectGolden(HWND dialog, const std::string& name) {
        const auto picture = tovex::platform::TakeWindowPicture(dialog);
        ASSERT_GT(picture.width, 0);
        const auto golden = ReadPng(Data() / "pictures" / (name + ".png"));
        int differing = 0;
        if (golden.width == picture.width && golden.height == picture.height) {
            for (std::size_t i = 0; i < picture.pixels.size(); ++i)
                differing += picture.pixels[i] != golden.pixels[i] ? 1 : 0;
        }
        const bool same =
            golden.width == picture.width && golden.height == picture.height && differing == 0;
        EXPECT_TRUE(same) << name << ": " << picture.width << " x " << picture.height << " against "
                          << golden.width << " x " << golden.height << ", " << differing
                          << " pixels differ";
        if (!same && std::getenv("TOVEX_WRITE_GOLDENS") != nullptr) {
            // For a person to look at; it does not make the test pass.
            EXPECT_TRUE(WritePng(picture, Data() / "pictures" / (name + ".new.png")));
        }
    }

    HWND ShownDialog() {
        HWND dialog = CreateDialogParamA(
            library_, "PICTURE", nullptr,
            [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
                return message == WM_INITDIALOG ? TRUE : FALSE;
            },
            0);
        EXPECT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOWNORMAL);
        tovex::platform::MarkWindowActive(dialog);
        SetFocus(GetDlgItem(dialog, kPrintBox));
        return dialog;
    }

    HMODULE library_ = nullptr;
};

}  // namespace

TEST_F(GoldenPictures, ADialogWithItsControlsAndTheFocusRectangle) {
    HWND dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    ExpectGolden(dialog, "dialog");
    DestroyWindow(dialog);
}

TEST_F(GoldenPictures, TheSameWithADisabledButtonAndAPressedOne) {
    HWND dialog = ShownDialog();
    ASSERT_NE(dialog, nullptr);
    EnableWindow(GetDlgItem(dialog, kOptionButton), FALSE);
    SendDlgItemMessageA(dialog, IDCANCEL, BM_SETSTATE, TRUE, 0);
    ExpectGolden(dialog, "dialog-pressed");
    DestroyWindow(dialog);
}

TEST_F(GoldenPictures, ATwoPagePropertySheetWithTheCommonControls) {
    PROPSHEETPAGEA pages[2]{};
    for (int index = 0; index < 2; ++index) {
        pages[index].dwSize = sizeof(PROPSHEETPAGEA);
        pages[index].hInstance = library_;
        pages[index].pszTemplate = MAKEINTRESOURCEA(211 + index);
        pages[index].pfnDlgProc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
            return message == WM_INITDIALOG ? TRUE : FALSE;
        };
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_MODELESS | PSH_NOAPPLYNOW;
    header.hInstance = library_;
    header.pszCaption = "Sheet";
    header.nPages = 2;
    header.ppsp = pages;
    auto sheet = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_NE(sheet, nullptr);
    tovex::platform::MarkWindowActive(sheet);
    // The second page made first, so that the first is shown again over it.
    SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
    auto second = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    for (const char* text : {"Scan", "Print", "Option", "Open", "Paper", "Stop"})
        SendDlgItemMessageA(second, 30, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(second, 30, LB_SETSEL, TRUE, 1);
    SetDlgItemTextA(second, 31, "Stop");
    SendMessageA(sheet, PSM_SETCURSEL, 0, 0);
    auto first = reinterpret_cast<HWND>(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
    HWND bar = GetDlgItem(first, 20);
    SendMessageA(bar, TBM_SETTICFREQ, 10, 0);
    SendMessageA(bar, TBM_SETPOS, TRUE, 40);
    SendDlgItemMessageA(first, 22, UDM_SETRANGE32, 0, 100);
    SendDlgItemMessageA(first, 22, UDM_SETPOS32, 0, 12);
    SetDlgItemTextA(first, 21, "Open");  // the font has no digits
    for (const char* text : {"Paper", "Open", "Scan"})
        SendDlgItemMessageA(first, 23, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    SendDlgItemMessageA(first, 23, CB_SETCURSEL, 2, 0);
    SetFocus(GetDlgItem(first, 21));
    ExpectGolden(sheet, "sheet");
    DestroyWindow(sheet);
}
