// The behaviour classes of automatic size detection and of the scan margin: the switch
// TagAutoSize with its method and option, the combined view TagAutoSizeMedthodEx (the names keep
// the letters "Medthod": applications look them up so), the margin switch Margin with its width
// in millimetres Marginmm, their combined view MarginLengthEx, and the image size with the margin
// (ImageWidthPlusMargin, ImageLengthPlusMargin). Every choice is built from the driver's own
// capability fields on each request.
#pragma once

#include "settings/sheets/PreferenceClearingC.h"

class TagAutoSizeC : public PaperBehaviourC<157, SDKTagLongC> {
public:
    // 0, 1; default 0.
    SDKChoicePtrC GetChoice() override;
    // Off when the application says it does not take automatically sized pages.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // Window while the driver is multi-window, else none.
    const char* const* GetIndexTags(LONG* count) override;
    // A change clears the selected preference and tells the scan panel (PageSize's number);
    // every set then applies the page size again to every window.
    void SetLong(LONG element, LONG value) override;
    void RestoreValue() override;
};

class TagAutoSizeMedthodC : public PreferenceClearingC<158> {
public:
    // 1, 2 with the model's default.
    SDKChoicePtrC GetChoice() override;
    // Offered by the model, and TagAutoSize on.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
};

class TagAutoSizeMedthodExC : public PaperBehaviourC<159, SDKTagLongC> {
public:
    // 0 none, then the methods: 1 and 2 where the method is offered, else the one the model
    // uses (its disabled value: 1 the image width, else 2 the guide plate); default 0.
    SDKChoicePtrC GetChoice() override;
    // "None", "Image Width", "Guide Plate", "unknown".
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // Enabled with TagAutoSize.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // 0 while TagAutoSize is not 1, else the method.
    LONG GetLong(LONG element) override;
    // 0 switches automatic size off; a method switches it on with that method.
    void SetLong(LONG element, LONG value) override;
};

class TagAutoSizeOptionC : public PreferenceClearingC<160> {
public:
    // 0, 1 with the model's default.
    SDKChoicePtrC GetChoice() override;
    // Offered by the model, and TagAutoSize on.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
};

class MarginC : public PreferenceClearingC<162> {
public:
    // 0, 1 with the model's default.
    SDKChoicePtrC GetChoice() override;
    // Off for an application that asks so (its information word 528 is 2), off where the
    // model offers no margin, else on while QorDeskew is off.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    const char* const* GetIndexTags(LONG* count) override;
};

class MarginmmC : public PreferenceClearingC<163> {
public:
    // The model's range of millimetres, step 1, with its default.
    SDKChoicePtrC GetChoice() override;
    // The width in the Units unit (see MarginText).
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // While Margin is 1.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override;
    const char* const* GetIndexTags(LONG* count) override;
};

class MarginLengthExC : public PaperBehaviourC<164, SDKTagLongC> {
public:
    // As Marginmm's.
    SDKChoicePtrC GetChoice() override;
    const char* GetChoiceText(LONG entry, LONG mask) override;
    // Enabled with Margin.
    bool IsEnabled() override;
    SDKLongC GetDisabledValue() override { return 0; }
    // 0 while Margin is 0, else Marginmm.
    LONG GetLong(LONG element) override;
    // 0 switches the margin off (its width stays); another width switches it on with that width.
    void SetLong(LONG element, LONG value) override;
};

class ImageWidthPlusMarginC : public DriverBehaviourC<165, SDKTagLongC> {
public:
    // ImageWidth plus the margin in pixels at the horizontal resolution.
    LONG GetLong(LONG element) override;
};

class ImageLengthPlusMarginC : public DriverBehaviourC<166, SDKTagLongC> {
public:
    // ImageLength plus the margin in pixels at the vertical resolution.
    LONG GetLong(LONG element) override;
};

// A margin of `millimetres` as the margin choices show it in `unit` (Units): 0 pixels at
// `resolution` ("59 "), 1 inches ("0.20\""), 2 centimetres ("0.5cm"), 3 points ("14.173pt"),
// another unit millimetres ("5mm"); the decimal point is the driver language's separator.
std::string MarginText(LONG millimetres, LONG unit, LONG resolution);
// The margin in pixels: millimetres * resolution * 10 / 254, truncated toward zero.
LONG MarginPixels(LONG millimetres, LONG resolution);
