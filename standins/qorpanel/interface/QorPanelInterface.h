// The contract between the driver and the maker's panel library, qorpanel.dll: its entry
// points, the records that cross between the two, the request codes the driver sends with
// NotifyPanel, the call-back codes the library sends back, and the results both sides use.
// The library is not ours; the driver and our stand-in of the library both build on this.
//
// Records that carry addresses keep their field order with pointer-sized address fields; their
// size fields hold the size of the record as declared here, and readers compare against that.
#pragma once

#include "IsisErrorCodes.h"

#include <cstddef>

#include "windows.h"

struct PanelStringRequest;

// The panel library's call into the driver: (driver, window, code, wparam, lparam) -> an ISIS
// result. `driver` is the value the driver handed over in PanelScannerInfo.
using QorPanelCallbackFunction = LONG(WINAPI*)(LPVOID driver, HWND window, UINT code, WPARAM wParam,
                                               LPARAM lParam);
// The panel library's text request: 1 when the output buffer was filled, else 0.
using QorPanelStringCallbackFunction = LONG(WINAPI*)(PanelStringRequest* request);
// The driver's prescan call-back that the library calls while its prescan runs.
using QorPanelPrescanFunction = LONG(WINAPI*)(LPVOID driver, LONG_PTR value, DWORD code,
                                              LONG_PTR first, LONG_PTR second);
// A line receiver for the virtual-memory map dump.
using QorLogLineFunction = int(WINAPI*)(LPCSTR line);

// What the driver hands the library once per panel (SetScannerInfoW).
struct PanelScannerInfo {
    DWORD dwSize;                     // sizeof(PanelScannerInfo) (552 in the 32-bit form)
    LPVOID lpDriver;                  // the driver, opaque; comes back in both call-backs
    WCHAR szPanelFileName[MAX_PATH];  // zero-terminated; empty without a driver
    LONG lModelNumber;                // 0 without a driver
    QorPanelStringCallbackFunction lpStringCallback;
    QorPanelCallbackFunction lpCallback;
    BYTE byHostAdapter;  // the scanner's device address; 0xFF without a driver
    BYTE byTarget;
    BYTE byLogicalUnit;
    BYTE byUnused;
    DWORD dwSimulated;   // 1 when the driver's device is the simulated device
    DWORD dwStillImage;  // 1 when the scanner is reached through the still-image passthrough
};

// Request flags of PanelStringRequest.
inline constexpr DWORD kStringRequestTranslate = 0x1;  // translate lpText
inline constexpr DWORD kStringRequestById = 0x2;       // fetch the driver's string dwStringId

// A text the library asks of the driver (QorPanelStringCallback).
struct PanelStringRequest {
    DWORD dwSize;        // at least sizeof(PanelStringRequest) (28 in the 32-bit form)
    DWORD dwFlags;       // kStringRequestTranslate or kStringRequestById
    LPVOID lpDriver;     // the driver from PanelScannerInfo; null refuses the request
    LPCWSTR lpText;      // the text to translate
    DWORD dwStringId;    // the string to fetch
    LPWSTR lpOutput;     // receives the zero-terminated answer
    DWORD dwOutputSize;  // of lpOutput, in UTF-16 characters
};

// Item flags: what an item block carries.
inline constexpr DWORD kItemValueAndText = 0x3;  // either bit: the value and its text
inline constexpr DWORD kItemValueOnly = 0x4;     // the value alone
inline constexpr DWORD kItemRangeOrList = 0x10;  // the range or the choice list
// The item flags the driver's callers use.
inline constexpr DWORD kItemFlagsUpdate = 0x17;
inline constexpr DWORD kItemFlagsAll = 0x1F;

// One panel item (NotifyPanel code 6 from the driver, code 11 filled by the library). Texts
// and extensions are valid only during the NotifyPanel call.
struct PanelItemBlock {
    DWORD dwSize;        // sizeof(PanelItemBlock) (32 in the 32-bit form); 0 in blocks for code 11
    DWORD dwItemId;      // the panel control
    DWORD dwFlags;       // item flags, passed through from the caller
    LONG lValue;         // the check state or the setting's value
    LPCSTR lpText;       // the value's display text (ANSI), or null
    DWORD dwEnabled;     // 1 usable, 0 greyed
    DWORD dwCallerData;  // opaque, passed through
    LPVOID lpExtension;  // PanelRangeExtension (sliders), choice list (lists) or null
};

// The range of a slider item.
struct PanelRangeExtension {
    DWORD dwSize;      // 28
    DWORD dwHasRange;  // 1: the range below is valid (only with kItemRangeOrList)
    LONG lMinimum;
    LONG lMaximum;
    BYTE byUnused[12];
};

// The choice list of a list item: a header followed by dwCount entries.
struct PanelChoiceListHeader {
    DWORD dwCount;
    DWORD dwMarker;  // 1
};
inline constexpr size_t kChoiceTextSize = 64;  // 63 characters and the terminator
struct PanelChoiceEntry {
    CHAR szText[kChoiceTextSize];
    LONG lValue;  // the index (text settings) or the value (number settings)
};

// NotifyPanel request codes.
enum PanelNotice : UINT {
    kNoticeItemBlock = 6,     // lparam: PanelItemBlock
    kNoticeNextItem = 11,     // wparam 0 first, 1 next; lparam: PanelItemBlock to fill
    kNoticeButtons = 12,      // colour mode, button names and colours
    kNoticeWindowNames = 13,  // wparam window type (+0x100 icon); lparam: the name
    kNoticeSetupDone = 14,
    kNoticeLanguage = 15,         // lparam: language identifier
    kNoticeCounter = 16,          // wparam: the counter
    kNoticeMessage = 18,          // wparam: message selector
    kNoticeStatus = 23,           // wparam: status value
    kNoticeActiveDialog = 24,     // wparam 1 when the window is the driver's active dialog
    kNoticeScanDialogStart = 25,  // Start pressed in a scan dialog
};
inline constexpr WPARAM kNoticeIconOffset = 0x100;
inline constexpr WORD kStartButtonId = 1000;
inline constexpr WORD kStopButtonId = 1001;

// Call-back codes of QorPanelCallback.
enum PanelCallbackCode : UINT {
    kCallbackLocalize = 1,
    kCallbackHelp = 5,
    kCallbackItem = 6,
    kCallbackSaveSettings = 7,
    kCallbackLoadSettings = 8,
    kCallbackAbout = 9,
    kCallbackPanelMode = 17,
    kCallbackQuery = 19,
    kCallbackSliderIcons = 20,
    kCallbackPollKeys = 21,
    kCallbackButtonCaption = 22,
    kCallbackStartButton = 32,  // not served by the dispatch; the model layer's AfterCallback
    kCallbackDeviceChange = 33,
};

// Panel flags (CreatePanelExA).
inline constexpr DWORD kPanelNoReadBack = 0x2;         // never read the settings back
inline constexpr DWORD kPanelWithoutWindow = 0x4;      // no window of its own; also no read-back
inline constexpr DWORD kPanelNoReadBackOnStart = 0x8;  // no read-back when Start is pressed

// GetPanelState selector 1: the buttons.
inline constexpr DWORD kButtonSelector = 1;
inline constexpr DWORD kStartButton = 0x10000;
inline constexpr DWORD kStopButton = 0x20000;
inline constexpr DWORD kThirdButton = 0x40000;
inline constexpr DWORD kAnyButton = kStartButton | kStopButton | kThirdButton;
// GetPanelState selector 0, bit 0: the driver's dialog controls should be refreshed.
inline constexpr DWORD kStateSelector = 0;
inline constexpr DWORD kStateRefreshControls = 0x1;

// Results.
inline constexpr LONG kPanelResultUnbound = PIX_ERR_PARAM;                // entry point missing
inline constexpr LONG kPanelResultNotServed = PIX_ERR_NO_EXTENDED_ERROR;  // code not served
inline constexpr LONG kPanelResultVetoed = PIX_ERR_CANCEL;                // BeforeCallback said no
inline constexpr LONG kPanelResultNoPanel = -4519;  // the driver has no panel object
inline constexpr LONG kPanelResultClosing = -4542;  // call-backs refused: not started or closing
inline constexpr LONG kPanelResultSkipItem = PIX_ERR_UNKNOWN;  // code 11: this item is skipped
inline constexpr LONG kPanelResultNoMoreItems = -4407;         // code 11: no more items

// GetConstantStringA kinds.
inline constexpr LONG kConstantTagNumber = 2;
inline constexpr LONG kConstantErrorCode = 4;

// Entry points of qorpanel.dll, by name.
using CreatePanelAEntry = HWND(WINAPI*)(LPCSTR panelFileName);
using CreatePanelExAEntry = HWND(WINAPI*)(LPCSTR panelFileName, DWORD panelFlags);
using DestroyPanelEntry = LONG(WINAPI*)(HWND window);
using ShowPanelEntry = LONG(WINAPI*)(HWND window, LONG show);
using PrescanAEntry = LONG(WINAPI*)(HWND window, QorPanelPrescanFunction callback);
using CancelPrescanEntry = LONG(WINAPI*)(HWND window);
using SetPanelStateEntry = LONG(WINAPI*)(HWND window, DWORD state);
using GetPanelStateEntry = DWORD(WINAPI*)(HWND window, DWORD selector);
using QorMemoryAllocEntry = LPVOID(WINAPI*)(DWORD byteCount);
using QorMemoryFreeEntry = LONG(WINAPI*)(LPVOID block);
using SetScannerInfoWEntry = LONG(WINAPI*)(const PanelScannerInfo* information);
using DeleteScannerInfoEntry = LONG(WINAPI*)(LPVOID driver);
using NotifyPanelEntry = LONG(WINAPI*)(HWND window, UINT code, WPARAM wParam, LPARAM lParam);
using GetVersionAEntry = LONG(WINAPI*)(LPSTR text, LONG size);
using GetWindowTypeEntry = LONG(WINAPI*)(LONG value);
using GetWindowHandleEntry = HWND(WINAPI*)(LONG selector);
using SetScrollModeEntry = LONG(WINAPI*)(LONG value);

// The log entry points that qorpanel.dll also exports.
using GetLogMaxSizeEntry = LONG(WINAPI*)();
using SetLogMaxSizeEntry = void(WINAPI*)(DWORD byteCount);
using GetLogFileAEntry = void(WINAPI*)(LPSTR buffer, LONG size);
using SetLogFileAEntry = LONG(WINAPI*)(LPCSTR fileName);
using WriteLogAEntry = LONG(WINAPI*)(LPCSTR text);
using WriteMemoryLogEntry = LONG(WINAPI*)(LONG first, LONG second);
using GetConstantStringAEntry = LONG(WINAPI*)(LONG value, LPSTR buffer, LONG size, LONG kind,
                                              LONG extra);
using WriteHandleMessageLogEntry = LONG(WINAPI*)(LPVOID handle, WORD message, LONG_PTR first,
                                                 LONG_PTR second, LONG* result);
using VMMapEntry = void(WINAPI*)(QorLogLineFunction line, DWORD processId, LONG extra);

// The profile entry points of qorpanel.dll: the driver's settings file (setscan.ini) kept by
// the library, in the forms of the system's private-profile functions without the file name.
// The name is the path of the file the library writes; its length, 0 when it has none.
using GetPixProfileNameEntry = DWORD(WINAPI*)(LPSTR buffer, DWORD size);
using GetPixProfileIntEntry = UINT(WINAPI*)(LPCSTR section, LPCSTR key, INT defaultValue);
using GetPixProfileStringEntry = DWORD(WINAPI*)(LPCSTR section, LPCSTR key, LPCSTR defaultText,
                                                LPSTR buffer, DWORD size);
using WritePixProfileStringEntry = BOOL(WINAPI*)(LPCSTR section, LPCSTR key, LPCSTR text);

static_assert(sizeof(PanelRangeExtension) == 28);
static_assert(sizeof(PanelChoiceListHeader) == 8);
static_assert(sizeof(PanelChoiceEntry) == 68);
static_assert(offsetof(PanelItemBlock, lpText) % sizeof(LPVOID) == 0);
