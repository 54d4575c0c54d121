// A driver setting as the scan panel's item senders see it (PanelTag): the tag's type, name,
// value, texts and choices, read through the tag's own operations on the calling thread. The
// adapter lives for one send; it builds the tag's choice once, at its first use.
#pragma once

#include <string>

#include "panel/PanelTag.h"
#include "tags/SDKTagBaseC.h"

class PanelTagAdapter final : public PanelTag {
public:
    explicit PanelTagAdapter(SDKTagBaseC& tag) : m_Tag(tag) {}

    LONG GetType() override;
    std::string GetName() override;
    bool IsAvailable() override;
    // A rational is cut towards zero.
    LONG GetCurrentValue() override;
    std::string GetCurrentText() override;
    std::string GetValueText() override;
    // A tag without a choice (or whose choice fails) has no entries and the range 0 to 0.
    LONG GetChoiceCount() override;
    std::string GetChoiceText(LONG index) override;
    LONG GetChoiceValue(LONG index) override;
    void GetChoiceRange(LONG* minimum, LONG* maximum) override;

private:
    SDKChoiceBaseC* Choice();
    LONG ChoiceValue(LONG index);

    SDKTagBaseC& m_Tag;
    SDKChoicePtrC m_Choice;
    bool m_bChoiceBuilt = false;
};
