// Property sheets on the fixture library's pages (fixtures/DialogFixture.rc, 201-204): the
// order of the page notifications and the result for scripts of OK, Apply and Cancel (through
// PSM_PRESSBUTTON and PSM_SETCURSEL), pages that keep the sheet or their tab, the call-back
// before the first PSN_SETACTIVE, the page's WM_INITDIALOG record being the sheet's copy, the
// frame's children, a modeless sheet served by a test loop and destroyed from its own
// PSN_QUERYCANCEL, headers and page records of the wrong sizes, a missing page template, and
// pages made with CreatePropertySheetPageA through an add-page call-back.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "WindowTestMachine.h"
#include "commctrl.h"
#include "controls/ControlTestSupport.h"
#include "support/ParameterNames.h"
#include "tovex/ui_testing.h"

namespace {

// Carries everything a test shares with the page procedure and the sheet's call-back. Those are
// plain functions with no pointer to the fixture, so they reach this record through sheetLog. The
// test fills in answers and flags before the sheet runs, and reads the lines, the frame and the
// records afterwards or from a queued step.
struct SheetLog {
    std::vector<std::string> lines;
    // A notification with no entry here is answered with 0, so a case lists just the refusals it
    // wants.
    std::map<std::pair<LONG_PTR, UINT>, LRESULT> answers;  // by page number and code
    // Null until PSCB_INITIALIZED arrives. Steps queued before PropertySheetA must therefore read
    // it when they run, not when they are queued.
    HWND frame = nullptr;
    // Pointers to records the sheet owns, so they may be followed only while that sheet exists.
    std::vector<const PROPSHEETPAGEA*> initRecords;
    bool destroyOnQueryCancel = false;
};
// Null outside a test of this fixture, and the page procedure and the call-back then do nothing.
SheetLog* sheetLog = nullptr;

std::string PageCodeName(UINT code) {
    switch (code) {
        case PSN_SETACTIVE:
            return "SETACTIVE";
        case PSN_KILLACTIVE:
            return "KILLACTIVE";
        case PSN_APPLY:
            return "APPLY";
        case PSN_RESET:
            return "RESET";
        case PSN_HELP:
            return "HELP";
        case PSN_QUERYCANCEL:
            return "QUERYCANCEL";
        default:
            // The codes are negative numbers held in a UINT. The cast gives back the short form,
            // so PSN_WIZBACK would read -206 and not a ten-digit number.
            return std::to_string(static_cast<int>(code));
    }
}

// Serves all the pages. Each page is told apart by the number in its record's lParam, which starts
// every line it logs.
INT_PTR CALLBACK PageProcedure(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (sheetLog == nullptr)
        return FALSE;
    if (message == WM_INITDIALOG) {
        const auto* record = reinterpret_cast<const PROPSHEETPAGEA*>(lParam);
        // Later notifications do not carry the page's record, so its number is kept in the
        // dialog's own user slot.
        SetWindowLongPtrA(page, DWLP_USER, record->lParam);
        sheetLog->initRecords.push_back(record);
        sheetLog->lines.push_back(std::to_string(record->lParam) + " INIT");
        return TRUE;
    }
    if (message != WM_NOTIFY)
        return FALSE;
    const auto* notify = reinterpret_cast<const PSHNOTIFY*>(lParam);
    const LONG_PTR number = GetWindowLongPtrA(page, DWLP_USER);
    std::string line = std::to_string(number) + " " + PageCodeName(notify->hdr.code);
    // The parameter tells OK from Apply: "1 APPLY 1" comes from OK, which closes the sheet, and "1
    // APPLY 0" from the Apply button.
    if (notify->hdr.code == PSN_APPLY)
        line += " " + std::to_string(notify->lParam);
    // Notifications must come from the frame, which is the page's parent, with an id of 0.
    // Anything else gets a suffix that makes the comparison of lines fail.
    if (notify->hdr.hwndFrom != GetParent(page) || notify->hdr.idFrom != 0)
        line += " (from another sender)";
    sheetLog->lines.push_back(line);
    // Uses find and not operator[], so that looking up an unanswered notification adds no entry to
    // the map.
    const auto found = sheetLog->answers.find({number, notify->hdr.code});
    const LRESULT answer = found != sheetLog->answers.end() ? found->second : 0;
    // Destroying the frame destroys this page as well, so the procedure returns at once and does
    // not touch the page's window again. The line has already been logged by then.
    if (notify->hdr.code == PSN_QUERYCANCEL && sheetLog->destroyOnQueryCancel) {
        DestroyWindow(GetParent(page));
        return TRUE;
    }
    // A dialog procedure's return value only says that the message was handled; the answer itself
    // travels in DWLP_MSGRESULT. It is written even when it is 0, so that no earlier answer is
    // left standing.
    SetWindowLongPtrA(page, DWLP_MSGRESULT, answer);
    return TRUE;
}

// Logs the two call-back moments among the page lines, which lets one list prove their order
// relative to the first page's INIT and SETACTIVE.
int CALLBACK SheetCallback(HWND frame, UINT message, LPARAM lParam) {
    if (sheetLog == nullptr)
        return 0;
    // Before the frame exists the handle must be null, while lParam must point to the dialog
    // template. Otherwise the suffix spoils the expected line.
    if (message == PSCB_PRECREATE)
        sheetLog->lines.push_back(std::string("CB PRECREATE") +
                                  (frame == nullptr && lParam != 0 ? "" : " (unexpected)"));
    if (message == PSCB_INITIALIZED) {
        // This is the first moment the handle is known. A modal PropertySheetA does not return
        // until the sheet has closed, so queued steps depend on this copy.
        sheetLog->frame = frame;
        sheetLog->lines.push_back("CB INITIALIZED");
    }
    return 0;
}

// Gives each test a visible owner window, three good page records and an empty log. Tests alter
// pages_ or the header before calling PropertySheetA.
class PropertySheets : public WindowMachine {
protected:
    void SetUp() override {
        WindowMachine::SetUp();
        tovex::platform::ResetUserInterface();
        sheetLog = &log_;
        // LoadLibraryA below is given a bare file name, so the search path has to be set first.
        SetEnvironment("TOVEX_LIBRARY_PATH",
                       std::filesystem::path(TOVEX_PLATFORM_FIXTURES).string());
        library_ = LoadLibraryA("DialogFixture.dll");
        // A failure here skips the test body, but TearDown still runs. That is why TearDown checks
        // library_ before freeing it.
        ASSERT_NE(library_, nullptr);
        owner_ = CreateTopLevel(RegisterTestClass());
        ShowWindow(owner_, SW_SHOW);
        tovex::platform::MarkWindowActive(owner_);
        // Index 0 gets template 201 and number 1, index 2 gets template 203 and number 3. Template
        // 204 is left for the test that needs a page which cannot be made.
        for (int index = 0; index < 3; ++index) {
            PROPSHEETPAGEA& page = pages_[index];
            page.dwSize = sizeof page;
            page.hInstance = library_;
            page.pszTemplate = MAKEINTRESOURCEA(201 + index);
            page.pfnDlgProc = PageProcedure;
            page.lParam = index + 1;
        }
    }

    // The owner goes while the log is still set, and the library, which holds the page templates,
    // is freed only after the windows are gone.
    void TearDown() override {
        DestroyWindow(owner_);
        sheetLog = nullptr;
        // Comparing with an empty list, not just testing for emptiness, prints the failures
        // themselves. They are read before the interface is reset.
        EXPECT_EQ(tovex::platform::InputScriptFailures(), std::vector<std::string>{});
        tovex::platform::ResetUserInterface();
        if (library_ != nullptr)
            FreeLibrary(library_);
        WindowMachine::TearDown();
    }

    // Builds a header that points at the fixture's own pages_, so a change to a record counts as
    // long as it is made before PropertySheetA. The count is passed on unchecked, which lets the
    // bad-header cases claim 0 or 101 pages.
    PROPSHEETHEADERA Header(DWORD flags = 0, UINT count = 3) {
        PROPSHEETHEADERA header{};
        header.dwSize = sizeof header;
        // PSH_PROPSHEETPAGE says that the pages are given as records and not as handles. Without
        // PSH_USECALLBACK the call-back would be ignored.
        header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK | flags;
        header.hwndParent = owner_;
        header.hInstance = library_;
        header.pszCaption = "Scanner";
        header.nPages = count;
        header.ppsp = pages_;
        header.pfnCallback = SheetCallback;
        return header;
    }

    HMODULE library_ = nullptr;
    HWND owner_ = nullptr;
    PROPSHEETPAGEA pages_[3]{};
    SheetLog log_;
};

// A script of the modal sheet's steps, run by the input script inside its loop.
enum class Step { Page2, Page3, Ok, Apply, Cancel, Changed, CheckOpen };

// One row of the table: what the pages answer, what the user does, and the lines and result that
// must follow.
struct SheetCase {
    const char* title;
    // Each entry reads {{page number, code}, answer}; {{1, PSN_KILLACTIVE}, TRUE} makes the first
    // page refuse to be left.
    std::vector<std::pair<std::pair<LONG_PTR, UINT>, LRESULT>> answers;
    std::vector<Step> steps;
    std::vector<std::string> want;  // after the call-backs and the first page's INIT/SETACTIVE
    INT_PTR wantResult;
};

// Only pages that were visited appear in the lines, since a page is made when first shown. In the
// PSNRET_INVALID case page 2 is left, page 1 refuses, and so page 2 gets no APPLY; page 1 is shown
// again, and Cancel then resets both pages. In the last case the first Apply press adds no line
// because the button is still disabled. The second gives "1 APPLY 0", and that success is why the
// later Cancel returns 1.
const SheetCase kSheetCases[] = {
    {"OK on the third page applies every page made, in order",
     {},
     {Step::Page2, Step::Page3, Step::Ok},
     {"1 KILLACTIVE", "2 INIT", "2 SETACTIVE", "2 KILLACTIVE", "3 INIT", "3 SETACTIVE",
      "3 KILLACTIVE", "1 APPLY 1", "2 APPLY 1", "3 APPLY 1"},
     1},
    {"PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on its page",
     {{{1, PSN_APPLY}, PSNRET_INVALID_NOCHANGEPAGE}},
     {Step::Ok, Step::CheckOpen, Step::Cancel},
     {"1 KILLACTIVE", "1 APPLY 1", "1 QUERYCANCEL", "1 RESET"},
     0},
    {"PSNRET_INVALID shows the page that refused and keeps the sheet",
     {{{1, PSN_APPLY}, PSNRET_INVALID}},
     {Step::Page2, Step::Ok, Step::CheckOpen, Step::Cancel},
     {"1 KILLACTIVE", "2 INIT", "2 SETACTIVE", "2 KILLACTIVE", "1 APPLY 1", "1 SETACTIVE",
      "1 QUERYCANCEL", "1 RESET", "2 RESET"},
     0},
    {"PSN_KILLACTIVE TRUE keeps the page",
     {{{1, PSN_KILLACTIVE}, TRUE}},
     {Step::Page2, Step::Cancel},
     {"1 KILLACTIVE", "1 QUERYCANCEL", "1 RESET"},
     0},
    {"PSN_QUERYCANCEL TRUE refuses Cancel",
     {{{1, PSN_QUERYCANCEL}, TRUE}},
     {Step::Cancel, Step::CheckOpen, Step::Ok},
     {"1 QUERYCANCEL", "1 KILLACTIVE", "1 APPLY 1"},
     1},
    {"Apply, enabled by PSM_CHANGED, applies without closing; Cancel after it still returns 1",
     {},
     {Step::Apply, Step::Changed, Step::Apply, Step::CheckOpen, Step::Cancel},
     {"1 KILLACTIVE", "1 APPLY 0", "1 QUERYCANCEL", "1 RESET"},
     1},
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// SheetCase.
void PrintTo(const SheetCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class SheetScripts : public PropertySheets, public ::testing::WithParamInterface<SheetCase> {};

// Queues the whole script first, because PropertySheetA blocks until the sheet closes. The steps
// then run inside the sheet's own message loop, and the log is compared once the call returns.
TEST_P(SheetScripts, NotificationOrderAndResult) {
    const SheetCase& test = GetParam();
    for (const auto& [key, answer] : test.answers)
        log_.answers[key] = answer;
    for (Step step : test.steps) {
        // The step is captured by value, since the loop variable is gone by the time the lambda
        // runs. The fixture outlives the modal call, so capturing this is enough for the log.
        tovex::platform::QueueStep([this, step] {
            HWND frame = log_.frame;
            // A failure leaves only this lambda; the steps queued after it still run.
            ASSERT_TRUE(IsWindow(frame));
            switch (step) {
                case Step::Page2:
                    // The message takes an index from zero, so page 2 is index 1. The result is
                    // not checked because one case has the page refuse to be left.
                    SendMessageA(frame, PSM_SETCURSEL, 1, 0);
                    break;
                case Step::Page3:
                    SendMessageA(frame, PSM_SETCURSEL, 2, 0);
                    break;
                case Step::Ok:
                    // The answer says that the button could be pressed, not that the sheet closed.
                    // It is expected to be true even in the cases where a page refuses the apply.
                    EXPECT_TRUE(SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_OK, 0));
                    break;
                case Step::Apply:
                    // Refused while disabled, until a page reports a change.
                    SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_APPLYNOW, 0);
                    break;
                case Step::Changed:
                    // The sheet needs to know which page changed, so the current page's handle
                    // goes in wParam.
                    SendMessageA(
                        frame, PSM_CHANGED,
                        static_cast<WPARAM>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0)), 0);
                    // 0x3021 is the Apply button's id, the same one the frame's list of children
                    // shows as disabled at the start.
                    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame, 0x3021)));
                    break;
                case Step::Cancel:
                    SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
                    break;
                // A sheet that has ended reports no current page, so a visible frame together with
                // a page handle shows that the refusal kept it running.
                case Step::CheckOpen:
                    EXPECT_TRUE(IsWindowVisible(frame));
                    EXPECT_NE(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
                    break;
            }
        });
    }
    PROPSHEETHEADERA header = Header();
    const INT_PTR result = PropertySheetA(&header);
    // These four lines are the same for every case, so the table leaves them out.
    std::vector<std::string> want = {"CB PRECREATE", "CB INITIALIZED", "1 INIT", "1 SETACTIVE"};
    want.insert(want.end(), test.want.begin(), test.want.end());
    EXPECT_EQ(log_.lines, want);
    EXPECT_EQ(result, test.wantResult);
    EXPECT_EQ(tovex::platform::EscapesAtScriptEnd(), 0);
    // A modal sheet disables its owner while it runs and must enable it again on every way out.
    EXPECT_TRUE(IsWindowEnabled(owner_));
}

INSTANTIATE_TEST_SUITE_P(Table, SheetScripts, ::testing::ValuesIn(kSheetCases),
                         tovex::test::TitleName{});

// Lists the frame's child controls in z-order, one per line, as class, hexadecimal id and state. A
// disabled Apply button gives "Button 3021 disabled".
std::string ChildrenOf(HWND frame) {
    std::string text;
    for (HWND child = GetWindow(frame, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char className[64]{};
        GetClassNameA(child, className, sizeof className);
        // Pages are dialogs and children of the frame too. Skipping their class keeps the list
        // independent of which pages have been made.
        if (std::string(className) == "#32770")
            continue;  // the pages
        char id[16];
        std::snprintf(id, sizeof id, "%X", static_cast<unsigned>(GetDlgCtrlID(child)));
        // Tests the style bit and not IsWindowVisible, which would also report a child as hidden
        // whenever the frame itself is.
        text += std::string(className) + " " + id + (IsWindowEnabled(child) ? "" : " disabled") +
                ((GetWindowLongA(child, GWL_STYLE) & WS_VISIBLE) != 0 ? "" : " hidden") + "\n";
    }
    return text;
}

TEST_F(PropertySheets, TheFrameHoldsTheTabControlAndTheButtons) {
    // Only the second page offers help and brings a title of its own, which gives the tab texts
    // and the Help button something to differ by.
    pages_[1].dwFlags = PSP_HASHELP | PSP_USETITLE;
    pages_[1].pszTitle = "Scanning";
    PROPSHEETHEADERA header = Header(PSH_MODELESS | PSH_HASHELP);
    // With PSH_MODELESS the return value is the frame's handle and not a result code, and the
    // caller must destroy it.
    auto frame = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_TRUE(IsWindow(frame));
    EXPECT_EQ(frame, log_.frame);
    char className[16]{};
    GetClassNameA(frame, className, sizeof className);
    EXPECT_STREQ(className, "#32770");
    // Windows' order (Wine's, from the Win32 cases): the buttons, then the tab control.
    EXPECT_EQ(ChildrenOf(frame),
              "Button 1\nButton 2\nButton 3021 disabled\nButton 9 disabled\n"
              "SysTabControl32 3020\n");
    auto tab = reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(tab, GetDlgItem(frame, 0x3020));
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    char text[32]{};
    // The same item and buffer serve both queries, so each text is checked before the next query
    // overwrites it.
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessageA(tab, TCM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "General");  // the template's caption
    SendMessageA(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&item));
    EXPECT_STREQ(text, "Scanning");  // the page's title
    // Only the first page is made; its WM_INITDIALOG record is the sheet's copy.
    ASSERT_EQ(log_.initRecords.size(), 1u);
    // The record differs in address but agrees in content, so the sheet does not depend on the
    // caller's array after the call.
    EXPECT_NE(log_.initRecords[0], &pages_[0]);
    EXPECT_EQ(log_.initRecords[0]->lParam, 1);
    EXPECT_EQ(log_.initRecords[0]->pfnDlgProc, &PageProcedure);
    // The page lies in the tab's display area, below the tabs and above the buttons.
    auto page = reinterpret_cast<HWND>(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_TRUE(IsWindow(page));
    // All three rectangles are in screen coordinates and can be compared directly.
    RECT pageRect{}, tabRect{}, okRect{};
    GetWindowRect(page, &pageRect);
    GetWindowRect(tab, &tabRect);
    GetWindowRect(GetDlgItem(frame, IDOK), &okRect);
    EXPECT_GT(pageRect.top, tabRect.top);
    EXPECT_LE(pageRect.bottom, tabRect.bottom);
    EXPECT_GT(okRect.top, tabRect.bottom);
    // WS_CAPTION is in the mask but not in the expected value, so the page must have lost its
    // caption and border bits while gaining WS_CHILD and DS_CONTROL.
    EXPECT_EQ((GetWindowLongA(page, GWL_STYLE) & (WS_CHILD | WS_CAPTION | DS_CONTROL)),
              static_cast<LONG>(WS_CHILD | DS_CONTROL));
    // Help follows the current page's PSP_HASHELP.
    SendMessageA(frame, PSM_SETCURSEL, 1, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(frame, IDHELP)));
    EXPECT_TRUE(SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_HELP, 0));
    EXPECT_EQ(log_.lines.back(), "2 HELP");
    SendMessageA(frame, PSM_SETCURSEL, 2, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(frame, IDHELP)));
    DestroyWindow(frame);
}

TEST_F(PropertySheets, WithoutApplyNowTheButtonIsNotMade) {
    // A single page is enough here, as only the frame's buttons are looked at.
    PROPSHEETHEADERA header = Header(PSH_MODELESS | PSH_NOAPPLYNOW, 1);
    auto frame = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_TRUE(IsWindow(frame));
    // Help is made hidden without PSH_HASHELP, as Windows makes it, and cannot be pressed.
    EXPECT_EQ(ChildrenOf(frame),
              "Button 1\nButton 2\nButton 9 disabled hidden\nSysTabControl32 3020\n");
    EXPECT_FALSE(SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_HELP, 0));
    DestroyWindow(frame);
}

TEST_F(PropertySheets, AModelessSheetIsServedByItsCallersLoopAndMayGoInItsOwnNotification) {
    PROPSHEETHEADERA header = Header(PSH_MODELESS, 2);
    auto frame = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_TRUE(IsWindow(frame));
    // Ctrl+Tab turns the page; Escape cancels, and the page destroys the frame as it is asked.
    log_.destroyOnQueryCancel = true;
    // Both keys are queued before the loop starts, so the loop finds them waiting and needs no
    // outside input.
    tovex::platform::QueueKey(VK_TAB, tovex::platform::kModifierControl);
    tovex::platform::QueueKey(VK_ESCAPE);
    MSG message{};
    int turns = 0;
    // The loop ends when the frame is gone or the queue is empty. The limit of 1000 turns keeps a
    // sheet that never closes from hanging the run.
    while (IsWindow(frame) && turns++ < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        // A message the sheet has taken must not be translated and dispatched a second time. The
        // frame may already be destroyed when this returns.
        if (SendMessageA(frame, PSM_ISDIALOGMESSAGE, 0, reinterpret_cast<LPARAM>(&message)))
            continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    EXPECT_FALSE(IsWindow(frame));
    // Page 2 is asked because Ctrl+Tab had made it current. No RESET follows, since the frame was
    // destroyed during the question.
    EXPECT_EQ(log_.lines,
              (std::vector<std::string>{"CB PRECREATE", "CB INITIALIZED", "1 INIT", "1 SETACTIVE",
                                        "1 KILLACTIVE", "2 INIT", "2 SETACTIVE", "2 QUERYCANCEL"}));
}

TEST_F(PropertySheets, AnEndedModelessSheetHasNoCurrentPage) {
    PROPSHEETHEADERA header = Header(PSH_MODELESS, 1);
    auto frame = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_TRUE(IsWindow(frame));
    EXPECT_NE(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
    // OK on a modeless sheet ends it without destroying the frame. The null page handle that
    // follows is how a caller's loop learns that it is time to do so.
    SendMessageA(frame, PSM_PRESSBUTTON, PSBTN_OK, 0);
    EXPECT_TRUE(IsWindow(frame));  // the caller's to destroy
    EXPECT_EQ(SendMessageA(frame, PSM_GETCURRENTPAGEHWND, 0, 0), 0);
    DestroyWindow(frame);
}

// Each row spoils one thing and keeps the rest valid, so a refusal can only come from that one
// value.
struct BadHeaderCase {
    const char* title;
    DWORD size;
    UINT pages;
    bool nullPages;
    // Written into all three page records, not just the first.
    DWORD pageSize;
};

// The row with 101 pages still has only three records behind it, so the count has to be refused
// before the array is walked.
const BadHeaderCase kBadHeaderCases[] = {
    {"a header of 52 bytes (the 32-bit size)", 52, 3, false, sizeof(PROPSHEETPAGEA)},
    {"a header of another size", sizeof(PROPSHEETHEADERA) + 8, 3, false, sizeof(PROPSHEETPAGEA)},
    {"no pages", sizeof(PROPSHEETHEADERA), 0, false, sizeof(PROPSHEETPAGEA)},
    {"more than 100 pages", sizeof(PROPSHEETHEADERA), 101, false, sizeof(PROPSHEETPAGEA)},
    {"a null page array", sizeof(PROPSHEETHEADERA), 3, true, sizeof(PROPSHEETPAGEA)},
    {"page records of 48 bytes (the 32-bit size)", sizeof(PROPSHEETHEADERA), 3, false, 48},
};

void PrintTo(const BadHeaderCase& test, std::ostream* stream) {
    tovex::test::PrintTitle(test, stream);
}

class BadSheetHeaders : public PropertySheets,
                        public ::testing::WithParamInterface<BadHeaderCase> {};

TEST_P(BadSheetHeaders, AreRefusedWithMinusOneAndShowNothing) {
    const BadHeaderCase& test = GetParam();
    // SetUp has already stored the right size; the rows with good page records simply write it
    // again.
    for (PROPSHEETPAGEA& page : pages_)
        page.dwSize = test.pageSize;
    PROPSHEETHEADERA header = Header(0, test.pages);
    header.dwSize = test.size;
    if (test.nullPages)
        header.ppsp = nullptr;
    EXPECT_EQ(PropertySheetA(&header), -1);
    // An empty log means the refusal came before even the PSCB_PRECREATE call.
    EXPECT_EQ(log_.lines, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Table, BadSheetHeaders, ::testing::ValuesIn(kBadHeaderCases),
                         tovex::test::TitleName{});

TEST_F(PropertySheets, APageWhoseTemplateIsMissingIsLeftOut) {
    pages_[1].pszTemplate = MAKEINTRESOURCEA(999);
    PROPSHEETHEADERA header = Header(PSH_MODELESS);
    header.dwSize = PROPSHEETHEADERA_V1_SIZE;  // the first version's size is taken too
    auto frame = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_TRUE(IsWindow(frame));
    HWND tab = GetDlgItem(frame, 0x3020);
    // Pages 1 and 3 remain of the three.
    EXPECT_EQ(SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), 2);
    DestroyWindow(frame);
    // With no page left, the sheet is not made.
    pages_[0].pszTemplate = MAKEINTRESOURCEA(998);
    // Limits the sheet to the first two records, whose templates 998 and 999 are both missing, so
    // the good third page cannot save it.
    header.nPages = 2;
    EXPECT_EQ(PropertySheetA(&header), -1);
}

TEST_F(PropertySheets, APageThatCannotBeMadeIsPassedForTheNext) {
    pages_[0].pszTemplate = MAKEINTRESOURCEA(204);  // a control of a class nobody has
    PROPSHEETHEADERA header = Header(PSH_MODELESS, 2);
    auto frame = reinterpret_cast<HWND>(PropertySheetA(&header));
    ASSERT_TRUE(IsWindow(frame));
    // The second page is selected at index 1, so the failed page still holds the tab at index 0. A
    // page whose template is missing loses its tab instead.
    EXPECT_EQ(SendMessageA(GetDlgItem(frame, 0x3020), TCM_GETCURSEL, 0, 0), 1);
    DestroyWindow(frame);
}

// Part of a program's own page collection: an add-page call-back with room for two pages.
struct PageCollection {
    // Holds one page fewer than the fixture has, so that the third one offered is refused.
    HPROPSHEETPAGE pages[2]{};
    UINT count = 0;
};

// A FALSE answer leaves the page with the caller, who must then destroy it.
BOOL CALLBACK AddPage(HPROPSHEETPAGE page, LPARAM collection) {
    auto* into = reinterpret_cast<PageCollection*>(collection);
    // Checked before the write, because a count of 2 would index past the end of the array.
    if (into->count >= 2)
        return FALSE;
    into->pages[into->count++] = page;
    return TRUE;
}

TEST_F(PropertySheets, CtrlTabTurnsThePagesOfAModalSheet) {
    // Forwards to the second page, back to the first, then Cancel.
    tovex::platform::QueueKey(VK_TAB, tovex::platform::kModifierControl);
    tovex::platform::QueueKey(VK_TAB,
                              tovex::platform::kModifierControl | tovex::platform::kModifierShift);
    tovex::platform::QueueStep(
        [this] { SendMessageA(log_.frame, PSM_PRESSBUTTON, PSBTN_CANCEL, 0); });
    PROPSHEETHEADERA header = Header();
    EXPECT_EQ(PropertySheetA(&header), 0);
    // Page 1 gets SETACTIVE the second time without another INIT, because it is hidden and kept
    // when left. RESET reaches both pages that were made, and the third page never appears.
    EXPECT_EQ(log_.lines,
              (std::vector<std::string>{"CB PRECREATE", "CB INITIALIZED", "1 INIT", "1 SETACTIVE",
                                        "1 KILLACTIVE", "2 INIT", "2 SETACTIVE", "2 KILLACTIVE",
                                        "1 SETACTIVE", "1 QUERYCANCEL", "1 RESET", "2 RESET"}));
}

// Pages can be made as handles before any sheet exists. The test follows who owns each one: the
// caller for the refused page, the sheet for those handed to it.
TEST_F(PropertySheets, PagesMadeAheadThroughAnAddPageCallBack) {
    PageCollection collection;
    std::vector<HPROPSHEETPAGE> refused;
    for (PROPSHEETPAGEA& record : pages_) {
        HPROPSHEETPAGE page = CreatePropertySheetPageA(&record);
        ASSERT_NE(page, nullptr);
        if (!AddPage(page, reinterpret_cast<LPARAM>(&collection)))
            refused.push_back(page);
    }
    // Must stop the test on failure, since refused[0] is used next.
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(DestroyPropertySheetPage(refused[0]));
    EXPECT_FALSE(DestroyPropertySheetPage(refused[0]));  // once only
    PROPSHEETPAGEA tooSmall = pages_[0];
    tooSmall.dwSize = 48;
    EXPECT_EQ(CreatePropertySheetPageA(&tooSmall), nullptr);

    tovex::platform::QueueStep([this] { SendMessageA(log_.frame, PSM_PRESSBUTTON, PSBTN_OK, 0); });
    PROPSHEETHEADERA header = Header();
    // The handles share a union with the record array, so this flag must be cleared for the sheet
    // to read phpage. Setting phpage overwrites the ppsp that Header stored.
    header.dwFlags &= ~static_cast<DWORD>(PSH_PROPSHEETPAGE);
    header.nPages = collection.count;
    header.phpage = collection.pages;
    EXPECT_EQ(PropertySheetA(&header), 1);
    EXPECT_EQ(log_.lines, (std::vector<std::string>{"CB PRECREATE", "CB INITIALIZED", "1 INIT",
                                                    "1 SETACTIVE", "1 KILLACTIVE", "1 APPLY 1"}));
    // The sheet destroyed the pages it was given.
    EXPECT_FALSE(DestroyPropertySheetPage(collection.pages[0]));
}

}  // namespace
