// Enhanced colour: one value for the feeder and one for the flatbed, the setting of the paper
// source in use (FilterEnhancedColor, which reads and sets the flatbed's value while
// DocumentPlace is 1 and the feeder's otherwise) and its alias for the scan-mode settings
// (FilterEnhancedColorInternal). Offered where the model has either of its two enhanced-colour
// capabilities; the per-source values only for a colour image.
#pragma once

#include <windows.h>

#include <cstddef>

#include "settings/paper/PaperPathRules.h"

namespace EnhancedColour {

// The model has one of its two enhanced-colour capabilities.
bool IsOffered(SDK_DRIVERC& driver);

}  // namespace EnhancedColour

// A per-source value: a change clears the selected preference.
template <size_t Position>
class EnhancedColourSourceC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    void SetLong(LONG element, LONG value) override {
        this->StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*this->pDriver); });
    }
    void RestoreValue() override {
        this->RestoreNoticing([this] { PaperPath::ClearPreference(*this->pDriver); });
    }
};

class FilterEnhancedColorFeederC : public EnhancedColourSourceC<198> {
public:
    // 0, 1; the default of the model's second capability.
    SDKChoicePtrC GetChoice() override;
};

class FilterEnhancedColorFlatbedC : public EnhancedColourSourceC<199> {
public:
    // 0, 1; the model's flatbed default.
    SDKChoicePtrC GetChoice() override;
};

class FilterEnhancedColorC : public PaperBehaviourC<200, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;

private:
    SDKTagBaseC& SourceSetting();
};

class FilterEnhancedColorInternalC : public PaperBehaviourC<201, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

extern template class EnhancedColourSourceC<198>;
extern template class EnhancedColourSourceC<199>;
