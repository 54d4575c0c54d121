// Hooks for tests of code that talks to the user. With no screen, a message box answers at
// once: with the next answer a test queued, else with the box's default button; an open-file
// dialog with the next file a test queued, else as cancelled. Every box and dialog is recorded,
// and tests can hold keys down and make one of their windows the active one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tovex/export.h"
#include "windef.h"

namespace tovex::platform {

struct MessageBoxRecord {
    std::string caption;
    std::string text;
    UINT type = 0;
    int answer = 0;
};

// The next message box (of any thread) answers `answer` (IDOK, IDYES, ...), in queue order.
TOVEX_EXPORT void QueueMessageBoxAnswer(int answer);
// Every message box shown since the last ResetUserInterface, oldest first.
TOVEX_EXPORT std::vector<MessageBoxRecord> MessageBoxesShown();

// Holds a key down (or lets it go). GetAsyncKeyState then reports it down, and pressed since
// the last call once per press; GetKeyState reports it down and flips its toggle per press.
TOVEX_EXPORT void SetKeyPressed(int virtualKey, bool pressed);

// Makes a window of this process the active, foreground and focus window, whatever thread
// owns it (null makes none active).
TOVEX_EXPORT void MarkWindowActive(HWND window);

struct OpenFileDialogRecord {
    std::string title;
    std::vector<std::string> filters;  // name, pattern, name, pattern, ...
    DWORD filterIndex = 0;
    DWORD flags = 0;
    HWND owner = nullptr;
    std::string answer;              // empty when cancelled; the first file of several
    std::vector<std::string> files;  // every file chosen
};

// The next open-file dialog (of any thread) chooses `path` (a Windows path), in queue order; a
// path that does not exist where the dialog asks for an existing file is a cancel. Without a
// queued answer a dialog is cancelled.
TOVEX_EXPORT void QueueOpenFileAnswer(const std::string& path);
// The next open-file dialog is cancelled (keeps the order of the answers queued after it).
TOVEX_EXPORT void QueueOpenFileCancel();
// The next open-file dialog chooses several files, all of one folder (a dialog that allows
// several, OFN_ALLOWMULTISELECT | OFN_EXPLORER; files of several folders, or several files
// for a dialog that takes one, count as a cancel).
TOVEX_EXPORT void QueueOpenFileAnswers(const std::vector<std::string>& paths);
// Every open-file dialog shown since the last ResetUserInterface, oldest first.
TOVEX_EXPORT std::vector<OpenFileDialogRecord> OpenFileDialogsShown();

// The colour dialog (ChooseColorA) as it was shown and answered.
struct ColourDialogRecord {
    HWND owner = nullptr;
    COLORREF initial = 0;  // rgbResult with CC_RGBINIT, else black
    DWORD flags = 0;
    bool chosen = false;
    COLORREF colour = 0;  // when chosen
};
// The next colour dialog (of any thread) chooses this colour, in queue order; without a queued
// answer a colour dialog is cancelled.
TOVEX_EXPORT void QueueColourAnswer(COLORREF colour);
// The next colour dialog is cancelled.
TOVEX_EXPORT void QueueColourCancel();
// Every colour dialog shown since the last ResetUserInterface, oldest first.
TOVEX_EXPORT std::vector<ColourDialogRecord> ColourDialogsShown();

// A help request (WinHelpA or HtmlHelpA) as it was made.
struct HelpRequestRecord {
    std::string call;  // "WinHelp" or "HtmlHelp"
    HWND owner = nullptr;
    std::string file;
    UINT command = 0;
    ULONG_PTR data = 0;
};
// Every help request since the last ResetUserInterface, oldest first.
TOVEX_EXPORT std::vector<HelpRequestRecord> HelpRequestsShown();

// A shell request (ShellExecuteA or ShellExecuteExA) as it was made and answered.
struct ShellRequestRecord {
    std::string verb;  // empty when none was given
    std::string file;
    std::string parameters;
    std::string directory;
    int show = 0;
    bool started = false;  // a program of the machine was started
    int answer = 0;        // what ShellExecuteA answered (above 32: done)
};
// The next shell request (of any thread) fails with this SE_ERR_ value, in queue order.
TOVEX_EXPORT void QueueShellFailure(int seError);
// Every shell request since the last ResetUserInterface, oldest first.
TOVEX_EXPORT std::vector<ShellRequestRecord> ShellRequestsShown();

// --- The script of input. ---
// Steps are delivered in order, each to the thread that owns its target, when that thread
// looks for a message (an unfiltered GetMessageA or PeekMessageA) and nothing is sent, posted
// or to be painted; one event at a time, so that the program handles each before the next
// comes, and without moving the clock. A step whose target cannot be reached fails with a
// message (InputScriptFailures) instead of being skipped silently.
enum class MouseButton { Left, Right };
// Keys held down during a step.
constexpr UINT kModifierShift = 0x1;
constexpr UINT kModifierControl = 0x2;
constexpr UINT kModifierAlt = 0x4;

// A click on the middle of the visible part of the control with this id among the
// descendants of `dialog` (null: the active window), found when the step comes. A control
// hidden or covered where it is clicked is not reached, as with a real mouse.
TOVEX_EXPORT void QueueClick(HWND dialog, int controlId, MouseButton button = MouseButton::Left,
                             UINT modifiers = 0);
// A click at a point of a window's client area.
TOVEX_EXPORT void QueueClickAt(HWND window, POINT client, MouseButton button = MouseButton::Left,
                               UINT modifiers = 0);
// Press at one client point, move to another, release there.
TOVEX_EXPORT void QueueDrag(HWND window, POINT from, POINT to,
                            MouseButton button = MouseButton::Left);
// A key pressed and released (with modifier keys pressed before and released after) at the
// focus window, else the active one.
TOVEX_EXPORT void QueueKey(int virtualKey, UINT modifiers = 0);
// The keys of a US keyboard that type the text.
TOVEX_EXPORT void QueueText(const std::string& text);
// A check (or a picture) run on the calling thread at that point of the script.
TOVEX_EXPORT void QueueStep(std::function<void()> check);
// The steps that failed since the last ResetUserInterface, with why.
TOVEX_EXPORT std::vector<std::string> InputScriptFailures();
// Whether every step queued has been delivered.
TOVEX_EXPORT bool InputScriptDone();
// How often a modal loop found the script used up and pressed Escape on its dialog; a dialog
// still open after that is a failure of the script (InputScriptFailures) and ends with -1.
TOVEX_EXPORT int EscapesAtScriptEnd();

// A picture of a window as a person would see it: a top-level window with its frame and its
// owned pop-up windows over it at their places, or a child window's part of that. What waits
// to be painted on the calling thread is painted first. Pixels are 0x00RRGGBB, rows top first.
struct WindowPicture {
    LONG width = 0;
    LONG height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(LONG x, LONG y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};
// Empty (0 x 0) with the last error set for a window that is not one of this process.
TOVEX_EXPORT WindowPicture TakeWindowPicture(HWND window);
// Writes the picture as a PNG file (8-bit RGB) at `path` (a path of this machine): written to a
// temporary name beside it and renamed, so that a failed write leaves no file. FALSE with the
// last error set on failure.
TOVEX_EXPORT BOOL SaveWindowPicture(HWND window, const std::string& path);

// The window and its descendants, one line a window in z-order (a child two spaces further in
// than its parent): class, id, text, styles by name (unnamed bits in hex), client rectangle in
// the described window's client coordinates, then "hidden" or "visible", "disabled" or
// "enabled", "focus" for the focus window, and the checked state of check boxes and radio
// buttons. Stable from run to run and meant to be compared as text. Empty with the last error
// set for a window that is not one.
TOVEX_EXPORT std::string DescribeWindowTree(HWND window);

// How many window, dialog and timer procedures ended in a C++ exception since the last
// ResetUserInterface: the window system catches it where it called the procedure, writes it
// to the debugger output and answers 0.
TOVEX_EXPORT int ProceduresThatThrew();

// Forgets queued answers, recorded boxes and dialogs, held keys, the active window, the
// pointer, the capture, the script of input with its failures, and the count of procedures
// that threw.
TOVEX_EXPORT void ResetUserInterface();

// Whether the window registered for session notifications (WTSRegisterSessionNotification)
// and has not unregistered.
TOVEX_EXPORT bool IsRegisteredForSessionNotifications(HWND window);

}  // namespace tovex::platform
