// The measurement unit of the scan area (Units) and the option units the scanner reports
// (OptionUnit).
#pragma once

#include <windows.h>

#include "settings/paper/PaperPathRules.h"
#include "standardtags/StandardAreaTags.h"

class UnitsC : public PaperBehaviourC<224, SDKTagUnitsC> {
public:
    // Pixels, inches and centimetres (0, 1, 2); inches the default.
    SDKChoicePtrC GetChoice() override;
    // "Pixels", "Inches", "Centimeters", "Points", else "unknown".
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // A set and a restore that change the unit clear the selected user preference.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    // The unit of the default page size in every element (PageSizeC::DefaultUnit): centimetres
    // for a metric size, inches for the others.
    void SetDefaultOne() override;
};

class OptionUnitC : public PaperBehaviourC<225, SDKTagLongC> {
public:
    // The option units as bits (0x1, 0x2, 0x4, 0x8) as the model reports them once started
    // (m_lOptionUnits), 0 before the start; a set stores nothing.
    LONG GetLong(LONG element) override;
    void SetLong(LONG, LONG) override {}
    void SetDefaultOne() override {}
    bool HasFirstUnit() { return (GetLong(0) & 0x1) != 0; }
    bool HasSecondUnit() { return (GetLong(0) & 0x2) != 0; }
    // The rotation unit, which offers the rotated page sizes.
    bool HasRotationUnit() { return (GetLong(0) & 0x8) != 0; }
};
