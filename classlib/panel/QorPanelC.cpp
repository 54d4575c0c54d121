// The panel binding: loading and binding the library, the set-up requests, the panel window
// and the library's requests, and the closing protocol of the call-backs.
#include "panel/QorPanelC.h"

#include <cstring>
#include <string>

#include "helpers/CSectionLock.h"
#include "files/GetHelpFilePath.h"
#include "files/LoadSharedLibrary.h"
#include "windows.h"
#include "panel/QorPanelCallback.h"
#include "panel/QorPanelList.h"
#include "helpers/ScopedFlag.h"

namespace {

// Connects one driver object to the panel library and carries the requests between them.
// Construction puts the object on the shared list, loads the library, fills the table of entry
// points and sends the set-up notices; CreatePanel then opens the window that the state, show and
// prescan calls work on. Calls whose entry point or window is missing return a fixed result.
// Call-backs are counted by BeginCallback and EndCallback, and LockNotificationMessage uses that
// count, through an event, to wait for them before the object goes away.
constexpr WORD kEnglishUnitedStates = 0x0409;
constexpr UINT kScreenReaderQuery = 0x0046;  // SPI_GETSCREENREADER
constexpr DWORD kPrescanDoneState = 2;
constexpr size_t kVersionTextSize = 256;

// One flag for the whole process, not one per binding: CreatePanel hands it to a ScopedFlag around
// the library's create call, and IsCreatingPanel reads it.
std::atomic<bool> creatingPanel{false};

template <typename Entry>
void BindEntry(HMODULE module, LPCSTR name, Entry* entry) {
    // An export that is missing leaves its entry null, which the methods test before they call.
    FARPROC address = GetProcAddress(module, name);
    *entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(address));
}

void CopyCut(char (&field)[MAX_PATH], LPCSTR text) {
    // At most 259 characters are read and copied, which leaves room for the terminator; longer
    // text is cut, and null gives an empty field.
    const size_t length = text == nullptr ? 0 : strnlen(text, MAX_PATH - 1);
    if (length > 0) {
        std::memcpy(field, text, length);
    }
    field[length] = '\0';
}

// Whether the user runs a screen reader, which cannot read the coloured panel. Asked through
// SystemParametersInfoA when the system offers it.
bool IsScreenReaderActive() {
    using SystemParametersFunction =
        BOOL(WINAPI*)(UINT action, UINT parameter, PVOID value, UINT update);
    // GetModuleHandleA adds no reference to the module, so there is nothing to free here.
    HMODULE user = GetModuleHandleA("user32.dll");
    FARPROC address = user == nullptr ? nullptr : GetProcAddress(user, "SystemParametersInfoA");
    if (address == nullptr) {
        return false;
    }
    auto query = reinterpret_cast<SystemParametersFunction>(reinterpret_cast<void (*)()>(address));
    BOOL active = FALSE;
    // Both the call and the value it fills in must be true; a query that fails counts as no screen
    // reader.
    return query(kScreenReaderQuery, 0, &active, 0) && active;
}

}  // namespace

QorPanelC::QorPanelC(PanelDriver* driver, LPCSTR panelFileName) {
    // The name has to be in place before Bind, whose set-up requests derive the help file from it.
    CopyCut(m_panelFileName, panelFileName);
    QorPanelList::Append(this);
    Bind(driver);
}

QorPanelC::QorPanelC(PanelDriver* driver) : QorPanelC(driver, nullptr) {}

// No call-back may be inside this object while it goes: refuse new ones and wait for the
// running ones before the object leaves the list.
QorPanelC::~QorPanelC() {
    LockNotificationMessage();
    QorPanelList::Remove(this);
    if (m_busyEvent != nullptr) {
        CloseHandle(m_busyEvent);
    }
    // The scanner record and the window are given up while the library is still loaded, because
    // both calls run code inside it. FreeLibrary therefore comes last.
    if (m_entries.deleteScannerInfo != nullptr) {
        m_entries.deleteScannerInfo(m_driver);
    }
    DestroyPanel();
    if (m_module != nullptr) {
        FreeLibrary(m_module);
    }
}

bool QorPanelC::IsCreatingPanel() {
    return creatingPanel.load();
}

void QorPanelC::Bind(PanelDriver* driver) {
    // Binding happens once: with a driver or a library already held, a further call changes
    // nothing, not even the driver.
    if (m_driver != nullptr || m_module != nullptr) {
        return;
    }
    m_driver = driver;
    m_module = LoadSharedLibraryReg(kLibraryName, nullptr, 0);
    BindEntryPoints();
    m_window = nullptr;
    m_receiving.store(0);
    SetPanelMode(1);
    SendSetupRequests();
}

void QorPanelC::BindEntryPoints() {
    m_entries = EntryPoints{};
    if (m_module == nullptr) {
        return;
    }
    BindEntry(m_module, "CreatePanelA", &m_entries.createPanel);
    BindEntry(m_module, "CreatePanelExA", &m_entries.createPanelEx);
    BindEntry(m_module, "PrescanA", &m_entries.prescan);
    BindEntry(m_module, "SetScannerInfoW", &m_entries.setScannerInfo);
    BindEntry(m_module, "DeleteScannerInfo", &m_entries.deleteScannerInfo);
    BindEntry(m_module, "DestroyPanel", &m_entries.destroyPanel);
    BindEntry(m_module, "ShowPanel", &m_entries.showPanel);
    BindEntry(m_module, "CancelPrescan", &m_entries.cancelPrescan);
    BindEntry(m_module, "SetPanelState", &m_entries.setPanelState);
    BindEntry(m_module, "GetPanelState", &m_entries.getPanelState);
    BindEntry(m_module, "QorMemoryAlloc", &m_entries.memoryAlloc);
    BindEntry(m_module, "QorMemoryFree", &m_entries.memoryFree);
    BindEntry(m_module, "NotifyPanel", &m_entries.notifyPanel);
    BindEntry(m_module, "GetVersionA", &m_entries.getVersion);
    BindEntry(m_module, "GetWindowType", &m_entries.getWindowType);
    BindEntry(m_module, "GetWindowHandle", &m_entries.getWindowHandle);
    BindEntry(m_module, "SetScrollMode", &m_entries.setScrollMode);
}

// The language, help file, window names, colour mode and the Start and Stop buttons.
void QorPanelC::SendSetupRequests() {
    // Without a driver to ask, the panel is told U.S. English; LoadHelpFile makes the same choice.
    const WORD language =
        m_driver != nullptr ? m_driver->GetCurrentLanguage() : kEnglishUnitedStates;
    NotifyPanel(nullptr, kNoticeLanguage, 0, language);
    LoadHelpFile(nullptr);
    SetWindowTypeName(0, "NORMALDIALOG");
    SetWindowIconName(0, "NORMALICON");
    SetWindowTypeName(1, "PRESCANDIALOG");
    SetWindowIconName(1, "PRESCANICON");
    SetColorMode(IsScreenReaderActive() ? FALSE : TRUE);
    SetButtonName(kStartButtonId, "STARTBUTTON");
    SetButtonColor(kStartButtonId, 1, 0x007F00);
    SetButtonColor(kStartButtonId, 2, 0x0000FF);
    SetButtonColor(kStartButtonId, 3, 0x00FF00);
    SetButtonColor(kStartButtonId, 4, 0xFFFF00);
    SetButtonName(kStopButtonId, "STOPBUTTON");
    SetButtonColor(kStopButtonId, 1, 0xFFFFFF);
    SetButtonColor(kStopButtonId, 2, 0xFFFFFF);
    SetButtonColor(kStopButtonId, 3, 0x0000FF);
    SetButtonColor(kStopButtonId, 4, 0xC0C0C0);
    NotifyPanel(nullptr, kNoticeSetupDone, 0, 0);
    // Binding clears the three address bytes, so SetInfoBytes has to be called after it to have an
    // effect.
    m_hostAdapter = 0;
    m_target = 0;
    m_logicalUnit = 0;
}

LPCSTR QorPanelC::GetClassVersion() {
    return "QorPanelC Version DEBUG 0.008";
}

LPCSTR QorPanelC::GetVersion() {
    thread_local char version[kVersionTextSize];
    // A result of 0 from the library counts as no version, and the caller gets null instead of an
    // unfilled buffer.
    if (m_entries.getVersion == nullptr ||
        m_entries.getVersion(version, static_cast<LONG>(sizeof version)) == 0) {
        return nullptr;
    }
    version[sizeof version - 1] = '\0';
    return version;
}

LONG QorPanelC::SetInfoBytes(BYTE hostAdapter, BYTE target, BYTE logicalUnit, DWORD stillImage) {
    m_hostAdapter = hostAdapter;
    m_target = target;
    m_logicalUnit = logicalUnit;
    m_stillImage = stillImage;
    return 1;
}

void QorPanelC::FillScannerInfo(PanelScannerInfo* information) const {
    *information = PanelScannerInfo{};
    information->dwSize = sizeof(PanelScannerInfo);
    information->lpDriver = m_driver;
    information->lpStringCallback = QorPanelStringCallback;
    information->lpCallback = QorPanelCallback;
    // These three values remain only when there is no driver; otherwise the stored address bytes
    // replace them below.
    information->byHostAdapter = 0xFF;
    information->byTarget = 0xFF;
    information->byLogicalUnit = 0xFF;
    if (m_driver == nullptr) {
        return;
    }
    // The length of -1 converts the terminator too. The name holds at most 259 bytes, so it fits
    // the field.
    MultiByteToWideChar(CP_ACP, 0, m_panelFileName, -1, information->szPanelFileName, MAX_PATH);
    information->lModelNumber = m_driver->GetModelNumber();
    information->byHostAdapter = m_hostAdapter;
    information->byTarget = m_target;
    information->byLogicalUnit = m_logicalUnit;
    information->dwSimulated = m_driver->IsSimulatedDevice() ? 1 : 0;
    information->dwStillImage = m_stillImage;
}

LONG QorPanelC::SetScannerInfo() {
    // The record is sent once per object. SetInfoBytes must come before this call, since later
    // changes are stored but no longer reach the library. The result is 1 whether or not anything
    // was sent.
    if (m_entries.setScannerInfo == nullptr || m_scannerInfoSent) {
        return 1;
    }
    PanelScannerInfo information;
    FillScannerInfo(&information);
    m_entries.setScannerInfo(&information);
    m_scannerInfoSent = true;
    return 1;
}

DWORD QorPanelC::SetFlags(DWORD panelFlags) {
    const DWORD previous = m_panelFlags;
    m_panelFlags = panelFlags;
    return previous;
}

HWND QorPanelC::CreatePanel(LPCSTR panelFileName, DWORD state) {
    // The scanner must be open and at least one of the two create functions bound before a window
    // is tried.
    if (m_driver == nullptr || !m_driver->IsScannerOpened() ||
        (m_entries.createPanel == nullptr && m_entries.createPanelEx == nullptr)) {
        return nullptr;
    }
    // One object holds one window. If the old one cannot be destroyed, its handle is kept and the
    // call returns null instead of opening a second.
    if (m_window != nullptr && DestroyPanel() == 0) {
        return nullptr;
    }
    LPCSTR name = panelFileName != nullptr ? panelFileName : m_panelFileName;
    {
        ScopedFlag<bool> creating(&creatingPanel);
        // The extended function is preferred because only it receives the panel flags; with the
        // plain one they have no influence on creation.
        m_window = m_entries.createPanelEx != nullptr ? m_entries.createPanelEx(name, m_panelFlags)
                                                      : m_entries.createPanel(name);
    }
    if (m_window != nullptr) {
        if (state != 0) {
            // FALSE holds back the update that SetPanelState can send, as the full set of settings
            // follows at once.
            SetPanelState(state, FALSE);
        }
        SendSettings(0, kItemFlagsAll);
    }
    return m_window;
}

LONG QorPanelC::DestroyPanel() {
    if (m_entries.destroyPanel == nullptr || m_window == nullptr) {
        return 0;
    }
    const LONG result = m_entries.destroyPanel(m_window);
    // The handle is forgotten only when the library reports success, so a refused request can be
    // repeated.
    if (result != 0) {
        m_window = nullptr;
    }
    return result;
}

LONG QorPanelC::ShowPanel(LONG show) {
    if (m_entries.showPanel == nullptr || m_window == nullptr) {
        return 0;
    }
    return m_entries.showPanel(m_window, show);
}

LONG QorPanelC::Prescan(QorPanelPrescanFunction callback, BOOL hide) {
    if (m_entries.prescan == nullptr || m_window == nullptr) {
        return kPanelResultUnbound;
    }
    // Visibility has to be read before the panel is hidden. A panel that was already hidden is
    // then not shown at the end.
    const bool hiddenHere = hide && IsWindowVisible(m_window);
    if (hide) {
        ShowPanel(0);
    }
    LONG result = 0;
    {
        ScopedFlag<LONG> prescanRunning(&m_prescanRunning);
        result = m_entries.prescan(m_window, callback);
    }
    // The state and the settings are brought up to date before the window reappears.
    SetPanelState(kPrescanDoneState, TRUE);
    if (hiddenHere) {
        ShowPanel(1);
    }
    return result;
}

LONG QorPanelC::CancelPrescan() {
    if (m_entries.cancelPrescan == nullptr || m_window == nullptr) {
        return 0;
    }
    return m_entries.cancelPrescan(m_window);
}

LONG QorPanelC::SetPanelState(DWORD state, BOOL sendSettings) {
    if (m_entries.setPanelState == nullptr || m_window == nullptr) {
        return 0;
    }
    HWND foreground = GetForegroundWindow();
    const LONG result = m_entries.setPanelState(m_window, state);
    // Settings follow only when the library accepted the new state with a result other than 0.
    if (result != 0 && sendSettings && m_driver != nullptr) {
        SendSettings(0, kItemFlagsUpdate);
    }
    // The panel never keeps the focus.
    if (foreground != nullptr) {
        SetForegroundWindow(foreground);
    }
    return result;
}

DWORD QorPanelC::GetPanelState(DWORD selector) {
    if (m_entries.getPanelState == nullptr || m_window == nullptr) {
        return 0;
    }
    return m_entries.getPanelState(m_window, selector);
}

HWND QorPanelC::GetWindowHandle(LONG selector) {
    return m_entries.getWindowHandle != nullptr ? m_entries.getWindowHandle(selector) : nullptr;
}

LONG QorPanelC::GetWindowType(LONG value) {
    return m_entries.getWindowType != nullptr ? m_entries.getWindowType(value) : 0;
}

LONG QorPanelC::SetScrollMode(LONG value) {
    return m_entries.setScrollMode != nullptr ? m_entries.setScrollMode(value) : 0;
}

LPVOID QorPanelC::MemoryAlloc(DWORD byteCount) {
    // Both functions must be bound before a block is handed out, so that no block exists that
    // MemoryFree could not give back.
    if (m_entries.memoryAlloc == nullptr || m_entries.memoryFree == nullptr) {
        return nullptr;
    }
    return m_entries.memoryAlloc(byteCount);
}

LONG QorPanelC::MemoryFree(LPVOID block) {
    if (m_entries.memoryAlloc == nullptr || m_entries.memoryFree == nullptr) {
        return 0;
    }
    // Freeing null counts as done and returns 1, without calling the library.
    return block == nullptr ? 1 : m_entries.memoryFree(block);
}

LONG QorPanelC::LoadHelpFile(LPCSTR helpName) {
    // With no name given, the panel file name serves, which needs a driver and a name that is not
    // empty; otherwise the help path is cleared. A name passed in works without a driver.
    if (helpName == nullptr && (m_driver == nullptr || m_panelFileName[0] == '\0')) {
        m_helpFile[0] = '\0';
        return 0;
    }
    const WORD language =
        m_driver != nullptr ? m_driver->GetCurrentLanguage() : kEnglishUnitedStates;
    GetHelpFilePath(helpName != nullptr ? helpName : m_panelFileName, language, m_helpFile,
                    sizeof m_helpFile);
    return 1;
}

void QorPanelC::SetHelpFile(LPCSTR path) {
    CopyCut(m_helpFile, path);
}

LONG QorPanelC::NotifyPanel(HWND window, UINT code, WPARAM wParam, LPARAM lParam) {
    if (m_entries.notifyPanel == nullptr) {
        return kPanelResultUnbound;
    }
    return m_entries.notifyPanel(window, code, wParam, lParam);
}

bool QorPanelC::NotifyDone(UINT code, WPARAM wParam, LPARAM lParam) {
    return NotifyPanel(nullptr, code, wParam, lParam) == 0;
}

bool QorPanelC::SetWindowTypeName(DWORD windowType, LPCSTR dialogName) {
    return NotifyDone(kNoticeWindowNames, windowType, reinterpret_cast<LPARAM>(dialogName));
}

bool QorPanelC::SetWindowIconName(DWORD windowType, LPCSTR iconName) {
    // Icon names travel in the same notice as dialog names; the offset added to the window type
    // tells them apart.
    return NotifyDone(kNoticeWindowNames, windowType + kNoticeIconOffset,
                      reinterpret_cast<LPARAM>(iconName));
}

bool QorPanelC::SetColorMode(BOOL coloured) {
    return NotifyDone(kNoticeButtons, 0, coloured);
}

bool QorPanelC::SetButtonName(WORD buttonId, LPCSTR name) {
    return NotifyDone(kNoticeButtons, buttonId, reinterpret_cast<LPARAM>(name));
}

bool QorPanelC::SetButtonColor(WORD buttonId, WORD index, DWORD colour) {
    // The button goes in the low 16 bits and the index above them: button 5 with index 3 gives
    // 0x30005. Index 0 must not be used, as it would give the same wParam as SetButtonName, whose
    // lParam is a text pointer.
    const WPARAM wParam = static_cast<WPARAM>(buttonId) + static_cast<WPARAM>(index) * 0x10000;
    return NotifyDone(kNoticeButtons, wParam, static_cast<LPARAM>(colour));
}

LONG QorPanelC::SetPanelCounter(LONG counter) {
    return NotifyPanel(nullptr, kNoticeCounter, static_cast<WPARAM>(counter), 0);
}

LONG QorPanelC::SetPanelMessage(LONG selector) {
    return NotifyPanel(nullptr, kNoticeMessage, static_cast<WPARAM>(selector), 0);
}

LONG QorPanelC::SetPanelStatus(LONG status) {
    return NotifyPanel(nullptr, kNoticeStatus, static_cast<WPARAM>(status), 0);
}

void QorPanelC::SetPanelMode(LONG mode) {
    // Any other value is ignored and the current mode stays.
    if (mode == 1 || mode == 2) {
        m_panelMode.store(mode);
    }
}

LONG QorPanelC::GetPanelMode() const {
    return m_panelMode.load();
}

void QorPanelC::SetQueryCallback(PanelQueryCallback callback) {
    m_queryCallback = callback;
}

LONG QorPanelC::QueryCallback(DWORD* output) {
    // The output is left untouched when no call-back is set, and the result is 1 either way, so
    // callers should give it a value beforehand.
    if (m_queryCallback != nullptr && output != nullptr) {
        *output = m_queryCallback(this, m_driver);
    }
    return 1;
}

LONG QorPanelC::LockNotificationMessage() {
    LONG previous = 0;
    HANDLE busy = nullptr;
    {
        // The closing flag is set and the event handle read under one lock, in step with
        // UnlockNotificationMessage. The wait comes after the lock is released, since a running
        // call-back that needs the lock to finish could otherwise never end.
        CSectionLock lock(&QorPanelList::Lock());
        previous = m_closing.exchange(1);
        busy = m_busyEvent;
    }
    if (busy != nullptr) {
        OutputDebugStringA("LockNotificationMessage start\n");
        // There is no time limit, so a call-back counted by BeginCallback must not call this for
        // its own object: it would wait for itself.
        WaitForSingleObject(busy, INFINITE);
        OutputDebugStringA("LockNotificationMessage finish\n");
    }
    return previous;
}

void QorPanelC::UnlockNotificationMessage() {
    CSectionLock lock(&QorPanelList::Lock());
    if (m_busyEvent == nullptr) {
        // A manual-reset event, made at the first unlock and kept until the destructor. It starts
        // signalled only if no call-back is running, and it exists before the closing flag is
        // cleared.
        m_busyEvent = CreateEventA(nullptr, TRUE, m_activeCallbacks == 0 ? TRUE : FALSE, nullptr);
    }
    m_closing.store(0);
}

void QorPanelC::BeginCallback() {
    // Only the step from 0 to 1 resets the event, and only the return to 0 sets it. With two
    // overlapping call-backs the count runs 1, 2, 1, 0 and the event is signalled once, at the
    // end.
    if (m_activeCallbacks++ == 0 && m_busyEvent != nullptr) {
        ResetEvent(m_busyEvent);
    }
}

void QorPanelC::EndCallback() {
    if (--m_activeCallbacks == 0 && m_busyEvent != nullptr) {
        SetEvent(m_busyEvent);
    }
}

// Nothing is sent by this body, and 0 is returned; the arguments are not used.
LONG QorPanelC::SendSettings(DWORD, DWORD) {
    return 0;
}

LONG QorPanelC::ReceiveSettings(const PanelItemBlock*) {
    return 0;
}

void QorPanelC::PutSettingToNextPage() {}

// True is the neutral answer here, paired with an AfterCallback that does nothing.
bool QorPanelC::BeforeCallback(HWND, UINT, WPARAM, LPARAM) {
    return true;
}

void QorPanelC::AfterCallback(HWND, UINT, WPARAM, LPARAM) {}

LONG QorPanelC::OnSaveSettings() {
    return 0;
}

LONG QorPanelC::OnLoadSettings(WPARAM) {
    return 0;
}

LONG QorPanelC::ShowHelp(HWND, WPARAM) {
    return 0;
}

LONG QorPanelC::AttachSliderIcons(HWND) {
    return 0;
}

LONG GetPanelSettingsFile(PanelDriver* driver, LPSTR buffer, DWORD size) {
    // A size of 0 is refused here because the failure paths below write a terminator to buffer[0].
    if (driver == nullptr || buffer == nullptr || size == 0) {
        return ERROR_INVALID_PARAMETER;
    }
    char folder[MAX_PATH];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    // GetTempPathA returns 0 on failure and the size it needs when the buffer is too small, so a
    // length of 260 or more means the folder was not stored.
    if (length == 0 || length >= sizeof folder) {
        buffer[0] = '\0';
        return length == 0 ? static_cast<LONG>(GetLastError()) : ERROR_INSUFFICIENT_BUFFER;
    }
    // The temporary folder ends in a backslash, so the name is simply appended: module "abc" gives
    // "~abc_qorpanel.ini".
    const std::string path =
        std::string(folder) + "~" + driver->GetModuleBaseName() + "_qorpanel.ini";
    // The terminator needs a byte as well: a path of 40 characters fails with a size of 40 and
    // fits with 41.
    if (path.size() >= size) {
        buffer[0] = '\0';
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return ERROR_SUCCESS;
}
