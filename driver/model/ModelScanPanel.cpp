// The Tovex's scan panel class over the panel binding.
#include "model/ModelScanPanel.h"

#include "model/SDK_VobC.h"

// Forwards the panel's settings exchange to the model class, held by reference, so the driver must
// outlive this object.
ModelScanPanel::ModelScanPanel(SDK_VobC& driver, PanelDriver* link, LPCSTR panelFileName)
    : QorPanelC(link, panelFileName), m_Driver(driver) {}

ModelScanPanel::~ModelScanPanel() {
    // Done here, not left to the base: after this body a virtual call no longer reaches these
    // overrides.
    LockNotificationMessage();
}

LONG ModelScanPanel::SendSettings(DWORD tagId, DWORD itemFlags) {
    return m_Driver.SendPanelItems(tagId, itemFlags);
}

LONG ModelScanPanel::ReceiveSettings(const PanelItemBlock* block) {
    return m_Driver.ReceivePanelItem(block);
}

void ModelScanPanel::PutSettingToNextPage() {
    m_Driver.PutSettingToNextPage();
}
