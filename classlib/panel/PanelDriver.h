// The driver as the panel binding sees it. The binding sits below the driver; the driver (its
// model layer) implements this so that the binding can read its state, ask for its texts and
// settings files, and hand it the call-backs that the model layer answers.
#pragma once

#include <string>

#include "windows.h"

class QorPanelC;

class PanelDriver {
public:
    virtual ~PanelDriver() = default;

    // The driver's model number (-1 until a model is chosen).
    virtual LONG GetModelNumber() = 0;
    // The framework's scanner-open step has completed.
    virtual bool IsScannerOpened() = 0;
    // The driver's capability flags; kImmediateKeysCapability lets a button wait take the
    // call-back's keys at once.
    virtual DWORD GetCapabilityFlags() = 0;
    // The driver's device is the simulated device.
    virtual bool IsSimulatedDevice() = 0;
    // The current image type: 0 bitonal, 1 grey, 2 colour.
    virtual LONG GetImageType() = 0;
    // A value of the model's property table; false when the key is missing.
    virtual bool GetModelProperty(LONG key, LONG* value) = 0;

    // Clears the cancel-requested and stop-requested flags.
    virtual void ClearScanRequests() = 0;
    // Cancel or stop was requested.
    virtual bool IsScanCancelOrStopRequested() = 0;

    // Asks the open driver dialog's controls to refresh themselves from the settings.
    virtual void RefreshControls(BOOL flag) = 0;
    // Saves / restores every saveable setting into / from a section of a settings file.
    virtual void TagSaveFile(LPCSTR section, LPCSTR file) = 0;
    virtual void TagRestoreFile(LPCSTR section, LPCSTR file) = 0;
    // "<module base name>-<scanner id>", the section of the driver's settings.
    virtual std::string GetDriverKeyName() = 0;
    // The driver library's file name without folder and extension.
    virtual std::string GetModuleBaseName() = 0;
    // The driver's string (resource number or error code); false when there is none.
    virtual bool GetString(LONG stringId, LPSTR text, DWORD size) = 0;

    // The kit run-time's current interface language.
    virtual WORD GetCurrentLanguage() = 0;
    // Translations by the kit run-time inside the driver's run-time context: the translation
    // of an ANSI text, or the text itself; the translation of a UTF-16 text, false when there
    // is none.
    virtual std::string TranslateText(LPCSTR text) = 0;
    virtual bool TranslateWideText(LPCWSTR text, std::basic_string<WCHAR>* translation) = 0;
    // Translates the texts of a window (the kit run-time's dialog localisation).
    virtual void LocalizeWindow(HWND window) = 0;
    // Shows the driver's About dialog owned by the window.
    virtual void ShowAbout(HWND owner) = 0;

    // The model layer's answers to call-back codes 21 (poll the scanner's keys), 22 (a button
    // caption into the text buffer at lparam) and 33 (a device change).
    virtual LONG PollScannerPanel(QorPanelC* panel, HWND window) = 0;
    virtual LONG ButtonCaption(QorPanelC* panel, HWND window, WPARAM itemId, LPARAM text) = 0;
    virtual void DeviceChange(QorPanelC* panel, WPARAM event, LPARAM data) = 0;
};

// Capability flag: the panel's keys reported by a button wait's call-back count at once.
inline constexpr DWORD kImmediateKeysCapability = 0x40000;
