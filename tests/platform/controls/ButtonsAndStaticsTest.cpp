// The "Button" and "Static" classes: automatic radio buttons uncheck their group, BM_CLICK
// gives one BN_CLICKED, an owner-drawn button hands its state to WM_DRAWITEM, a parent's
// WM_CTLCOLORSTATIC answer colours a static's text in the picture, STM_SETIMAGE returns the
// old image, and statics let clicks through unless SS_NOTIFY.
#include "WindowTestMachine.h"
#include "tovex/ui_testing.h"

namespace {

// Collects what the parent window hears from its controls and holds the one answer a test may ask
// it to give. The window procedure reaches it through parentLog, and the fixture sets that pointer
// for the length of one test.
struct ParentLog {
    // The wParam of each WM_COMMAND, with the control's id in the low word and the notification
    // code in the high word.
    std::vector<WPARAM> commands;
    // Kept as copies, because the structure behind lParam lasts only as long as the message.
    std::vector<DRAWITEMSTRUCT> drawn;
    // CLR_INVALID means that the parent leaves WM_CTLCOLORSTATIC to the default procedure.
    COLORREF textColour = CLR_INVALID;
};
ParentLog* parentLog = nullptr;

// Records commands and still passes them on to the default procedure, but answers the drawing and
// colour messages itself.
LRESULT CALLBACK Parent(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (parentLog != nullptr) {
        if (message == WM_COMMAND)
            parentLog->commands.push_back(wParam);
        if (message == WM_DRAWITEM) {
            parentLog->drawn.push_back(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        if (message == WM_CTLCOLORSTATIC && parentLog->textColour != CLR_INVALID) {
            // The colour is set in the control's own device context, and the returned brush paints
            // the background. Transparent mode keeps the text from filling its cells with another
            // colour. The brush belongs to the system, so nobody deletes it.
            SetTextColor(reinterpret_cast<HDC>(wParam), parentLog->textColour);
            SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class ButtonsAndStatics : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        // Set before the window is made, because creating it already sends messages to the
        // procedure.
        parentLog = &log_;
        parent_ = CreateTopLevel(RegisterTestClass(Parent));
        ASSERT_NE(parent_, nullptr);
        ShowWindow(parent_, SW_SHOW);
    }

    void TearDown() override {
        // The children go with the parent, and the log stays reachable until they are gone.
        DestroyWindow(parent_);
        parentLog = nullptr;
        WindowMachine::TearDown();
    }

    // Makes a visible child of parent_. The defaults suit a test with one control, and tests with
    // several pass other positions so that they do not overlap.
    HWND Control(const char* className, const char* text, DWORD style, int id, int x = 10,
                 int y = 10, int width = 80, int height = 20) {
        // For a child window the menu parameter carries the control's id, widened to pointer size
        // before the cast.
        HWND control = CreateWindowExA(
            0, className, text, WS_CHILD | WS_VISIBLE | style, x, y, width, height, parent_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so a failure is only noted
        // and the null handle is handed back.
        EXPECT_NE(control, nullptr);
        return control;
    }

    HWND parent_ = nullptr;
    ParentLog log_;
};

TEST_F(ButtonsAndStatics, AutomaticRadioButtonsUncheckTheirGroup) {
    // WS_GROUP opens a group that runs in creation order up to the next control with the style.
    // One, Two and Three therefore belong together, and Other starts a group of its own.
    HWND one = Control("Button", "One", BS_AUTORADIOBUTTON | WS_GROUP, 1);
    HWND two = Control("Button", "Two", BS_AUTORADIOBUTTON, 2, 10, 40);
    HWND three = Control("Button", "Three", BS_AUTORADIOBUTTON, 3, 10, 70);
    HWND other = Control("Button", "Other", BS_AUTORADIOBUTTON | WS_GROUP, 4, 10, 100);
    // Checked first, so that the later changes in the neighbouring group have a chance to clear it
    // by mistake.
    SendMessageA(other, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(one, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageA(three, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessageA(one, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Another group keeps its check.
    EXPECT_EQ(SendMessageA(other, BM_GETCHECK, 0, 0), BST_CHECKED);
    // A click checks the button clicked.
    SendMessageA(two, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageA(two, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(three, BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(ButtonsAndStatics, ClicksNotifyOnceAndCountWhenReleasedOverTheButton) {
    HWND push = Control("Button", "Push", BS_PUSHBUTTON, 7);
    HWND check = Control("Button", "Check", BS_AUTOCHECKBOX, 8, 10, 40);
    SendMessageA(push, BM_CLICK, 0, 0);
    // Comparing the whole list proves that there was exactly one notification, with no second one
    // from the press or the release.
    EXPECT_EQ(log_.commands, (std::vector<WPARAM>{MAKEWPARAM(7, BN_CLICKED)}));
    log_.commands.clear();
    // Pressed, then released outside: no click; the state shows the press meanwhile.
    SendMessageA(check, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_NE(SendMessageA(check, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);
    // An x of 500 lies far beyond the control's width of 80, so letting go there abandons the
    // click.
    SendMessageA(check, WM_LBUTTONUP, 0, MAKELPARAM(500, 5));
    EXPECT_TRUE(log_.commands.empty());
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Space pressed and released: a click, the check turns.
    SetFocus(check);
    SendMessageA(check, WM_KEYDOWN, VK_SPACE, 0);
    SendMessageA(check, WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(log_.commands, (std::vector<WPARAM>{MAKEWPARAM(8, BN_CLICKED)}));
    EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // Dialog codes as Windows answers them.
    EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
    // The dialog code must follow the style, because the dialog manager uses it to find and move
    // the default button.
    SendMessageA(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_EQ(SendMessageA(push, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_DEFPUSHBUTTON);
}

TEST_F(ButtonsAndStatics, AnOwnerDrawnButtonGetsWmDrawItemWithItsState) {
    HWND button = Control("Button", "", BS_OWNERDRAW, 9);
    // Sends the waiting paint at once, so the parent has its WM_DRAWITEM before the next line.
    UpdateWindow(button);
    ASSERT_FALSE(log_.drawn.empty());
    EXPECT_EQ(log_.drawn.back().CtlType, static_cast<UINT>(ODT_BUTTON));
    EXPECT_EQ(log_.drawn.back().CtlID, 9u);
    EXPECT_EQ(log_.drawn.back().hwndItem, button);
    EXPECT_EQ(log_.drawn.back().itemState, 0u);
    SendMessageA(button, BM_SETSTATE, TRUE, 0);
    EnableWindow(button, FALSE);
    // Cleared after both changes, so that the record read below comes from a paint that saw the
    // two of them together.
    log_.drawn.clear();
    UpdateWindow(button);
    ASSERT_FALSE(log_.drawn.empty());
    EXPECT_EQ(log_.drawn.back().itemState, ODS_SELECTED | ODS_DISABLED);
}

TEST_F(ButtonsAndStatics, TheParentsColourAnswerColoursAStaticsText) {
    // Must be set before the label is painted, or the parent would give the default answer.
    log_.textColour = RGB(255, 0, 0);
    HWND label = Control("Static", "WWWW", SS_LEFT, 10, 10, 10, 80, 30);
    UpdateWindow(parent_);
    UpdateWindow(label);
    const auto picture = tovex::platform::TakeWindowPicture(label);
    // An empty picture would skip the loops and fail below without showing why.
    ASSERT_GT(picture.width, 0);
    bool red = false, white = false;
    for (LONG y = 0; y < picture.height; ++y) {
        for (LONG x = 0; x < picture.width; ++x) {
            // Picture pixels hold red in the high byte, 0xFF0000, while the COLORREF from RGB(255,
            // 0, 0) is 0x0000FF. The mask drops the top byte.
            red = red || (picture.At(x, y) & 0xFFFFFF) == 0xFF0000;
            white = white || (picture.At(x, y) & 0xFFFFFF) == 0xFFFFFF;
        }
    }
    EXPECT_TRUE(red);    // the text
    EXPECT_TRUE(white);  // the window colour's brush
}

TEST_F(ButtonsAndStatics, StaticsHoldImagesAndLetClicksThroughWithoutSsNotify) {
    HWND picture = Control("Static", "", SS_BITMAP | SS_REALSIZEIMAGE, 11);
    HDC screen = GetDC(nullptr);
    HBITMAP first = CreateCompatibleBitmap(screen, 4, 4);
    HBITMAP second = CreateCompatibleBitmap(screen, 4, 4);
    ReleaseDC(nullptr, screen);
    // There was no image before, so the old one is reported as 0.
    EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(first)),
              0);
    EXPECT_EQ(SendMessageA(picture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(second)),
              reinterpret_cast<LRESULT>(first));
    EXPECT_EQ(SendMessageA(picture, STM_GETIMAGE, IMAGE_BITMAP, 0),
              reinterpret_cast<LRESULT>(second));
    // The control does not own the bitmaps. It goes first so that it never holds a deleted handle,
    // and then the test deletes both.
    DestroyWindow(picture);
    DeleteObject(first);
    DeleteObject(second);

    HWND quiet = Control("Static", "Quiet", SS_LEFT, 12);
    // HTTRANSPARENT passes the mouse on to the window beneath, which is how a plain label lets
    // clicks through.
    EXPECT_EQ(SendMessageA(quiet, WM_NCHITTEST, 0, MAKELPARAM(15, 15)), HTTRANSPARENT);
    HWND notifying = Control("Static", "Loud", SS_LEFT | SS_NOTIFY, 13, 10, 40);
    EXPECT_NE(SendMessageA(notifying, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
    SendMessageA(notifying, WM_LBUTTONDOWN, MK_LBUTTON, 0);
    // The press alone is enough, with no release needed. The quiet static has added nothing to the
    // list.
    EXPECT_EQ(log_.commands, (std::vector<WPARAM>{MAKEWPARAM(13, STN_CLICKED)}));
    EXPECT_EQ(SendMessageA(notifying, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(ButtonsAndStatics, BothClassesKeepTheirFontAndTextAndEraseNothing) {
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, 0, 0, 0, 0,
                             "MS Shell Dlg");
    ASSERT_NE(font, nullptr);
    for (const char* className : {"Button", "Static"}) {
        // Names the class in any failure message, as both go through the same lines.
        SCOPED_TRACE(className);
        HWND control = Control(className, "Old", 0, 20);
        // No font set reads as 0, which stands for the system font.
        EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), 0);
        SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
        EXPECT_EQ(SendMessageA(control, WM_GETFONT, 0, 0), reinterpret_cast<LRESULT>(font));
        // Answering 1 claims that the background is done, so nothing is erased ahead of the
        // control's own painting.
        EXPECT_EQ(SendMessageA(control, WM_ERASEBKGND, 0, 0), 1);
        EXPECT_TRUE(SetWindowTextA(control, "New"));
        char text[8] = {};
        // The length returned leaves out the terminating null.
        EXPECT_EQ(GetWindowTextA(control, text, sizeof text), 3);
        EXPECT_STREQ(text, "New");
        // WM_SETFONT does not hand over the font, so each control is destroyed before the test
        // deletes it after the loop.
        DestroyWindow(control);
    }
    DeleteObject(font);
}

}  // namespace
