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

    PanelLibraryState();
    static PanelLibraryState& Instance();
};
