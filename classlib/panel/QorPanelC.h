// QorPanelC: the driver's binding of the maker's panel library, qorpanel.dll, which draws the
// scan panel (Start and Stop buttons, sliders, lists, a counter, status texts) and the prescan
// window. One object per driver: it loads the library from the maker's shared folder, binds its
// entry points by name, hands it the driver's call-backs, creates and drives the panel window,
// waits for its buttons, and exchanges the panel's items with the driver's settings.
//
// Every operation works without the library: an unbound entry point turns the operation into
// a no-op with a fixed result, so a driver without the panel library scans without a panel.
//
// The library calls back on any thread (QorPanelCallback). Call-backs are refused while the
// closing flag is set: from construction until UnlockNotificationMessage, and again from
// LockNotificationMessage, which returns only when no call-back of this panel is running.
// A class that overrides the model-layer operations must call LockNotificationMessage in its
// own destructor, before its part of the object is gone.
#pragma once

#include <atomic>

#include "panel/PanelDriver.h"
#include "panel/PanelTag.h"
#include "QorPanelInterface.h"
#include "windows.h"

// A button wait's per-pass call-back: the keys the driver sees (kStartButton, kStopButton,
// kThirdButton).
using PanelButtonCallback = DWORD (*)(PanelDriver* driver);
// The value that call-back code 19 asks for.
using PanelQueryCallback = DWORD (*)(QorPanelC* panel, PanelDriver* driver);

class QorPanelC {
public:
    static constexpr LPCSTR kLibraryName = "qorpanel.dll";

    // Binds the library for the driver (which may be null); `panelFileName` (the driver
    // library's base name) is kept, cut to MAX_PATH - 1 characters.
    QorPanelC(PanelDriver* driver, LPCSTR panelFileName);
    explicit QorPanelC(PanelDriver* driver);
    virtual ~QorPanelC();
    QorPanelC(const QorPanelC&) = delete;
    QorPanelC& operator=(const QorPanelC&) = delete;

    // Loads the library and sends the set-up requests; does nothing when a driver or the
    // library is held already.
    void Bind(PanelDriver* driver);
    static LPCSTR GetClassVersion();
    // The library's version text (valid until this thread asks again), or null.
    LPCSTR GetVersion();
    bool IsLibraryLoaded() const { return m_module != nullptr; }

    LONG SetInfoBytes(BYTE hostAdapter, BYTE target, BYTE logicalUnit, DWORD stillImage);
    // Sends PanelScannerInfo once per object; 1.
    LONG SetScannerInfo();
    // The previous flags.
    DWORD SetFlags(DWORD panelFlags);
    DWORD GetFlags() const { return m_panelFlags; }

    // Creates the panel window (replacing one that exists) with `panelFileName`, or with the
    // name given at construction when it is null; sets `state` when not 0 and sends all items.
    // Null without a driver whose scanner is open, without the library, or on failure.
    HWND CreatePanel(LPCSTR panelFileName, DWORD state);
    HWND GetPanelWindow() const { return m_window; }
    // The library's result; the window is forgotten on success. 0 without a window.
    LONG DestroyPanel();
    LONG ShowPanel(LONG show);
    // Runs the library's prescan in the panel window (hidden meanwhile when `hide` is set);
    // kPanelResultUnbound without the library or a window.
    LONG Prescan(QorPanelPrescanFunction callback, BOOL hide);
    LONG CancelPrescan();
    // Sets the panel state (the foreground window stays where it was); with `sendSettings`
    // and a driver, sends the changed items afterwards. 0 without the library or a window.
    LONG SetPanelState(DWORD state, BOOL sendSettings);
    DWORD GetPanelState(DWORD selector);
    HWND GetWindowHandle(LONG selector);
    LONG GetWindowType(LONG value);
    LONG SetScrollMode(LONG value);
    // The library's memory; null unless both memory entry points are bound.
    LPVOID MemoryAlloc(DWORD byteCount);
    // 1 for a null block; 0 unless both memory entry points are bound.
    LONG MemoryFree(LPVOID block);

    // Fills the help-file field for `helpName`, or for the panel file name with a driver, in
    // the kit run-time's current language; 1. Else empties it; 0.
    LONG LoadHelpFile(LPCSTR helpName);
    void SetHelpFile(LPCSTR path);
    LPCSTR GetHelpFile() const { return m_helpFile; }
    LPCSTR GetPanelFileName() const { return m_panelFileName; }

    // The library's result; kPanelResultUnbound without NotifyPanel.
    LONG NotifyPanel(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
    bool SetWindowTypeName(DWORD windowType, LPCSTR dialogName);
    bool SetWindowIconName(DWORD windowType, LPCSTR iconName);
    bool SetColorMode(BOOL coloured);
    bool SetButtonName(WORD buttonId, LPCSTR name);
    // `index` 1 to 4; `colour` 0x00BBGGRR.
    bool SetButtonColor(WORD buttonId, WORD index, DWORD colour);
    LONG SetPanelCounter(LONG counter);
    LONG SetPanelMessage(LONG selector);
    LONG SetPanelStatus(LONG status);

    // Waits, polling every `interval` ms, for Start or Stop: from the panel, from the
    // driver's cancel and stop flags, from `callback` (once it has reported the keys released,
    // or at once with kImmediateKeysCapability), and with the simulated device from Shift
    // (Stop) and Ctrl (Start). On Start, reads the panel's items back (unless
    // kPanelNoReadBackOnStart) and sets `stateAfterStart`. The button bits that ended the wait
    // (masked with kAnyButton), or -1 when there is no window (or, windowless, no call-back).
    LONG WaitButton(PanelButtonCallback callback, DWORD stateAfterStart, DWORD interval);

    // Panel mode 1 or 2, as the library last reported it.
    void SetPanelMode(LONG mode);
    LONG GetPanelMode() const;
    void SetQueryCallback(PanelQueryCallback callback);
    // Stores the query call-back's value at `output` when both exist; 1.
    LONG QueryCallback(DWORD* output);
    PanelDriver* GetDriver() const { return m_driver; }

    // Refuses new call-backs, then waits until none is running; the previous closing flag.
    LONG LockNotificationMessage();
    // Serves call-backs from now on.
    void UnlockNotificationMessage();
    bool IsClosing() const { return m_closing.load() != 0; }
    bool IsReceivingSettings() const { return m_receiving.load() != 0; }
    bool IsPrescanRunning() const { return m_prescanRunning.load() != 0; }
    // The settings exchange is busy (a setting rebuilds what the panel shows): the model
    // layer's settings sends answer -4539 meanwhile. The previous state.
    bool SetSettingsBusy(bool busy) { return m_settingsBusy.exchange(busy); }
    bool IsSettingsBusy() const { return m_settingsBusy.load(); }
    // A panel of this process is being created: item blocks the library sends meanwhile are
    // not applied.
    static bool IsCreatingPanel();

    // The panel items. Each sender gives the tag's type, sending nothing, for a type it does
    // not serve, and kPanelResultUnbound without NotifyPanel.
    LONG NotifyPanelBlock(PanelItemBlock* block);
    LONG SendCheckItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                       LONG checkedValue, BOOL askEnabled);
    LONG SendValueItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                       BOOL askEnabled);
    LONG SendRangeItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                       BOOL askEnabled);
    LONG SendListItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                      BOOL askEnabled);
    // Reads every item the panel has changed and hands each to ReceiveSettings: 0, or the
    // first error of the library other than "skip" and "no more items".
    LONG ReceiveAllSettings();

    // The model layer's operations. The bodies here are the plain ones: nothing sent, nothing
    // applied, every call-back allowed.
    virtual LONG SendSettings(DWORD tagId, DWORD itemFlags);
    virtual LONG ReceiveSettings(const PanelItemBlock* block);
    virtual void PutSettingToNextPage();
    virtual bool BeforeCallback(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
    virtual void AfterCallback(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
    virtual LONG OnSaveSettings();
    virtual LONG OnLoadSettings(WPARAM wParam);
    virtual LONG ShowHelp(HWND window, WPARAM wParam);
    virtual LONG AttachSliderIcons(HWND panelWindow);

private:
    friend class PanelCallbackScope;

    struct EntryPoints {
        CreatePanelAEntry createPanel = nullptr;
        CreatePanelExAEntry createPanelEx = nullptr;
        PrescanAEntry prescan = nullptr;
        SetScannerInfoWEntry setScannerInfo = nullptr;
        DeleteScannerInfoEntry deleteScannerInfo = nullptr;
        DestroyPanelEntry destroyPanel = nullptr;
        ShowPanelEntry showPanel = nullptr;
        CancelPrescanEntry cancelPrescan = nullptr;
        SetPanelStateEntry setPanelState = nullptr;
        GetPanelStateEntry getPanelState = nullptr;
        QorMemoryAllocEntry memoryAlloc = nullptr;
        QorMemoryFreeEntry memoryFree = nullptr;
        NotifyPanelEntry notifyPanel = nullptr;
        GetVersionAEntry getVersion = nullptr;
        GetWindowTypeEntry getWindowType = nullptr;
        GetWindowHandleEntry getWindowHandle = nullptr;
        SetScrollModeEntry setScrollMode = nullptr;
    };

    void BindEntryPoints();
    void SendSetupRequests();
    void FillScannerInfo(PanelScannerInfo* information) const;
    bool NotifyDone(UINT code, WPARAM wParam, LPARAM lParam);
    bool CanWaitForButtons(PanelButtonCallback callback) const;
    DWORD PollButtons(PanelButtonCallback callback, bool* keysReleased, bool immediateKeys,
                      bool simulated);
    void FinishStart(DWORD stateAfterStart);
    // With the panel list's lock held: a call-back starts / ends.
    void BeginCallback();
    void EndCallback();

    HMODULE m_module = nullptr;
    HWND m_window = nullptr;
    PanelDriver* m_driver = nullptr;
    BYTE m_hostAdapter = 0;
    BYTE m_target = 0;
    BYTE m_logicalUnit = 0;
    DWORD m_stillImage = 0;
    EntryPoints m_entries;
    char m_helpFile[MAX_PATH] = {};
    char m_panelFileName[MAX_PATH] = {};
    // 1 or 2; call-backs on any thread report it.
    std::atomic<LONG> m_panelMode{1};
    PanelQueryCallback m_queryCallback = nullptr;
    bool m_scannerInfoSent = false;
    DWORD m_panelFlags = 0;
    std::atomic<LONG> m_receiving{0};
    std::atomic<LONG> m_prescanRunning{0};
    std::atomic<LONG> m_closing{1};
    // Set and read on any thread that changes or sends settings.
    std::atomic<bool> m_settingsBusy{false};
    // Both under the panel list's lock: the busy event is signalled while no call-back runs.
    HANDLE m_busyEvent = nullptr;
    LONG m_activeCallbacks = 0;
};

// The temporary panel settings file: the user's temporary folder and "~<base>_qorpanel.ini"
// with the driver library's base name. 0, ERROR_INVALID_PARAMETER without a driver or
// buffer, ERROR_INSUFFICIENT_BUFFER when the path does not fit (nothing is written then).
LONG GetPanelSettingsFile(PanelDriver* driver, LPSTR buffer, DWORD size);
