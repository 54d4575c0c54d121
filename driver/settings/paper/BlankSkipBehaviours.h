// The behaviour classes of blank-page skip: the switch (TagBlankSkip and its older number
// BlankSkipCompatible), the form of the sensitivity (TagBlankSkipMode) and the sensitivity in
// its three forms, kept in step: the fraction (BlankSkipSlice), the fraction in thousandths
// (BlankSkipSliceEx, BlankSkipSliceCompatible) and the slider level (BlankSkipSliceNew).
#pragma once

#include "settings/paper/PaperPathRules.h"

class TagBlankSkipC : public PaperBehaviourC<80, SDKTagLongC> {
public:
    // Where the model skips blank pages, not on the flatbed of a model with both units and not
    // for spread pages.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    // The automatic place's "skip blank page" option reads as on.
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    LONG GetTwainInfo() override { return 0x8001; }
};

class TagBlankSkipModeC : public PaperBehaviourC<81, SDKTagLongC> {
public:
    SDKLongC GetDisabledValue() override { return 0; }
    // 1 (the level) and 0 (the fraction) as the model offers them.
    SDKChoicePtrC GetChoice() override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    LONG GetTwainInfo() override { return 0x8075; }
};

class BlankSkipCompatibleC : public PaperBehaviourC<82, SDKTagLongC> {
public:
    // TagBlankSkip under the older number, through its member.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

class BlankSkipSliceC : public DriverBehaviourC<83, SDKTagRatC> {
public:
    bool IsEnabled() override;
    SDKRatC GetDisabledValue() override { return SDKRatC(0, 1); }
    // In thousandths: the level range converted in level mode, else the fraction range.
    SDKChoicePtrC GetChoice() override;
    // Stores, and gives the level of the new fraction to BlankSkipSliceNew; the level's echo
    // back is dropped.
    void SetRational(LONG element, const SDKRatC& value) override;
    void RestoreValue() override;
    // The decimal point as the driver's language writes it.
    const char* GetValueText(LONG element, LONG mask) override;
    void SetValueText(const char* text, LONG element) override;
    LONG GetTwainInfo() override { return 0x801A; }

private:
    bool m_bSyncing = false;
};

// The fraction in thousandths; BlankSkipSliceCompatible is the same under an ISIS number.
template <size_t Position>
class BlankSkipThousandthsC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    // The percentage with one decimal ("%4.1f %%").
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class BlankSkipSliceExC : public BlankSkipThousandthsC<84> {
public:
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
};

class BlankSkipSliceCompatibleC : public BlankSkipThousandthsC<85> {
public:
    // While blank skip is on.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    LONG GetTwainInfo() override { return 0x8002; }
};

class BlankSkipSliceNewC : public PaperBehaviourC<86, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // The level record's range, step and default.
    SDKChoicePtrC GetChoice() override;
    // Stores, and gives the fraction of the new level to BlankSkipSlice; the fraction's echo
    // back is dropped.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
    LONG GetTwainInfo() override { return 0x8076; }

private:
    bool m_bSyncing = false;
};
