// The tags of the page-size group beside the size itself: automatic size detection and its
// method presented as one setting (BorderMode over TagAutoSize and BorderModeMethod), the
// border margin, spread pages, the rotated variant of the page size, direction recognition and
// the read-outs of the current size for applications.
#pragma once

#include "settings/paper/PaperPathRules.h"

// The method of automatic size detection: 1 framing, 2 detection, 3 detection with a margin.
// Never enabled in this driver.
class BorderModeMethodC : public PaperBehaviourC<172, SDKTagLongC> {
public:
    bool IsEnabled() override { return false; }
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 1; }
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// The margin of "Auto-detect with Margin", in millimetres: the driver's border-margin range.
class BorderMarginMMC : public PaperBehaviourC<173, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

// 0 the standard page size (automatic size off), else automatic size with that method.
class BorderModeC : public PaperBehaviourC<174, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
};

// Spread pages: switching on sets the page size again and blank skip off; a page scanned with
// one side or with blank skip reads it off.
class TagSpreadSizeC : public PaperBehaviourC<175, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

// The rotated variant of the page size as a switch: it keeps no value of its own. It reads the
// Rotation of the current PageSize entry while rotated sizes are offered or the rotation unit is
// installed (0 otherwise); a set switches the page size to its rotated or upright partner only
// while the settings just restored from a file ask it to follow, and answers the Rotation then.
class TagRotationPageC : public PaperBehaviourC<176, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;

private:
    // Set while this driver's set switches the page size, whose geometry update sets this tag
    // again (the driver's thread only).
    bool m_bSetting = false;
};

// Automatic text direction: switching it on sets the data orientation from the driver's
// default code, switching it off from QorScanOrientation.
class RecognizeDirectionC : public PaperBehaviourC<177, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

// The direction the page flow found: 0-4, 1 unless set.
class RecognizedAngleC : public PaperBehaviourC<178, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
};

// 1 while the page size is Legal (either way round); a set selects Legal or the default.
class PageSizeLegalC : public PaperBehaviourC<179, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

// The rotated variant of the page size: read and switched.
class PageSizeRotatedC : public PaperBehaviourC<180, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override { return 0; }
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

// The page's extent for applications: in inches (the driver's largest page while automatic
// size is on) and in pixels at the window's resolution.
class PageWidthInchC : public DriverBehaviourC<153, SDKTagRatC> {
public:
    SDKRatC GetRational(LONG element) override;
};
class PageLengthInchC : public DriverBehaviourC<154, SDKTagRatC> {
public:
    SDKRatC GetRational(LONG element) override;
};
class PageWidthC : public DriverBehaviourC<155, SDKTagLongC> {
public:
    LONG GetLong(LONG element) override;
};
class PageLengthC : public DriverBehaviourC<156, SDKTagLongC> {
public:
    LONG GetLong(LONG element) override;
};
