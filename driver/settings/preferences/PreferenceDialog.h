// The user-preference buttons of the settings dialogs and the dialog that names a preference
// to save ("Save User Preference"). Each export takes the driver object and a window (the
// button, or the naming dialog), answers a LONG and lets nothing else out. The dialog engine
// finds the hooks by their plain names (PREFERENCEDIALOG_start, _exit, _exitcancel).
#pragma once

#include <windows.h>

// The naming dialog's edit control.
constexpr int PreferenceNameControl = 1167;

// "Save...": runs the naming dialog over the active window; when no further preference may
// be saved afterwards the focus moves on from the (now disabled) button. 0.
extern "C" LONG SDKAddPreference(LONG_PTR driver, LONG_PTR button) noexcept;
// "Delete": asks, then removes the selected preference and clears the selection. 0.
extern "C" LONG SDKDeletePreference(LONG_PTR driver, LONG_PTR button) noexcept;
// The naming dialog's start: the name field takes at most 32 characters and starts empty. 0.
extern "C" LONG PREFERENCEDIALOG_start(LONG_PTR driver, LONG_PTR dialog) noexcept;
// OK: checks the name, asks before overwriting, saves and selects the name without loading
// it. -4526 keeps the dialog open (a refused name, a declined overwrite); else 0.
extern "C" LONG PREFERENCEDIALOG_exit(LONG_PTR driver, LONG_PTR dialog) noexcept;
// Cancel: 0.
extern "C" LONG PREFERENCEDIALOG_exitcancel(LONG_PTR driver, LONG_PTR dialog) noexcept;
