// Standard tags of the preview scan: whether it runs fast (the model's preview resolution and
// mode for the current image type) or normal, and the application's preview call-back.
#pragma once

#include "driverbase/SDKPointerValueC.h"
#include "standardtags/SDKStandardTagC.h"

// The model's preview resolution of the current image type while PreviewSpeed is fast, else 0.
class SDKTagPreviewResolutionC : public SDKStandardTagC<SDKTagRatC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x14FD; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

class SDKTagPreviewModeC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x1523; }
    bool IsSaveable() override { return true; }
    SDKChoicePtrC GetChoice() override;
};

// 0 "Normal", 1 "Fast".
class SDKTagPreviewSpeedC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return true; }
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// The application's preview call-back (an address): the driver's defaults leave it in place.
class SDKTagPreviewCallbackC : public SDKStandardTagC<SDKTagLongC>, public SDKPointerValueC {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0691; }
    bool IsSaveable() override { return false; }
    void SetDefault() override {}
    // A 32-bit write of another value makes it the call-back's address.
    void SetLong(LONG element, LONG value) override;
    LONG_PTR GetPointerValue() override { return m_lPointer; }
    void SetPointerValue(LONG_PTR value) override;

private:
    LONG_PTR m_lPointer = 0;
};
