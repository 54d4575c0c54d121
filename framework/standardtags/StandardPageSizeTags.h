// Standard tags of the page size: the named page sizes of the model (the last one "Scanner's
// Maximum"), and the default page size that a user keeps in the settings file per driver.
// Page-size entries carry the width in their value and the length in their extra, each packed
// as (denominator << 16) | numerator of a length in inches.
#pragma once

#include "standardtags/SDKStandardTagC.h"

class SDKTagPageSizeC : public SDKStandardTagC<SDKTagAsciiC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    // Builds the model's page sizes and finds its "Custom" entry.
    void Initialize() override;
    WORD GetTagID() override { return 0x050E; }
    // The "Custom" entry carries the custom width and length when the driver has those tags.
    SDKChoicePtrC GetChoice() override;
    // A new page size resets the scan area.
    void SetAscii(const char* text) override;
    // The operation this class adds: the current page size is "Custom" (any case).
    virtual bool IsCustom();

    // The dimensions of the current page size; exchanged when the page lies across (the data
    // orientation, or the scan orientation, is even). Null outputs are skipped.
    void GetPageDimensions(bool dataOrientation, SDKRatC* width, SDKRatC* length);

private:
    LONG m_nCustomIndex = -1;
};

class SDKTagDefaultPageSizeC : public SDKStandardTagC<SDKTagAsciiC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0602; }
    bool IsSaveable() override { return false; }
    // The page sizes of the model that the device list selects; the default from the settings
    // file.
    SDKChoicePtrC GetChoice() override;
    // Keeps the text in the settings file too (unless no model is selected).
    void SetAscii(const char* text) override;

private:
    LONG m_lModelSeen = 0;
};

// A custom page dimension packed into 16-bit parts: both parts are halved together until each
// fits; the denominator stays at least 1.
LONG SDKPackCustomDimension(const SDKRatC& length);
