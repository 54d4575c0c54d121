// Hooks for tests of code that talks to the user. With no screen, a message box answers at
// once: with the next answer a test queued, else with the box's default button; an open-file
// dialog with the next file a test queued, else as cancelled. Every box and dialog is recorded,
// and tests can hold keys down and make one of their windows the active one.
#pragma once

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
    std::string answer;  // empty when cancelled
};

// The next open-file dialog (of any thread) chooses `path` (a Windows path), in queue order; a
// path that does not exist where the dialog asks for an existing file is a cancel. Without a
// queued answer a dialog is cancelled.
TOVEX_EXPORT void QueueOpenFileAnswer(const std::string& path);
// The next open-file dialog is cancelled (keeps the order of the answers queued after it).
TOVEX_EXPORT void QueueOpenFileCancel();
// Every open-file dialog shown since the last ResetUserInterface, oldest first.
TOVEX_EXPORT std::vector<OpenFileDialogRecord> OpenFileDialogsShown();

// Forgets queued answers, recorded boxes and dialogs, held keys and the active window.
TOVEX_EXPORT void ResetUserInterface();

// Whether the window registered for session notifications (WTSRegisterSessionNotification)
// and has not unregistered.
TOVEX_EXPORT bool IsRegisteredForSessionNotifications(HWND window);

}  // namespace tovex::platform
