// The feeder's modes the model may offer: jam-less feeding (switching it on while the document
// place is automatic brings the scan side to the feeder's) and compressed transfer from the
// scanner (used only for grey or colour images that leave the driver uncompressed). Each is
// saved only where the model offers it.
#pragma once

#include <windows.h>

#include "settings/sheets/PreferenceClearingC.h"

class FeederJamlessC : public PreferenceClearingC<116> {
public:
    bool IsEnabled() override;
    bool IsSaveable() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    void SetLong(LONG element, LONG value) override;
    LONG GetTwainInfo() override { return 0x8068; }
};

class TransferModeC : public PreferenceClearingC<117> {
public:
    bool IsEnabled() override;
    bool IsSaveable() override { return IsEnabled(); }
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // A stored 1 reads 0 during a scan (on the scan thread, or while the panel's prescan runs)
    // for a bitonal image or a compressed output.
    LONG GetLong(LONG element) override;
    LONG GetTwainInfo() override { return 0x806A; }
};
