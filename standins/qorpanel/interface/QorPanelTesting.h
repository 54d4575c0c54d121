// The test side of our panel library stand-in (qorpanel.dll): what a test can script (button
// presses, the items the panel hands back, failing requests, the prescan) and inspect (every
// request, record and log call the library received). A test reaches it through the library
// it loaded, so it always talks to the very copy the driver code loaded:
//
//     auto testing = QorPanelTesting::Of(GetModuleHandleA("qorpanel.dll"));
//
// Every copy of the library keeps its own state, which lives as long as the copy is loaded.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "QorPanelInterface.h"
#include "windows.h"

// How the stand-in reads an item block's extension: the real library knows its items from its
// dialog layout; the stand-in knows the driver's slider and list items and can be told others.
enum class PanelItemKind { Plain, Slider, List };

// An item block as the library saw it during the request (its texts and extensions copied).
struct RecordedItem {
    DWORD size = 0;
    DWORD itemId = 0;
    DWORD flags = 0;
    LONG value = 0;
    bool hasText = false;
    std::string text;
    DWORD enabled = 0;
    DWORD callerData = 0;
    bool hasExtension = false;
    PanelRangeExtension range{};  // for slider items
    DWORD listCount = 0;          // for list items
    DWORD listMarker = 0;
    std::vector<std::pair<std::string, LONG>> choices;
};

struct RecordedNotice {
    HWND window = nullptr;
    UINT code = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::string name;  // the text at lparam for window, icon and button names
    bool hasItem = false;
    RecordedItem item;
};

struct CreatedPanel {
    std::string name;
    DWORD flags = 0;
    bool extended = false;  // made by CreatePanelExA
    HWND window = nullptr;
};

struct HandleMessageRecord {
    LPVOID handle = nullptr;
    WORD message = 0;
    LONG_PTR first = 0;
    LONG_PTR second = 0;
    bool hasResult = false;
    LONG result = 0;
};

// A device-change notice the panel window turned into the driver's call-back (code 33).
struct RecordedDeviceChange {
    HWND window = nullptr;
    WPARAM event = 0;
    DWORD threadId = 0;  // the thread that called back: the window's own
    LONG result = 0;     // the driver's answer
};

// Everything the library received, in order.
struct QorPanelRecord {
    std::vector<RecordedNotice> notices;
    std::vector<PanelScannerInfo> scannerInfos;
    std::vector<LPVOID> deletedScannerInfos;
    std::vector<CreatedPanel> created;
    std::vector<HWND> destroyed;
    std::vector<std::pair<HWND, DWORD>> statesSet;
    std::vector<std::pair<HWND, LONG>> shows;
    std::vector<HWND> prescans;
    std::vector<HWND> cancelledPrescans;
    std::vector<RecordedDeviceChange> deviceChanges;
    LONG memoryBlocks = 0;  // allocated and not yet freed
    // The log functions.
    std::string logFile;
    DWORD logMaxSize = 0;
    std::vector<std::string> logLines;  // "(null)" for a write without text
    std::vector<HandleMessageRecord> handleMessages;
    std::vector<std::pair<LONG, LONG>> memoryLogs;
    std::vector<DWORD> memoryMapProcesses;
};

// One answer to a "next item" request (code 11): a result, and with 0 the item to hand back.
struct ScriptedItem {
    LONG result = 0;
    DWORD itemId = 0;
    LONG value = 0;
    std::string text;
};

// The answer of CallPanel and CallString when the library never got a scanner record.
inline constexpr LONG kNoCallbackKnown = 0x7FFFFFFF;

class QorPanelTesting {
public:
    static constexpr LPCSTR kEntryName = "QorPanelTestingInterface";
    using Entry = QorPanelTesting* (*)();

    // The testing side of a loaded copy of the stand-in; null when the module is not one.
    static QorPanelTesting* Of(HMODULE module) {
        FARPROC address = module != nullptr ? GetProcAddress(module, kEntryName) : nullptr;
        if (address == nullptr) {
            return nullptr;
        }
        return reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address))();
    }

    virtual QorPanelRecord Record() = 0;
    virtual void ClearRecord() = 0;

    // Answers of GetPanelState with selector 1, one per call; the last one stays.
    virtual void ScriptButtons(std::vector<DWORD> states) = 0;
    // The answer of GetPanelState with selector 0.
    virtual void SetStateBits(DWORD bits) = 0;
    // Answers of NotifyPanel code 11, one per call; afterwards "no more items".
    virtual void ScriptItems(std::vector<ScriptedItem> items) = 0;
    virtual void SetItemKind(DWORD itemId, PanelItemKind kind) = 0;
    // The result NotifyPanel gives for a request code (0 unless set).
    virtual void SetNotifyResult(UINT code, LONG result) = 0;
    // What PrescanA does (it answers 0 without an action).
    virtual void SetPrescanAction(std::function<LONG(HWND, QorPanelPrescanFunction)> action) = 0;
    // What CreatePanelA and CreatePanelExA do while they build the window (a real panel calls
    // back for its items then).
    virtual void SetCreateAction(std::function<void()> action) = 0;

    // Calls the driver's call-backs the way the library does, with the call-back addresses
    // from the scanner records it received and whatever driver value the test passes.
    virtual LONG CallPanel(LPVOID driver, HWND window, UINT code, WPARAM wParam, LPARAM lParam) = 0;
    virtual LONG CallString(PanelStringRequest* request) = 0;

protected:
    ~QorPanelTesting() = default;
};
