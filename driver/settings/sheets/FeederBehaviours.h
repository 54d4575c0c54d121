// Feeder settings the model offers or fixes: the mixture switch (saved only where the model
// offers it) and the feeder's pause type, one fixed value.
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"
#include "settings/sheets/PreferenceClearingC.h"

class ScanMixtureC : public PreferenceClearingC<113> {
public:
    bool IsEnabled() override;
    bool IsSaveable() override { return IsEnabled(); }
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetTwainInfo() override { return 0x805B; }
};

class FeederPauseTypeC : public PaperBehaviourC<118, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override { return new SDKChoiceOneLongC(1); }
};
