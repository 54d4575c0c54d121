// The Tovex's scan panel class: the panel binding (QorPanelC) with the model layer's settings
// exchange. Items go to the panel and come back from it through the model class
// (model/ScanPanelSettings.cpp); help, the slider icons and the settings-file hooks answer as
// the plain binding does (0, nothing done) until the driver's dialogs give them a window.
//
// The object lives from the open to the end. The application's thread destroys the window and
// writes m_dwShownAtDestroy; a creation reads it on the application's thread or, at a batch or
// page start, on the scan thread (atomic).
#pragma once

#include <windows.h>

#include <atomic>

#include "panel/QorPanelC.h"

class SDK_VobC;

class ModelScanPanel final : public QorPanelC {
public:
    ModelScanPanel(SDK_VobC& driver, PanelDriver* link, LPCSTR panelFileName);
    // No call-back of this panel runs any more once the model's part goes.
    ~ModelScanPanel() override;
    ModelScanPanel(const ModelScanPanel&) = delete;
    ModelScanPanel& operator=(const ModelScanPanel&) = delete;

    LONG SendSettings(DWORD tagId, DWORD itemFlags) override;
    LONG ReceiveSettings(const PanelItemBlock* block) override;
    void PutSettingToNextPage() override;

    // The tick count of the last destruction of a visible window, 0 when it was hidden (never
    // 0 for a visible one): the next creation shows the window again.
    DWORD ShownAtDestroy() const { return m_dwShownAtDestroy.load(); }
    void SetShownAtDestroy(DWORD tick) { m_dwShownAtDestroy.store(tick); }

private:
    SDK_VobC& m_Driver;
    std::atomic<DWORD> m_dwShownAtDestroy{0};
};
