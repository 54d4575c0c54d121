// Deskew: the standard switch (the deskew the feed rollers do, where the model offers it) and
// the combined view over it and the image deskew (QorDeskew): 0 off, 1 by roller, 2 by image,
// 3 both.
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"
#include "settings/sheets/PreferenceClearingC.h"

class AutoDeskewC : public PreferenceClearingC<111> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetTwainInfo() override { return 0x8056; }
};

class DeskewExC : public PaperBehaviourC<112, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    LONG GetLong(LONG element) override;
    // Bit 0 goes to AutoDeskew, bit 1 to QorDeskew, each through its own rules; the element
    // plays no part.
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};
