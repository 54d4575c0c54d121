// The driver's tags as the scan panel's items read them.
#include "model/PanelTagAdapter.h"

#include "tags/values/SDKChoiceBaseC.h"

namespace {

// A null text becomes the empty string here, because building a std::string from a null pointer is
// undefined behaviour.
std::string TextOf(const char* text) {
    return text != nullptr ? text : "";
}

}  // namespace

LONG PanelTagAdapter::GetType() {
    return m_Tag.GetType();
}

std::string PanelTagAdapter::GetName() {
    return TextOf(m_Tag.GetName());
}

bool PanelTagAdapter::IsAvailable() {
    return m_Tag.IsEnabled();
}

// Only element 0 is read. Types other than long and rational answer 0, which a caller cannot tell
// from a stored 0.
LONG PanelTagAdapter::GetCurrentValue() {
    switch (m_Tag.GetType()) {
        case SDKTagTypeLong:
            return m_Tag.GetLong(0);
        case SDKTagTypeRational:
            return m_Tag.GetRational(0).ToLong();
        default:
            return 0;
    }
}

std::string PanelTagAdapter::GetCurrentText() {
    return m_Tag.GetType() == SDKTagTypeAscii ? TextOf(m_Tag.GetAscii()) : std::string();
}

std::string PanelTagAdapter::GetValueText() {
    return TextOf(m_Tag.GetValueText(0, 0));
}

SDKChoiceBaseC* PanelTagAdapter::Choice() {
    if (!m_bChoiceBuilt) {
        // Set before the call, so that a GetChoice that throws is not tried again at every later
        // use.
        m_bChoiceBuilt = true;
        try {
            m_Choice = m_Tag.GetChoice();
        } catch (LONG) {
            // No entries to offer.
        }
    }
    return m_Choice.Get();
}

// A range also counts as 0 entries; its limits are read through GetChoiceRange instead.
LONG PanelTagAdapter::GetChoiceCount() {
    SDKChoiceBaseC* choice = Choice();
    return choice != nullptr && !choice->IsRange() ? choice->GetCount() : 0;
}

std::string PanelTagAdapter::GetChoiceText(LONG index) {
    return TextOf(m_Tag.GetChoiceText(index, 0));
}

LONG PanelTagAdapter::ChoiceValue(LONG index) {
    SDKChoiceBaseC* choice = Choice();
    if (choice == nullptr) {
        return 0;
    }
    try {
        switch (m_Tag.GetType()) {
            case SDKTagTypeLong:
                return choice->GetLong(index);
            case SDKTagTypeRational:
                return choice->GetRational(index).ToLong();
            default:
                // Other types have no number to read, so the entry's position stands for its
                // value: index 3 answers 3.
                return index;
        }
    } catch (LONG) {
        return 0;
    }
}

LONG PanelTagAdapter::GetChoiceValue(LONG index) {
    return ChoiceValue(index);
}

void PanelTagAdapter::GetChoiceRange(LONG* minimum, LONG* maximum) {
    // Indexes -1 and -2 ask the choice for its lower and upper limit instead of an entry. Both are
    // read before either pointer is tested, so a caller may pass null for the one it does not
    // need.
    const LONG first = ChoiceValue(-1);
    const LONG last = ChoiceValue(-2);
    if (minimum != nullptr) {
        *minimum = first;
    }
    if (maximum != nullptr) {
        *maximum = last;
    }
}
