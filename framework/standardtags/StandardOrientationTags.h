// Standard tags of how a page lies on the scanner and how its image is delivered. Two hold
// values: ScanOrientation (1 portrait, 2 landscape, 3 upside down, 4 the other landscape: the
// quarter turns in which the image is delivered) and DataOrientation (1 portrait, 2 landscape).
// Three are views of those two: PageOrientation (another name for DataOrientation),
// FeedOrientation (the page edge that enters first: ((data - scan) AND 3) + 1) and
// TotalOrientation ((page - 1) * 4 + feed, 1 ... 8). Setting a view sets the tags beneath.
#pragma once

#include "standardtags/SDKStandardTagC.h"

class SDKTagScanOrientationC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0113; }
    // The quarter turns need orientation support and a page no longer than the device is wide.
    SDKChoicePtrC GetChoice() override;
    // A new orientation resets the scan area.
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// Without orientation support it follows ScanOrientation.
class SDKTagDataOrientationC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x0114; }
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class SDKTagPageOrientationC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return false; }
    // Built with DataOrientation's modifications.
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    void SetDefault() override;
    void SaveValue() override;
    void RestoreValue() override;
    void FlushValue() override;
};

class SDKTagFeedOrientationC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return false; }
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    SDKLongC GetDisabledValue() override { return 1; }
    const char* GetChoiceText(LONG entry, LONG mask) override;
    void SetDefault() override;
    void SaveValue() override;
    void RestoreValue() override;
    void FlushValue() override;
};

class SDKTagTotalOrientationC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    void SetDefault() override;
    void SaveValue() override;
    void RestoreValue() override;
    void FlushValue() override;

private:
    SDKTagBaseC& ByNameRequired(const char* name) const;
};
