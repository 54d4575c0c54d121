// dialogshot: opens a dialog template or a property sheet from a library's resources on the
// window system without a screen and plays a script of steps on it (clicks, keys, typing,
// choices in lists, pictures, checks of texts), for people who want to look at dialogs and for
// program tests. It drives the window system's test hooks (tovex/ui_testing.h), so it is
// Linux-only. The clock auto-advances: time moves only when everything waits, and "wait"
// moves it on purpose, so runs are the same on any machine.
//
// Each step runs when the one before has been handled: a step of the script of input checks
// the step before, prints the next one's line and queues its events, then the step after it.
// The transcript goes to standard output; errors (and the window system's own lines about
// message boxes, help and shell requests) to standard errors.
#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DialogScript.h"
#include "tovex/SystemErrorText.h"
#include "tovex/paths.h"
#include "tovex/ui_testing.h"
#include "tovex/wait_testing.h"

namespace {

using dialogshot::Step;
using dialogshot::StepKind;
namespace ui = tovex::platform;

// Printed to standard output by --help alone. The exit codes and the twelve sample items are
// written out here in words, so a change to the constants below or to the steps Session runs needs
// the same change in this text.
const char* const kUsage =
    "usage: dialogshot --library FILE (--dialog NAME | --sheet \"PAGE|PAGE,Caption\")\n"
    "                  [--do \"STEP; STEP\"] [--script FILE] [--out FOLDER]\n"
    "\n"
    "Opens the dialog template NAME (a name or a number) of the library FILE, or a property\n"
    "sheet of its templates PAGE (the caption after the comma), and plays the steps of FILE\n"
    "(one a line, '#' starts a comment) and then of --do on it, printing one line per step and\n"
    "per message box, help, shell, open-file and colour request. Steps:\n"
    "  click ID [right]     click the middle of control ID    dblclick ID\n"
    "  click-at X Y         click a point of the active window's client area\n"
    "  drag ID DX DY        press on the control's middle, move by DX, DY, release\n"
    "  key KEYS             keys such as enter escape tab shift+tab alt+u down f4 alt+down\n"
    "  type TEXT            type the text          select ID TEXT  choose a list item by mouse\n"
    "  shot NAME            FOLDER/NAME.png of the active window with its pop-ups\n"
    "  tree                 print the dialog's windows\n"
    "  expect ID TEXT       the control's text (a list's chosen items joined by \"; \", a\n"
    "                       trackbar's position)\n"
    "  answer box ok|cancel|abort|retry|ignore|yes|no, answer file PATH|cancel,\n"
    "  answer colour #RRGGBB|cancel   the next message box, open-file or colour dialog's answer\n"
    "  wait MS              let MS milliseconds pass (timers run)\n"
    "  end ok|cancel        end the dialog (the script's end cancels one left open)\n"
    "Lists and combo boxes the template leaves empty get the items \"Item 1\" ... \"Item 12\".\n"
    "FOLDER (default .) must exist.\n"
    "\n"
    "exit codes: 0 the script ran, 1 an expect failed, 2 a bad command line or script, or a\n"
    "step that failed (its place named), 3 the dialog could not be opened\n";

// The process's exit codes, as kUsage lists them. Session::ExitCode gives 0, 1 or 2; 3 comes from
// Run alone, when the library does not load or no dialog appears.
constexpr int kExpectFailed = 1;
constexpr int kBadScript = 2;
constexpr int kNotOpened = 3;
constexpr int kSampleItems = 12;

// A bad command line. It does not derive from std::exception, so the handler in main would not
// catch it: Run has to, both around ParseOptions and around RunDialog, which throws it for an
// empty page name.
struct UsageError {
    std::string text;
};

// The parsed command line. Unless help was asked for, exactly one of dialog and sheet is filled,
// and later code tests dialog.empty() alone to tell a sheet from a dialog. steps holds the script
// file's steps first, then those of --do.
struct Options {
    std::string library;
    std::string dialog;
    std::string sheet;
    std::vector<Step> steps;
    std::filesystem::path out = ".";
};

std::string ReadScript(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    // The check is on the file, not on the string stream: inserting an empty file sets the fail
    // bit of text only, so an empty script gives no steps, while a file that did not open is an
    // error.
    if (!file)
        throw UsageError{"cannot read the script " + path};
    return text.str();
}

// Sets help and returns at once when it meets -h or --help, before the checks on required options,
// so the options are then incomplete. An unknown option standing before --help still throws.
// Otherwise throws UsageError for the command line and lets ScriptError from the step parsers
// through.
Options ParseOptions(int argc, char** argv, bool& help) {
    Options options;
    std::string doText;
    std::string script;
    bool haveDo = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "-h" || argument == "--help") {
            help = true;
            return options;
        }
        if (argument != "--library" && argument != "--dialog" && argument != "--sheet" &&
            argument != "--do" && argument != "--script" && argument != "--out")
            throw UsageError{"unknown option " + argument};
        if (index + 1 >= argc)
            throw UsageError{argument + " needs a value"};
        // The next word is taken as the value whatever it looks like, so "--do --out" makes
        // "--out" the script text. An option given twice keeps its last value.
        const std::string value = argv[++index];
        if (argument == "--library") {
            options.library = value;
        } else if (argument == "--dialog") {
            options.dialog = value;
        } else if (argument == "--sheet") {
            options.sheet = value;
        } else if (argument == "--do") {
            doText = value;
            // Remembered apart from the text, so that --do with an empty value still goes through
            // ParseDoSteps.
            haveDo = true;
        } else if (argument == "--script") {
            script = value;
        } else {
            options.out = value;
        }
    }
    if (options.library.empty())
        throw UsageError{"--library is missing"};
    // Equal emptiness means neither or both were given, and both cases are refused.
    if (options.dialog.empty() == options.sheet.empty())
        throw UsageError{"say --dialog NAME or --sheet \"PAGE|PAGE,Caption\", one of them"};
    if (!script.empty())
        options.steps = dialogshot::ParseScriptText(ReadScript(script), script);
    if (haveDo) {
        auto steps = dialogshot::ParseDoSteps(doText);
        options.steps.insert(options.steps.end(), steps.begin(), steps.end());
    }
    // Checked on the joined list, so that an "end" closing the script file is also caught when
    // --do adds a step after it.
    dialogshot::CheckNothingAfterEnd(options.steps);
    return options;
}

// A template's name as the resource calls take it: a number is an ordinal.
class TemplateName {
public:
    // Owns the text that Get may point into, so the object has to outlive every use of the
    // pointer.
    explicit TemplateName(std::string text) : text_(std::move(text)) {}
    LPCSTR Get() const {
        // At most five digits, so std::stoul cannot overflow. "101" becomes ordinal 101, while "0"
        // and "70000" lie outside 1 to 65535 and are looked up as names, as is "12a".
        const bool number = !text_.empty() && text_.size() <= 5 &&
                            text_.find_first_not_of("0123456789") == std::string::npos;
        if (number && std::stoul(text_) >= 1 && std::stoul(text_) <= 0xFFFF)
            return MAKEINTRESOURCEA(std::stoul(text_));
        return text_.c_str();
    }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

std::string ClassOf(HWND window) {
    // Starts empty, so a failed call gives "" and matches none of the class names compared with
    // it. A class name longer than 63 characters is cut.
    char name[64] = "";
    GetClassNameA(window, name, sizeof name);
    return name;
}

std::string WindowText(HWND window) {
    // The length asked for only sizes the buffer, with one more byte for the terminator. The count
    // GetWindowTextA returns, which leaves the terminator out, then decides the final size, so no
    // null characters stay at the end to spoil a comparison.
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
    const int copied = GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
    text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return text;
}

std::string ErrorText(DWORD error) {
    // System texts can end in a line break, which would split the message, so trailing breaks and
    // spaces go before the number is added. An empty text gives "unknown error (error 5)" for
    // error 5.
    std::string text = tovex::base::SystemErrorText(error);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return (text.empty() ? "unknown error" : text) + " (error " + std::to_string(error) + ")";
}

// The name of a WM_COMMAND notification, by the class of the control that sent it.
std::string NotificationName(HWND control, WORD code) {
    struct Name {
        const char* prefix;  // of the class
        WORD code;
        const char* name;
    };
    // Looked up by class and code together, because the codes overlap between classes: code 1 is
    // LBN_SELCHANGE from a list box but CBN_SELCHANGE from a combo box, and code 0 is BN_CLICKED
    // from a button but STN_CLICKED from a static. A pair that is not listed is printed as its
    // number.
    static const Name kNames[] = {
        {"Button", BN_CLICKED, "BN_CLICKED"},
        {"Button", BN_SETFOCUS, "BN_SETFOCUS"},
        {"Button", BN_KILLFOCUS, "BN_KILLFOCUS"},
        {"Edit", EN_SETFOCUS, "EN_SETFOCUS"},
        {"Edit", EN_KILLFOCUS, "EN_KILLFOCUS"},
        {"Edit", EN_CHANGE, "EN_CHANGE"},
        {"Edit", EN_UPDATE, "EN_UPDATE"},
        {"Edit", EN_MAXTEXT, "EN_MAXTEXT"},
        {"ListBox", LBN_SELCHANGE, "LBN_SELCHANGE"},
        {"ListBox", LBN_DBLCLK, "LBN_DBLCLK"},
        {"ListBox", LBN_SETFOCUS, "LBN_SETFOCUS"},
        {"ListBox", LBN_KILLFOCUS, "LBN_KILLFOCUS"},
        {"ComboBox", CBN_SELCHANGE, "CBN_SELCHANGE"},
        {"ComboBox", CBN_SETFOCUS, "CBN_SETFOCUS"},
        {"ComboBox", CBN_KILLFOCUS, "CBN_KILLFOCUS"},
        {"ComboBox", CBN_EDITCHANGE, "CBN_EDITCHANGE"},
        {"ComboBox", CBN_EDITUPDATE, "CBN_EDITUPDATE"},
        {"ComboBox", CBN_DROPDOWN, "CBN_DROPDOWN"},
        {"ComboBox", CBN_CLOSEUP, "CBN_CLOSEUP"},
        {"ComboBox", CBN_SELENDOK, "CBN_SELENDOK"},
        {"ComboBox", CBN_SELENDCANCEL, "CBN_SELENDCANCEL"},
        {"Static", STN_CLICKED, "STN_CLICKED"},
    };
    // Must come before ClassOf, as there is no window to ask. An accelerator's code 1 gives "1
    // without a control".
    if (control == nullptr)  // a menu, an accelerator, or the dialog manager's Enter or Escape
        return code == 0 ? "without a control" : std::to_string(code) + " without a control";
    const std::string className = ClassOf(control);
    for (const Name& name : kNames) {
        if (className == name.prefix && code == name.code)
            return name.name;
    }
    return std::to_string(code);
}

void PrintLine(const std::string& line) {
    // Flushed line by line, so that the transcript keeps its order relative to the messages on
    // standard error when both go to one place.
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// WM_COMMAND packs the control's id into the low word of wParam and the notification code into the
// high word, with the control's handle in lParam. A click on OK prints "WM_COMMAND 1 BN_CLICKED".
void PrintCommand(WPARAM wParam, LPARAM lParam) {
    HWND control = reinterpret_cast<HWND>(lParam);
    PrintLine("  WM_COMMAND " + std::to_string(LOWORD(wParam)) + " " +
              NotificationName(control, HIWORD(wParam)));
}

// Lists the template leaves empty get sample items, so that a script has something to choose.
void FillEmptyLists(HWND dialog) {
    // Walks the direct children only, which is where a template's controls are.
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        const std::string className = ClassOf(child);
        for (int item = 1; item <= kSampleItems; ++item) {
            const std::string text = "Item " + std::to_string(item);
            // The count is asked for the first item alone: after that item is added the list is no
            // longer empty, and a test on each round would stop at one item. A list that already
            // has items, or a control of another class, leaves the loop at item 1.
            if (className == "ListBox" && (item > 1 || SendMessageA(child, LB_GETCOUNT, 0, 0) == 0))
                SendMessageA(child, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            else if (className == "ComboBox" &&
                     (item > 1 || SendMessageA(child, CB_GETCOUNT, 0, 0) == 0))
                SendMessageA(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            else
                break;
        }
        if (className == "SysListView32" && SendMessageA(child, LVM_GETITEMCOUNT, 0, 0) == 0) {
            LVCOLUMNA column{};
            column.mask = LVCF_WIDTH;
            // Fails when the list view has no column 0. One is then added, since a list view in
            // report view shows no rows without a column; a column that exists is left as it is.
            if (!SendMessageA(child, LVM_GETCOLUMNA, 0, reinterpret_cast<LPARAM>(&column))) {
                RECT client{};
                GetClientRect(child, &client);
                char caption[] = "Name";
                column.mask = LVCF_TEXT | LVCF_WIDTH;
                column.pszText = caption;
                // Leaves 20 pixels of the width free: a client area 200 wide gets a column of 180.
                // A control 20 pixels wide or less gets 100.
                column.cx = client.right > 20 ? client.right - 20 : 100;
                SendMessageA(child, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
            }
            for (int item = 1; item <= kSampleItems; ++item) {
                std::string text = "Item " + std::to_string(item);
                LVITEMA row{};
                row.mask = LVIF_TEXT;
                // Rows count from 0, so "Item 1" is inserted at row 0.
                row.iItem = item - 1;
                row.pszText = text.data();
                SendMessageA(child, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row));
            }
        }
    }
}

// --- The run. ---

class Session {
public:
    // The steps are moved in and not changed afterwards. References to them are kept across queued
    // input, so nothing may add to or reorder the vector during a run.
    Session(std::vector<Step> steps, std::filesystem::path out, bool sheet)
        : steps_(std::move(steps)), out_(std::move(out)), sheet_(sheet) {}

    // Only the first window counts; later calls do nothing. The handle is not cleared when the
    // dialog closes, so a null Root() means that no dialog ever opened, and code that uses the
    // window later asks IsWindow first.
    void SetRoot(HWND root) {
        if (root_ != nullptr)
            return;
        root_ = root;
        PrintLine("opened \"" + WindowText(root_) + "\"");
    }
    HWND Root() const { return root_; }
    bool Sheet() const { return sheet_; }
    int ExitCode() const { return exitCode_; }

    // The step of the script of input that runs the script's next step.
    void QueueNext() {
        // The queued function holds this session's address, so the session has to stay alive until
        // the dialog has ended. Each run of Next queues at most one successor, which keeps the
        // steps in order.
        ui::QueueStep([this] { Next(); });
    }

    // After the dialog has ended: what the last step did, and steps that never ran.
    void Finish(INT_PTR result) {
        // Comes first because the last step's events may have closed the dialog before another
        // Next could look at them. If it finds a failure, the steps left over are not reported as
        // a second one.
        CheckLastInput();
        // Names only the first step that did not run. This also turns an exit code of 1 from an
        // earlier expect into 2.
        if (exitCode_ != kBadScript && next_ < steps_.size())
            Fail(steps_[next_], "the dialog has ended before this step");
        PrintLine("result " + std::to_string(static_cast<long long>(result)));
    }

private:
    // The heart of the run: settles the step before, prints and runs the next one, then queues
    // itself again. Returning without QueueNext stops the script for good, which is how a failure
    // ends it.
    void Next() {
        CheckLastInput();
        if (exitCode_ == kBadScript)
            return;
        if (next_ == steps_.size()) {
            // The last step may already have closed the dialog; only one still open is cancelled.
            if (IsWindow(root_)) {
                PrintLine("(the script's end): end cancel");
                EndRoot(false);
            }
            return;
        }
        // Counted before it runs, so that a step which closes the dialog is not taken by Finish
        // for one that never ran.
        const Step& step = steps_[next_++];
        // Cleared after CheckLastInput has used it. Steps that queue no input, such as tree or
        // wait, leave it null, and an input failure seen then is reported under "dialogshot"
        // instead of a step.
        inputStep_ = nullptr;
        PrintLine(step.where + ": " + step.text);
        // Run also returns true after a failure, so the exit code is tested as well. An expect
        // that did not match sets 1, not 2, and the script goes on.
        if (Run(step) && exitCode_ != kBadScript)
            QueueNext();
    }

    // The failures of the step whose events were delivered last, and what it brought up.
    void CheckLastInput() {
        // The list is read as one that grows over the run; failuresSeen_ marks how far it has been
        // handled, so a failure is not reported twice.
        const auto failures = ui::InputScriptFailures();
        for (; failuresSeen_ < failures.size(); ++failuresSeen_) {
            // Only the first failure is reported, since the ones after it are often its
            // consequences; the rest are still counted as seen.
            if (exitCode_ == kBadScript)
                continue;
            if (inputStep_ != nullptr)
                Fail(*inputStep_, failures[failuresSeen_]);
            else
                Fail("dialogshot", failures[failuresSeen_]);
        }
        PrintRequests();
    }

    // Each kind of request has its own position in its list, and only entries past it are printed:
    // with boxes_ at 2 and three boxes shown, the third is printed. Requests of different kinds
    // that came up during one step are therefore grouped by kind, not by time.
    void PrintRequests() {
        const auto boxes = ui::MessageBoxesShown();
        for (; boxes_ < boxes.size(); ++boxes_)
            PrintLine("  message box [" + boxes[boxes_].caption + "] " + boxes[boxes_].text +
                      " -> " + std::to_string(boxes[boxes_].answer));
        const auto help = ui::HelpRequestsShown();
        for (; help_ < help.size(); ++help_) {
            // Room for the longest case: ten digits, a space, "0x" and sixteen hexadecimal digits,
            // with the terminator.
            char numbers[64];
            std::snprintf(numbers, sizeof numbers, "%u 0x%llX", help[help_].command,
                          static_cast<unsigned long long>(help[help_].data));
            PrintLine("  " + help[help_].call + " [" + help[help_].file + "] " + numbers);
        }
        const auto shell = ui::ShellRequestsShown();
        for (; shell_ < shell.size(); ++shell_)
            PrintLine("  ShellExecute [" + shell[shell_].verb + "] " + shell[shell_].file + " " +
                      shell[shell_].parameters + " -> " + std::to_string(shell[shell_].answer));
        const auto files = ui::OpenFileDialogsShown();
        for (; files_ < files.size(); ++files_)
            PrintLine("  GetOpenFileName [" + files[files_].title + "] -> " +
                      (files[files_].answer.empty() ? "cancelled" : files[files_].answer));
        const auto colours = ui::ColourDialogsShown();
        for (; colours_ < colours.size(); ++colours_) {
            // Holds "cancelled" unless a colour was chosen. RGB(255, 128, 0) then prints as
            // "#FF8000", red first, although a COLORREF keeps red in its lowest byte.
            char colour[16] = "cancelled";
            if (colours[colours_].chosen)
                std::snprintf(
                    colour, sizeof colour, "#%02X%02X%02X", GetRValue(colours[colours_].colour),
                    GetGValue(colours[colours_].colour), GetBValue(colours[colours_].colour));
            PrintLine(std::string("  ChooseColor -> ") + colour);
        }
    }

    void Fail(const Step& step, const std::string& why) {
        Fail(step.where, step.text + ": " + why);
    }

    // Reports, sets exit code 2 and closes the dialog, so that the blocking call in RunDialog
    // returns. The code is set before the window is touched, so whatever runs while it closes
    // already sees the script as failed. With no window left, only the message and the code
    // remain.
    void Fail(const std::string& where, const std::string& why) {
        std::fprintf(stderr, "dialogshot: %s: %s\n", where.c_str(), why.c_str());
        exitCode_ = kBadScript;
        if (IsWindow(root_)) {
            // A property sheet is closed through its own Cancel button, a dialog box through
            // EndDialog. The -1 given here becomes the dialog's result and is also what
            // DialogBoxParamA returns when it cannot open one; RunDialog tells the two apart by
            // Root().
            if (sheet_)
                SendMessageA(root_, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            else
                EndDialog(root_, -1);
        }
    }

    void EndRoot(bool ok) {
        if (sheet_) {
            SendMessageA(root_, PSM_PRESSBUTTON, ok ? PSBTN_OK : PSBTN_CANCEL, 0);
            return;
        }
        const int id = ok ? IDOK : IDCANCEL;
        // Sends what a press of the button would send, so ScriptDialog prints the command and ends
        // the dialog. If the template has no such button, GetDlgItem gives null and "end cancel"
        // prints "WM_COMMAND 2 without a control".
        SendMessageA(root_, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(root_, id)));
    }

    // The control with this id under the dialog, a visible one first (the pages of a sheet
    // may share ids).
    HWND FindControl(int id) const {
        // The first hidden match is kept as a fallback while the search goes on for a visible one,
        // so a control on the page in front wins over one with the same id on a page behind it.
        HWND hidden = nullptr;
        // A stack of windows whose children are still to be looked at. The search has to go below
        // the direct children because a sheet's controls are children of its pages, not of the
        // frame. The root's own id is not compared.
        std::vector<HWND> pending{root_};
        while (!pending.empty()) {
            HWND window = pending.back();
            pending.pop_back();
            for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (GetDlgCtrlID(child) == id) {
                    if (IsWindowVisible(child))
                        return child;
                    if (hidden == nullptr)
                        hidden = child;
                }
                pending.push_back(child);
            }
        }
        return hidden;
    }

    // The control a step names, visible; null after the step's failure.
    HWND ControlOf(const Step& step, bool mustShow = true) {
        // A null return means Fail has already reported the step and asked the dialog to close, so
        // callers just return without a message of their own.
        HWND control = FindControl(step.id);
        if (control == nullptr)
            Fail(step, "the dialog has no control " + std::to_string(step.id));
        else if (mustShow && !IsWindowVisible(control))
            Fail(step, "control " + std::to_string(step.id) + " is hidden");
        else
            return control;
        return nullptr;
    }

    // In the window's own client coordinates, as the queue calls get them together with the
    // window: a client area of 75 by 23 gives (37, 11).
    static POINT Middle(HWND window) {
        RECT client{};
        GetClientRect(window, &client);
        return POINT{(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    }

    // Runs a step; false when the step queues the next one itself.
    bool Run(const Step& step) {
        // Input steps only queue their events here; these are delivered later, and their failures
        // show up in the next CheckLastInput. So inputStep_ is set just before queueing, once the
        // step's own checks have passed.
        switch (step.kind) {
            case StepKind::Click:
            case StepKind::DoubleClick:
                if (HWND control = ControlOf(step)) {
                    inputStep_ = &step;
                    const auto button = step.right ? ui::MouseButton::Right : ui::MouseButton::Left;
                    ui::QueueClickAt(control, Middle(control), button);
                    // A double click is a second click queued at the same point with the same
                    // button.
                    if (step.kind == StepKind::DoubleClick)
                        ui::QueueClickAt(control, Middle(control), button);
                }
                return true;
            case StepKind::ClickAt: {
                // The active window may be a window opened on top of the dialog, so click-at can
                // reach it; the root stands in when none is active.
                HWND window = GetActiveWindow() != nullptr ? GetActiveWindow() : root_;
                RECT client{};
                GetClientRect(window, &client);
                // right and bottom are one past the last pixel: in a client area 200 wide, x may
                // be 199 but not 200.
                if (step.x >= client.right || step.y >= client.bottom) {
                    Fail(step, "the point lies outside the client area (" +
                                   std::to_string(client.right) + " x " +
                                   std::to_string(client.bottom) + ")");
                    return true;
                }
                inputStep_ = &step;
                ui::QueueClickAt(window, POINT{step.x, step.y});
                return true;
            }
            case StepKind::Drag:
                if (HWND control = ControlOf(step)) {
                    inputStep_ = &step;
                    const POINT from = Middle(control);
                    // The step's x and y are offsets: from a middle of (50, 10), "20 -5" releases
                    // at (70, 5). The end may lie outside the control.
                    ui::QueueDrag(control, from, POINT{from.x + step.x, from.y + step.y});
                }
                return true;
            case StepKind::Key:
                inputStep_ = &step;
                // All the keys belong to one step, so a failure of any of them is reported with
                // the whole step's text.
                for (const auto& key : step.keys)
                    ui::QueueKey(key.virtualKey, key.modifiers);
                return true;
            case StepKind::Type:
                inputStep_ = &step;
                ui::QueueText(step.argument);
                return true;
            case StepKind::Select:
                return Select(step);
            case StepKind::Shot:
                Shot(step);
                return true;
            case StepKind::Tree: {
                const std::string tree = ui::DescribeWindowTree(root_);
                std::fputs(tree.c_str(), stdout);
                // Ends the tree with a line break if it has none, so that the next step's line
                // starts on a line of its own.
                if (!tree.empty() && tree.back() != '\n')
                    std::fputs("\n", stdout);
                std::fflush(stdout);
                return true;
            }
            case StepKind::Expect:
                Expect(step);
                return true;
            case StepKind::Answer:
                Answer(step);
                return true;
            case StepKind::Wait:
                Wait(step.number);
                return true;
            case StepKind::End:
                EndRoot(step.argument == "ok");
                return true;
        }
        return true;
    }

    // An item of a list box, combo box or list view chosen with the mouse.
    bool Select(const Step& step) {
        // Finds the item by its text, brings it into view and queues a click on it, in a different
        // way for each class of control. Returns false only for a combo box whose list still has
        // to drop, where the rest of the work is itself a queued step.
        HWND control = ControlOf(step);
        if (control == nullptr)
            return true;
        const std::string className = ClassOf(control);
        const auto text = reinterpret_cast<LPARAM>(step.argument.c_str());
        if (className == "ListBox") {
            // Starting at -1 searches the whole list from the top; of several items with the same
            // text, the first is found.
            const LRESULT index = SendMessageA(control, LB_FINDSTRINGEXACT, -1, text);
            if (index == LB_ERR) {
                Fail(step, "the list has no item \"" + step.argument + "\"");
                return true;
            }
            ClickListItem(step, control, static_cast<int>(index));
            return true;
        }
        if (className == "ComboBox") {
            const LRESULT index = SendMessageA(control, CB_FINDSTRINGEXACT, -1, text);
            if (index == CB_ERR) {
                Fail(step, "the combo box has no item \"" + step.argument + "\"");
                return true;
            }
            inputStep_ = &step;
            // A list that is already down is left alone, as another click on the combo box would
            // close it.
            if (!SendMessageA(control, CB_GETDROPPEDSTATE, 0, 0)) {
                // A drop-down list drops from anywhere, a drop-down from its button.
                RECT client{};
                GetClientRect(control, &client);
                POINT press = Middle(control);
                // The two low style bits tell the kinds of combo box apart. A drop-down has an
                // edit field in its middle, so the press goes to the button: with a client width
                // of 120 and a scroll bar 16 wide, x is 120 - 2 - 8 = 110.
                if ((GetWindowLongA(control, GWL_STYLE) & 3) == CBS_DROPDOWN)
                    press.x = client.right - 2 - GetSystemMetrics(SM_CXVSCROLL) / 2;
                ui::QueueClickAt(control, press);
            }
            // The list is on screen only after the click above has been delivered, so the choice
            // waits in a step of its own. The step refers to an element of steps_, which outlives
            // this call; index is copied.
            ui::QueueStep([this, &step, index] {
                // Failures of the click that drops the list are collected here, while inputStep_
                // still names this step.
                CheckLastInput();
                if (exitCode_ == kBadScript)
                    return;
                HWND list = DroppedList();
                if (list == nullptr) {
                    Fail(step, "the combo box's list did not drop");
                    return;
                }
                ClickListItem(step, list, static_cast<int>(index));
                // Queued after the item's click, so the next script step finds the choice made.
                // The early returns above leave this out and so stop the script.
                QueueNext();
            });
            // Tells Next not to queue: the function above does it, and doing both would start two
            // chains of steps.
            return false;
        }
        if (className == "SysListView32") {
            const int count = static_cast<int>(SendMessageA(control, LVM_GETITEMCOUNT, 0, 0));
            for (int index = 0; index < count; ++index) {
                // The whole text has to match, case included; of equal rows the first is taken.
                if (ListViewText(control, index) != step.argument)
                    continue;
                // Scrolling moves the rows, so it has to come before the rectangle is read.
                SendMessageA(control, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
                RECT label{};
                // LVM_GETITEMRECT reads from left which part of the item is wanted, then
                // overwrites the structure with the rectangle.
                label.left = LVIR_LABEL;
                SendMessageA(control, LVM_GETITEMRECT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(&label));
                inputStep_ = &step;
                ui::QueueClickAt(
                    control, POINT{(label.left + label.right) / 2, (label.top + label.bottom) / 2});
                return true;
            }
            Fail(step, "the list view has no item \"" + step.argument + "\"");
            return true;
        }
        Fail(step, "control " + std::to_string(step.id) + " is a " + className +
                       ", not a list box, combo box or list view");
        return true;
    }

    // A click on a list box's item, scrolled into view first.
    void ClickListItem(const Step& step, HWND list, int index) {
        RECT client{};
        GetClientRect(list, &client);
        RECT item{};
        SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item));
        // An item only partly in view is scrolled too. For example, with a client height of 60 and
        // rows of 16, item 5 spans 80 to 96 and is out of view; as the top item it spans 0 to 16
        // and is clicked at 8. The rectangle is read again instead of assumed, because near the
        // list's end the item may not get to the top.
        if (item.top < client.top || item.bottom > client.bottom) {
            SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
            SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(index),
                         reinterpret_cast<LPARAM>(&item));
        }
        inputStep_ = &step;
        ui::QueueClickAt(list, POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
    }

    // The drop-down list shown now.
    static HWND DroppedList() {
        HWND found = nullptr;
        // The dropped list of a combo box is a top-level window of class ComboLBox, not a child of
        // the dialog, so FindControl would not meet it. Lists that are closed are hidden and
        // passed over. Returning FALSE ends the enumeration at the first match.
        EnumWindows(
            [](HWND window, LPARAM result) -> BOOL {
                if (IsWindowVisible(window) && ClassOf(window) == "ComboLBox") {
                    *reinterpret_cast<HWND*>(result) = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    static std::string ListViewText(HWND list, int index) {
        // Holds 255 characters and the terminator; a longer item text is cut to that, for select
        // and expect alike.
        char text[256] = "";
        LVITEMA item{};
        item.iSubItem = 0;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(list, LVM_GETITEMTEXTA, static_cast<WPARAM>(index),
                     reinterpret_cast<LPARAM>(&item));
        return text;
    }

    // The text a person reads from a control.
    static std::string ShownText(HWND control) {
        // Lists give their selected items joined by "; ", such as "Item 2; Item 5", and "" when
        // none is selected. A trackbar gives its position as a number. Other controls, combo boxes
        // among them, give their window text.
        const std::string className = ClassOf(control);
        std::string joined;
        auto add = [&joined](const std::string& text) {
            joined += (joined.empty() ? "" : "; ") + text;
        };
        if (className == "ListBox") {
            const auto count = SendMessageA(control, LB_GETCOUNT, 0, 0);
            for (LRESULT index = 0; index < count; ++index) {
                // Zero means not selected and a negative value an error; both are passed over.
                if (SendMessageA(control, LB_GETSEL, static_cast<WPARAM>(index), 0) <= 0)
                    continue;
                const auto length =
                    SendMessageA(control, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
                std::string text(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
                SendMessageA(control, LB_GETTEXT, static_cast<WPARAM>(index),
                             reinterpret_cast<LPARAM>(text.data()));
                // Passed as a C string, so that the terminator in the buffer does not become part
                // of the joined text.
                add(text.c_str());
            }
            return joined;
        }
        if (className == "SysListView32") {
            // Starting at -1 includes the first row; each further call starts after the row found
            // last, and -1 ends the loop.
            for (auto index =
                     SendMessageA(control, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
                 index >= 0; index = SendMessageA(control, LVM_GETNEXTITEM,
                                                  static_cast<WPARAM>(index), LVNI_SELECTED))
                add(ListViewText(control, static_cast<int>(index)));
            return joined;
        }
        if (className == "msctls_trackbar32")
            return std::to_string(SendMessageA(control, TBM_GETPOS, 0, 0));
        return WindowText(control);
    }

    void Expect(const Step& step) {
        // A hidden control is accepted here, unlike for the steps that click, so a script can
        // check texts that are not on view.
        HWND control = ControlOf(step, false);
        if (control == nullptr)
            return;
        const std::string shown = ShownText(control);
        if (shown == step.argument)
            return;
        PrintLine("  expected \"" + step.argument + "\", found \"" + shown + "\"");
        std::fprintf(stderr, "dialogshot: %s: %s: found \"%s\"\n", step.where.c_str(),
                     step.text.c_str(), shown.c_str());
        // Does not lower a 2 to a 1. The dialog stays open and the following steps still run, so
        // one run can report several mismatches.
        if (exitCode_ == 0)
            exitCode_ = kExpectFailed;
    }

    void Shot(const Step& step) {
        // Takes the window in front, such as one opened over the dialog, and the root if none is
        // active.
        HWND window = GetActiveWindow() != nullptr ? GetActiveWindow() : root_;
        const std::filesystem::path path = out_ / (step.argument + ".png");
        if (!ui::SaveWindowPicture(window, path.string())) {
            Fail(step, "cannot write " + path.string() + ": " + ErrorText(GetLastError()));
            return;
        }
        PrintLine("  wrote " + path.string());
    }

    // Queues an answer for a request that has yet to come, so the step has to stand in the script
    // before the one that brings up the box or dialog. It sends no input, so inputStep_ stays
    // null.
    static void Answer(const Step& step) {
        const bool cancel = step.value == "cancel" || step.value == "CANCEL";
        if (step.argument == "box") {
            ui::QueueMessageBoxAnswer(static_cast<int>(step.number));
        } else if (step.argument == "file") {
            if (cancel)
                ui::QueueOpenFileCancel();
            else
                ui::QueueOpenFileAnswer(step.value);
        } else if (cancel) {
            ui::QueueColourCancel();
        } else {
            // Skips the leading '#', which the value must have. "#FF8000" is read as 0xFF8000 and
            // taken apart into red 255, green 128 and blue 0, since RGB stores them in the
            // opposite order.
            const unsigned long rgb = std::strtoul(step.value.c_str() + 1, nullptr, 16);
            ui::QueueColourAnswer(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
    }

    // Lets time pass with the thread's messages handled: a thread timer of its own ends the
    // wait, and the auto-advancing clock jumps from one due timer to the next meanwhile. The
    // script has no step queued now, so the loop takes none.
    void Wait(unsigned milliseconds) {
        // "wait 0" returns without handling messages; SetTimer would raise a zero to its minimum
        // time.
        if (milliseconds == 0)
            return;
        // With no window, SetTimer picks the id itself and returns it. Its WM_TIMER arrives with a
        // null window, so both the window and the id are compared below to tell it from the
        // dialog's own timers.
        const UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, nullptr);
        MSG message{};
        while (GetMessageA(&message, nullptr, 0, 0)) {
            if (message.hwnd == nullptr && message.message == WM_TIMER && message.wParam == timer)
                break;
            // The modal loop's work has to be done here while it is held up: IsDialogMessageA
            // handles keys such as Tab and Enter. If the dialog ends during the wait, messages are
            // dispatched plainly until the timer fires.
            if (!IsWindow(root_) || !IsDialogMessageA(root_, &message)) {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
        }
        // GetMessageA has taken WM_QUIT off the queue, so it is posted again for the loop outside,
        // which would otherwise not learn of it.
        if (message.message == WM_QUIT)
            PostQuitMessage(static_cast<int>(message.wParam));
        KillTimer(nullptr, timer);
    }

    std::vector<Step> steps_;
    std::filesystem::path out_;
    bool sheet_ = false;
    HWND root_ = nullptr;
    // The index of the first step not yet started; equal to the number of steps once all have been
    // started.
    std::size_t next_ = 0;
    const Step* inputStep_ = nullptr;  // the step whose events were queued last
    // This and the five counters below are positions in the lists of the test hooks, up to which
    // entries have been handled. They only go up.
    std::size_t failuresSeen_ = 0;
    std::size_t boxes_ = 0;
    std::size_t help_ = 0;
    std::size_t shell_ = 0;
    std::size_t files_ = 0;
    std::size_t colours_ = 0;
    // Goes from 0 to 1 on a failed expect and to 2 on a failed step, never back down. At 2, Next
    // starts no more steps.
    int exitCode_ = 0;
};

// The dialog procedure and the sheet's callback are plain functions that reach the run through
// this pointer, so Run sets it before anything is opened.
Session* session = nullptr;

// The procedure the dialog runs with: OK and Cancel end it, every command is printed.
INT_PTR CALLBACK ScriptDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Before the lists are filled, so that the "opened" line comes ahead of any WM_COMMAND
        // lines the filling may cause.
        session->SetRoot(dialog);
        FillEmptyLists(dialog);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        PrintCommand(wParam, lParam);
        // The button's id becomes the dialog's result, so a run ended by OK prints "result 1" and
        // one ended by Cancel "result 2".
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

// The procedure of a sheet's pages: every command is printed, the sheet's notifications get
// the default answers.
INT_PTR CALLBACK ScriptPage(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // A page gets this message when it is created, which for a page not yet shown is when it
        // is first selected; its lists are filled then. The page does not call SetRoot, as the
        // root of a sheet is its frame.
        FillEmptyLists(page);
        return TRUE;
    }
    if (message == WM_COMMAND) {
        PrintCommand(wParam, lParam);
        // Nothing is ended here: OK and Cancel belong to the sheet's frame, which closes itself.
        return TRUE;
    }
    return FALSE;
}

// PSCB_INITIALIZED is the message that brings the finished frame's handle; the others are ignored.
int CALLBACK SheetCallback(HWND frame, UINT message, LPARAM) {
    if (message == PSCB_INITIALIZED)
        session->SetRoot(frame);
    return 0;
}

// Opens the dialog or sheet and runs it to its end; the result, or nothing when it could not
// be opened.
std::optional<INT_PTR> RunDialog(HMODULE library, const Options& options) {
    if (!options.dialog.empty()) {
        const TemplateName name(options.dialog);
        // Returns only after the dialog has ended, so the whole script runs inside this call, and
        // likewise inside PropertySheetA below. Whether anything opened is read from Root(), not
        // from the result.
        const INT_PTR result = DialogBoxParamA(library, name.Get(), nullptr, ScriptDialog, 0);
        if (session->Root() == nullptr)
            return std::nullopt;
        return result;
    }
    // "PAGE|PAGE,Caption": the caption after the first comma.
    const auto comma = options.sheet.find(',');
    // Everything after the first comma, further commas included: "101|102,Size, colour" gives the
    // caption "Size, colour". Without a comma the caption is empty and the whole text is the page
    // list.
    const std::string caption = comma == std::string::npos ? "" : options.sheet.substr(comma + 1);
    std::vector<TemplateName> names;
    const std::string pages = options.sheet.substr(0, comma);
    // Splits at the bars: "101|102" gives "101" from 0, then "102" from 4, where no further bar
    // ends the loop. A trailing or doubled bar gives an empty name, refused below.
    for (std::size_t start = 0;;) {
        const auto bar = pages.find('|', start);
        names.emplace_back(pages.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    // Filled only after names is complete. The records point into the names' strings, and a
    // growing vector would move short strings together with their characters.
    std::vector<PROPSHEETPAGEA> records(names.size());
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (names[index].Text().empty())
            throw UsageError{"--sheet names an empty page"};
        records[index].dwSize = sizeof(PROPSHEETPAGEA);
        records[index].hInstance = library;
        records[index].pszTemplate = names[index].Get();
        records[index].pfnDlgProc = ScriptPage;
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // The first flag makes ppsp an array of page records instead of page handles; the second makes
    // the sheet call pfnCallback, without which the root would never be set.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USECALLBACK;
    header.hInstance = library;
    header.pszCaption = caption.c_str();
    header.nPages = static_cast<UINT>(records.size());
    header.ppsp = records.data();
    header.pfnCallback = SheetCallback;
    const INT_PTR result = PropertySheetA(&header);
    if (session->Root() == nullptr)
        return std::nullopt;
    return result;
}

int Run(int argc, char** argv) {
    bool help = false;
    Options options;
    // The whole script is parsed before the library is loaded, so a bad step ends the run with 2
    // and nothing opened.
    try {
        options = ParseOptions(argc, argv, help);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "dialogshot: %s\n(dialogshot --help tells the usage)\n",
                     error.text.c_str());
        return kBadScript;
    } catch (const dialogshot::ScriptError& error) {
        std::fprintf(stderr, "dialogshot: %s\n", error.what());
        return kBadScript;
    }
    if (help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // A named object, so that it lasts for the whole of Run and the clock's behaviour covers the
    // dialog from its opening to its end.
    const ui::AutoAdvancingClock clock;
    // Made absolute first, so that a relative name is taken from the current folder and not looked
    // for along the library search path.
    const std::string libraryPath =
        ui::WindowsPath(std::filesystem::absolute(options.library).lexically_normal());
    HMODULE library = LoadLibraryA(libraryPath.c_str());
    if (library == nullptr) {
        std::fprintf(stderr, "dialogshot: cannot load %s: %s\n", options.library.c_str(),
                     ErrorText(GetLastError()).c_str());
        return kNotOpened;
    }
    // ParseOptions lets through exactly one of dialog and sheet, so an empty dialog means a sheet.
    Session run(options.steps, options.out, options.dialog.empty());
    session = &run;
    // Queued before the dialog is opened, because RunDialog does not return until it has ended;
    // the dialog's own message loop then gets to the first step.
    run.QueueNext();
    std::optional<INT_PTR> result;
    try {
        result = RunDialog(library, options);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "dialogshot: %s\n", error.text.c_str());
        return kBadScript;
    }
    if (!result) {
        std::fprintf(stderr, "dialogshot: cannot open %s %s of %s: %s\n",
                     options.dialog.empty() ? "the sheet" : "the dialog",
                     options.dialog.empty() ? options.sheet.c_str() : options.dialog.c_str(),
                     options.library.c_str(), ErrorText(GetLastError()).c_str());
        return kNotOpened;
    }
    // Runs after the dialog is gone and can still raise the exit code, which is why the code is
    // read last.
    run.Finish(*result);
    session = nullptr;
    ui::ResetUserInterface();
    FreeLibrary(library);
    return run.ExitCode();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // Catches what Run does not handle itself, such as a filesystem or memory error, and ends
        // with the same code as a bad script.
        std::fprintf(stderr, "dialogshot: %s\n", error.what());
        return kBadScript;
    }
}
