// A driver setting (tag) as the panel's item senders see it. The driver adapts its tags to
// this; the senders only read.
#pragma once

#include <string>

#include "windows.h"

enum PanelTagType : LONG {
    kPanelTagAscii = 2,
    kPanelTagLong = 4,
    kPanelTagRational = 5,
};

class PanelTag {
public:
    virtual ~PanelTag() = default;

    // kPanelTagAscii, kPanelTagLong, kPanelTagRational (other types are not sent).
    virtual LONG GetType() = 0;
    // The tag's name, as the driver knows it ("Brightness", "ContrastManual", ...).
    virtual std::string GetName() = 0;
    // The tag may be used now.
    virtual bool IsAvailable() = 0;
    // The current value of element 0 as a 32-bit integer (a rational cut to an integer).
    virtual LONG GetCurrentValue() = 0;
    // The current text of a text tag.
    virtual std::string GetCurrentText() = 0;
    // The display text of the current value of element 0.
    virtual std::string GetValueText() = 0;
    // The choice list: its length, the text and the value (as an integer) of each choice.
    virtual LONG GetChoiceCount() = 0;
    virtual std::string GetChoiceText(LONG index) = 0;
    virtual LONG GetChoiceValue(LONG index) = 0;
    // The minimum and maximum of the choice range, as integers.
    virtual void GetChoiceRange(LONG* minimum, LONG* maximum) = 0;
};
