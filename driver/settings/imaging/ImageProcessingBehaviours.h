// The image-processing switches: notch erase, median filter, image deskew and its compatible
// view, crop detection and its method, edge emphasis with its intensity and combined view,
// thin-line thickening, punch-hole deletion, the ASC filter with its brightness, the view of the
// text-enhancement contrast and the scanner's status text. A set or restore that changes what a
// switch reads clears the selected user preference. Choice lists are built on every request from
// the driver's own capabilities.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "settings/paper/PaperPathRules.h"

// A switch of the image processing: its values, its default, and the change notice.
template <size_t Position>
class ImageSwitchC : public PaperBehaviourC<Position, SDKTagLongC> {
public:
    void SetLong(LONG element, LONG value) override {
        this->StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*this->pDriver); });
    }
    void RestoreValue() override {
        this->RestoreNoticing([this] { PaperPath::ClearPreference(*this->pDriver); });
    }
};

class TagNotchEraseC : public ImageSwitchC<182> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
};

class MedianFilterC : public ImageSwitchC<183> {
public:
    SDKChoicePtrC GetChoice() override;
};

class QorDeskewC : public ImageSwitchC<184> {
public:
    // Offered by the model, and off under hi-speed text enhancement except while the re-scan
    // sends the windows of sides set differently.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
};

// QorDeskew's view: its rule, choices and values, through its member.
class DeskewCompatibleC : public PaperBehaviourC<185, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

class CropDetectC : public ImageSwitchC<186> {
public:
    // Off under hi-speed text enhancement.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    // 2 for the application while hi-speed text enhancement withholds it; 0 on the scan thread.
    SDKLongC GetDisabledValue() override;
};

class CropMethodC : public ImageSwitchC<187> {
public:
    SDKChoicePtrC GetChoice() override;
};

class EdgeEmphasisC : public ImageSwitchC<188> {
public:
    // Offered by the model, and off under hi-speed or advanced text enhancement II.
    bool IsEnabled() override;
    // 0, 1; the default is the driver's own (never kept from another driver).
    SDKChoicePtrC GetChoice() override;
};

class EdgeEmphasisIntensityC : public ImageSwitchC<189> {
public:
    // While edge emphasis is on.
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
};

// Edge emphasis and its intensity as one value; no value switches edge emphasis off.
class EdgeEmphasisExC : public PaperBehaviourC<190, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

class FilterIncreaseThinLineC : public ImageSwitchC<202> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
};

class TagDeleteHoleC : public PaperBehaviourC<208, SDKTagLongC> {
public:
    SDKChoicePtrC GetChoice() override;
    // A changing set clears the selected preference; a restore announces nothing.
    void SetLong(LONG element, LONG value) override;
};

// The text-enhancement contrast under another name: its rule, choices and values.
class TextEnhanceContrastExtendedC : public PaperBehaviourC<205, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

// The ASC filter: its value is the automatic brightness. Offered by the model for a bitonal
// image without text enhancement and without a dither (the first Dither entry); a failing read
// of those settings withholds it.
class FilterAscC : public PaperBehaviourC<206, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override { return ListOf({0, 1}); }
    SDKLongC GetDisabledValue() override { return 0; }
    bool IsSaveable() override;
    const char* const* GetIndexTags(LONG* count) override;
    LONG GetLong(LONG element) override;
    void SetLong(LONG element, LONG value) override;
};

// The ASC filter's brightness, over the model's range; a change clears the selected preference
// and tells the scan panel the brightness.
class FilterAscBrightnessC : public PaperBehaviourC<207, SDKTagLongC> {
public:
    bool IsEnabled() override;
    SDKChoicePtrC GetChoice() override;
    SDKLongC GetDisabledValue() override;
    bool IsSaveable() override;
    const char* const* GetIndexTags(LONG* count) override;
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

// "The business card feeder has been opened." while the model reports the chute open, else the
// empty text; a set stores the text.
class ScannerStatusInformationC : public DriverBehaviourC<209, SDKTagAsciiC> {
public:
    // Kept in the member, valid until the text changes.
    const char* GetAscii() override;

private:
    std::string m_Text;
};
