// Text services of the driver's dialog code: the dialog localisation hook, a translation into
// a buffer, and a name split from a trailing number after a slash.
#pragma once

#include <windows.h>

class SDKDriverBaseC;

// On WM_INITDIALOG the run-time module translates the dialog's texts; every message answers 0.
LRESULT LocalizeDialogHook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The translation of `text` in the driver's run-time context (the text itself when the
// run-time knows none): copied into the buffer cut to `size` (terminator included), and its
// length answered; without a buffer, its length plus 1. A null text answers 0.
LONG GetLocalizedString(LPCSTR text, LPSTR buffer, LONG size, SDKDriverBaseC* driver);
// "Letter/3": 3, and "Letter" into `name` (cut to `nameSize`). Without a "/": 0, `name` as it
// was. The text is taken up to its first 259 characters.
LONG SplitTrailingNumber(LPCSTR text, LPSTR name, DWORD nameSize);
