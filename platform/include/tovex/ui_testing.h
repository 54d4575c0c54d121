// Hooks for tests of code that talks to the user. With no screen, a message box answers at
// once: with the next answer a test queued, else with the box's default button; an open-file
// dialog with the next file a test queued, else as cancelled. Every box and dialog is recorded,
// and tests can hold keys down and make one of their windows the active one.
#pragma once

#include <cstdint>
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

// Forgets queued answers, recorded boxes and dialogs, held keys and the active window.
TOVEX_EXPORT void ResetUserInterface();

}  // namespace tovex::platform
