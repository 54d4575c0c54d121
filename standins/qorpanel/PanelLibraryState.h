// The state of one loaded copy of the panel library stand-in: what it was told, what a test
// scripted, all under one lock (the driver calls from several threads).
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "QorPanelTesting.h"

// A panel window and the thread it lives on (PanelWindowThread.h).
struct PanelWindowRecord {
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    LPVOID driver = nullptr;  // the driver its device-change call-back names; null once deleted
};

struct PanelLibraryState {
    std::mutex lock;
    QorPanelRecord record;
    std::vector<DWORD> scriptedButtons;
    DWORD stateBits = 0;
    std::deque<ScriptedItem> scriptedItems;
    std::string handedBackText;  // the text of the last item handed back; valid until the next
    std::map<DWORD, PanelItemKind> itemKinds;
    std::map<UINT, LONG> notifyResults;
    std::function<LONG(HWND, QorPanelPrescanFunction)> prescanAction;
    std::function<void()> createAction;
    QorPanelCallbackFunction callback = nullptr;
    QorPanelStringCallbackFunction stringCallback = nullptr;
    HWND panelWindow = nullptr;
    LONG scrollMode = 0;
    // The driver of the last scanner record; a panel made next calls back for it.
    LPVOID scannerInfoDriver = nullptr;
    std::map<HWND, PanelWindowRecord> windows;
    // Window threads that destroyed their window themselves and end by themselves; waited for
    // when the library is unloaded.
    std::vector<HANDLE> endingThreads;

    PanelLibraryState();
    ~PanelLibraryState();
    PanelLibraryState(const PanelLibraryState&) = delete;
    PanelLibraryState& operator=(const PanelLibraryState&) = delete;
    static PanelLibraryState& Instance();
};
