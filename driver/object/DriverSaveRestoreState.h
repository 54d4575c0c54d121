// The driver object's settings save and restore: the application's reader and writer of the
// last restore and save, the restore's lock, and the flags the save and restore leave.
//
// Writers: the thread that runs a save or restore (TagSaveFileEx, TagRestoreFileEx: the
// application's thread) sets the reader or writer before the framework's walk, whose hooks
// call them on the same thread; they stay set afterwards and belong to this driver alone.
// m_csSaveRestore serialises a restored key's read and its actions (ReadRestoredKey) with the
// model's panel read; the actions of a restored key require it (ApplyRestoredKey says so to
// the compiler). m_bPanelPrescanRunning is the panel prescan's (application's thread).
#pragma once

#include <windows.h>

#include "helpers/CCriticalSection.h"
#include "ui/SDKProfileCallbacks.h"

struct DriverSaveRestoreState {
    // The settings restore's reader hook and the model's panel read.
    CCriticalSection m_csSaveRestore;
    // The application's reader and writer of the last restore and save.
    SDKProfileReadCallback m_lpfnRestoreReader = nullptr;
    SDKProfileWriteCallback m_lpfnSaveWriter = nullptr;
    // Set after every restore; set while a panel prescan runs.
    bool m_bSettingsFileRestored = false;
    bool m_bPanelPrescanRunning = false;
};
