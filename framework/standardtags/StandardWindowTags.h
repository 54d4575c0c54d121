// Standard tags of the scan windows: the side a setting addresses (Window: back windows
// negative, both sides 0, front windows positive), the settings areas inside a window
// (SubWindow: 0 is the scan area itself), and how many windows and areas there are.
#pragma once

#include "standardtags/SDKStandardTagC.h"

class SDKTagWindowC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    // 0x069A while the model scans back sides, else reached by name only.
    WORD GetTagID() override;
    bool IsSaveable() override { return false; }
    // Choosing a side is what locks other tags; the Window tag itself never is.
    bool IsLocked() override { return false; }
    SDKChoicePtrC GetChoice() override;
    // Choosing a window starts at its scan area.
    void SetLong(LONG element, LONG value) override;
    // "Both", "Front", "Back", "Front Window 2", ...; "Front" when there is one window only.
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

class SDKTagSubWindowC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x06AD; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
    // "Scan Area", "Settings Area 1", ...
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// 1 up to the highest front window the Window tag offers.
class SDKTagWindowCountFrontC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x06AC; }
    bool IsLocked() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

// 1 up to the number of back windows the Window tag offers.
class SDKTagWindowCountBackC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x06AB; }
    bool IsLocked() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

// 0 up to the highest settings area, one count per window.
class SDKTagSubWindowCountC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x06AF; }
    SDKChoicePtrC GetChoice() override;
    const char* const* GetIndexTags(LONG* count) override;
};
