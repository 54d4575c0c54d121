// The base of the sheet settings whose change notice is the cleared user preference: a set or a
// restore that changes what the member reads clears the selection; no panel message is sent.
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"

template <size_t Position>
class PreferenceClearingC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    // Stores the value as given.
    void SetLong(LONG element, LONG value) override {
        ClearOnChange(element, [&] { this->Store(element, value); });
    }
    void RestoreValue() override {
        ClearOnChange(0, [&] { SDKTagLongC::RestoreValue(); });
    }

protected:
    // Runs `change`; when the member's element reads another value afterwards (through the
    // member's checks), the selected user preference is cleared.
    template <class Change>
    void ClearOnChange(LONG element, Change change) {
        SDKTagBaseC& member = *this;
        const LONG before = member.GetLong(element);
        change();
        if (member.GetLong(element) != before) {
            PaperPath::ClearPreference(*this->pDriver);
        }
    }
};
