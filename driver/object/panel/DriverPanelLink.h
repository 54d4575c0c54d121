// The driver as the panel binding (QorPanelC) sees it: the driver's state, texts and settings
// files, handed to the panel library on the driver's behalf. What the binding asks at the
// panel's creation and closing is answered here; the panel's key poll reaches the model class's
// operation.
#pragma once

#include "panel/PanelDriver.h"

class SDK_DRIVERC;

class DriverPanelLink final : public PanelDriver {
public:
    explicit DriverPanelLink(SDK_DRIVERC& driver) : m_Driver(driver) {}

    LONG GetModelNumber() override;
    bool IsScannerOpened() override;
    DWORD GetCapabilityFlags() override;
    bool IsSimulatedDevice() override;
    LONG GetImageType() override;
    bool GetModelProperty(LONG key, LONG* value) override;
    void ClearScanRequests() override;
    // The application's cancel or stop, or the driver's end or its failed filter thread.
    bool IsScanCancelOrStopRequested() override;
    // The driver's dialogs are not built yet: no control to refresh.
    void RefreshControls(BOOL flag) override;
    void TagSaveFile(LPCSTR section, LPCSTR file) override;
    void TagRestoreFile(LPCSTR section, LPCSTR file) override;
    std::string GetDriverKeyName() override;
    std::string GetModuleBaseName() override;
    bool GetString(LONG stringId, LPSTR text, DWORD size) override;
    WORD GetCurrentLanguage() override;
    std::string TranslateText(LPCSTR text) override;
    // The run-time module translates ANSI texts only: no UTF-16 translation.
    bool TranslateWideText(LPCWSTR text, std::basic_string<WCHAR>* translation) override;
    void LocalizeWindow(HWND window) override;
    void ShowAbout(HWND owner) override;
    // -4519 unless the driver is open and started, 0 while it closes or while a driver dialog
    // is open in scan-dialog mode; else the driver's panel poll request (its failure logged)
    // and 0.
    LONG PollScannerPanel(QorPanelC* panel, HWND window) override;
    // -4433 for an item without a caption, -4519 unless the driver is open and started.
    LONG ButtonCaption(QorPanelC* panel, HWND window, WPARAM itemId, LPARAM text) override;
    // Event 7 (device nodes changed) restarts an open and started driver.
    void DeviceChange(QorPanelC* panel, WPARAM event, LPARAM data) override;

    SDK_DRIVERC& Driver() const { return m_Driver; }

private:
    bool IsOpenAndStarted() const;

    SDK_DRIVERC& m_Driver;
};
