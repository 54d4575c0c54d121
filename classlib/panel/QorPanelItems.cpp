// The panel item protocol: turning one driver setting into one item block (check box, value
// text, slider with its range, list with its choices) for NotifyPanel code 6, and reading the
// panel's edited items back with code 11.
#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <new>
#include <optional>
#include <string>

#include "panel/PanelChoiceList.h"
#include "panel/QorPanelC.h"
#include "helpers/ScopedFlag.h"

namespace {

// The brightness of a tag set to -3, or the contrast of one set to 0, is chosen automatically.
constexpr LONG kAutomaticBrightness = -3;
constexpr LONG kAutomaticContrast = 0;
// Property keys of the model: whether manual contrast exists for bitonal, grey and colour
// images, and the manual brightness and contrast maxima.
constexpr LONG kContrastPropertyKeys[] = {1002, 1102, 1202};
// Looked up through ModelProperty only for a greyed manual slider, whose upper limit then comes
// from the model instead of the tag.
constexpr LONG kManualBrightnessMaximumKey = 4000;
constexpr LONG kManualContrastMaximumKey = 4100;
constexpr size_t kListTextSize = 256;

// Brightness and Contrast are the kinds that have an automatic state. The two manual kinds take
// their limits from the model while they are greyed, and Other gets no special rule.
enum class SliderKind { Other, Brightness, BrightnessManual, Contrast, ContrastManual };

// The sizes are compared first because std::equal reads as many characters from the second text as
// the first one has. The casts keep characters above 127 from reaching std::tolower as negative
// numbers, for which it is undefined.
bool EqualsIgnoringCase(const std::string& first, const char* second) {
    const std::string other(second);
    return first.size() == other.size() &&
           std::equal(first.begin(), first.end(), other.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool NameIsOneOf(const std::string& name, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&name](const char* candidate) {
        return EqualsIgnoringCase(name, candidate);
    });
}

// Names are compared whole, so "BrightnessManual" does not fall under "Brightness". A name in none
// of the lists gives Other.
SliderKind ClassifySlider(const std::string& name) {
    if (NameIsOneOf(name, {"Brightness", "BrightnessEx", "BrightnessFront", "BrightnessBack"})) {
        return SliderKind::Brightness;
    }
    if (NameIsOneOf(name, {"BrightnessManual", "BrightnessManualFront", "BrightnessManualBack"})) {
        return SliderKind::BrightnessManual;
    }
    if (NameIsOneOf(name, {"Contrast", "ContrastEx", "ContrastFront", "ContrastBack"})) {
        return SliderKind::Contrast;
    }
    if (NameIsOneOf(name, {"ContrastManual", "ContrastManualFront", "ContrastManualBack"})) {
        return SliderKind::ContrastManual;
    }
    return SliderKind::Other;
}

// The Send methods for values, ranges and lists return the type itself as their result for a tag
// of any other type, and the panel is not called.
bool IsSentType(LONG type) {
    return type == kPanelTagAscii || type == kPanelTagLong || type == kPanelTagRational;
}

// The manual kinds have no automatic value: a Contrast of 0 is automatic, a ContrastManual of 0 is
// not.
bool IsAutomatic(SliderKind kind, LONG value) {
    return (kind == SliderKind::Brightness && value == kAutomaticBrightness) ||
           (kind == SliderKind::Contrast && value == kAutomaticContrast);
}

// A missing driver and an unknown key both give 0, so callers cannot tell them from a property
// that is really 0.
LONG ModelProperty(PanelDriver* driver, LONG key) {
    LONG value = 0;
    return driver != nullptr && driver->GetModelProperty(key, &value) ? value : 0;
}

// A contrast slider is only usable when the model has manual contrast for the current image
// type; otherwise its value is 0 (automatic).
LONG ContrastValue(PanelDriver* driver, LONG value) {
    // Without a driver there is no model to ask, so the tag's value stands.
    if (driver == nullptr) {
        return value;
    }
    const LONG imageType = driver->GetImageType();
    // The range check comes first because the image type indexes the three keys. Type 1, for
    // example, asks for key 1102, and a property of 0 there turns a contrast of 50 into 0.
    if (imageType < 0 || imageType > 2 ||
        ModelProperty(driver, kContrastPropertyKeys[imageType]) == 0) {
        return 0;
    }
    return value;
}

std::string Translate(PanelDriver* driver, const std::string& text) {
    return driver != nullptr ? driver->TranslateText(text.c_str()) : text;
}

// The parts of a block that live only during the request.
struct ItemContent {
    PanelItemBlock block{};
    // Unset is not the same as empty: unset gives the block a null text pointer, empty gives it a
    // pointer to a zero-length text.
    std::optional<std::string> text;

    // The item starts enabled only if the caller asks for it and the tag is available. With
    // askEnabled false the tag is not even queried, and the fill functions can only take the
    // enabled state away later.
    ItemContent(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData, BOOL askEnabled) {
        block.dwSize = sizeof(PanelItemBlock);
        block.dwItemId = itemId;
        block.dwFlags = itemFlags;
        block.dwCallerData = callerData;
        block.dwEnabled = askEnabled && tag.IsAvailable() ? 1 : 0;
    }
    // The block borrows the string's characters, so this comes after the last change to the text,
    // and the item must outlive the call that sends the block.
    PanelItemBlock* Finish() {
        block.lpText = text ? text->c_str() : nullptr;
        return &block;
    }
};

struct RangeContent {
    PanelRangeExtension range{};
    RangeContent() { range.dwSize = sizeof(PanelRangeExtension); }
};

// Must run before the slider's value is filled in, because FillLongSlider may replace these
// limits.
void FillRange(PanelTag& tag, SliderKind kind, PanelRangeExtension* range) {
    range->dwHasRange = 1;
    LONG minimum = 0;
    LONG maximum = 0;
    tag.GetChoiceRange(&minimum, &maximum);
    // The lower limit becomes 1 whatever the tag's choices say, which keeps the automatic values
    // -3 and 0 off the slider: choices from -3 to 255 give a slider from 1 to 255.
    if (tag.GetType() == kPanelTagLong &&
        (kind == SliderKind::Brightness || kind == SliderKind::Contrast)) {
        minimum = 1;
    }
    range->lMinimum = minimum;
    range->lMaximum = maximum;
}

void FillLongSlider(PanelTag& tag, SliderKind kind, PanelDriver* driver, ItemContent* item,
                    PanelRangeExtension* range) {
    PanelItemBlock& block = item->block;
    block.lValue = tag.GetCurrentValue();
    if (kind == SliderKind::Brightness || kind == SliderKind::Contrast) {
        // This must precede the automatic test. A contrast of 50 on a model without manual
        // contrast becomes 0 here, and is then shown as "Auto" and greyed like a contrast set to
        // 0.
        if (kind == SliderKind::Contrast) {
            block.lValue = ContrastValue(driver, block.lValue);
        }
        item->text = tag.GetValueText();
        if (IsAutomatic(kind, block.lValue)) {
            item->text = Translate(driver, "Auto");
            block.dwEnabled = 0;
        }
    } else if ((kind == SliderKind::BrightnessManual || kind == SliderKind::ContrastManual) &&
               block.dwEnabled == 0) {
        // Only the limits change here: dwHasRange stays as FillRange left it, and the block goes
        // without a text.
        range->lMinimum = 1;
        range->lMaximum =
            ModelProperty(driver, kind == SliderKind::BrightnessManual ? kManualBrightnessMaximumKey
                                                                       : kManualContrastMaximumKey);
    } else {
        item->text = tag.GetChoiceText(0);
    }
}

void FillSliderValue(PanelTag& tag, SliderKind kind, PanelDriver* driver, ItemContent* item,
                     PanelRangeExtension* range) {
    switch (tag.GetType()) {
        case kPanelTagAscii:
            item->block.lValue = 0;
            item->text = Translate(driver, tag.GetCurrentText());
            break;
        case kPanelTagLong:
            FillLongSlider(tag, kind, driver, item, range);
            break;
        default:
            item->block.lValue = tag.GetCurrentValue();
            item->text = tag.GetChoiceText(0);
            break;
    }
}

// The value alone: only the automatic state greys the slider.
void FillSliderValueOnly(PanelTag& tag, SliderKind kind, ItemContent* item) {
    // The model is not consulted on this path, so a contrast is sent exactly as the tag holds it.
    item->block.lValue = tag.GetCurrentValue();
    if (IsAutomatic(kind, item->block.lValue)) {
        item->block.dwEnabled = 0;
    }
}

}  // namespace

LONG QorPanelC::NotifyPanelBlock(PanelItemBlock* block) {
    return NotifyPanel(nullptr, kNoticeItemBlock, 0, reinterpret_cast<LPARAM>(block));
}

// Serves only long tags; for another type the type is returned and nothing is sent. The block
// carries a yes or no, not the setting: with checkedValue 2, a tag at 2 sends 1 and a tag at 3
// sends 0.
LONG QorPanelC::SendCheckItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                              LONG checkedValue, BOOL askEnabled) {
    const LONG type = tag.GetType();
    if (type != kPanelTagLong) {
        return type;
    }
    ItemContent item(tag, itemId, itemFlags, callerData, askEnabled);
    item.block.lValue = tag.GetCurrentValue() == checkedValue ? 1 : 0;
    return NotifyPanelBlock(item.Finish());
}

LONG QorPanelC::SendValueItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                              BOOL askEnabled) {
    const LONG type = tag.GetType();
    if (!IsSentType(type)) {
        return type;
    }
    ItemContent item(tag, itemId, itemFlags, callerData, askEnabled);
    // This item carries its setting as text only; lValue stays 0 for each type.
    if (itemFlags & kItemValueAndText) {
        if (type == kPanelTagAscii) {
            item.text = Translate(m_driver, tag.GetCurrentText());
        } else if (type == kPanelTagLong &&
                   NameIsOneOf(tag.GetName(),
                               {"Brightness", "BrightnessFront", "BrightnessBack", "Contrast"})) {
            item.text = tag.GetValueText();
        } else {
            item.text = tag.GetChoiceText(0);
        }
    }
    return NotifyPanelBlock(item.Finish());
}

// The value-and-text bits and the value-alone bit are alternatives: with both, the value and
// text rules hold (an automatic contrast keeps its value 0).
LONG QorPanelC::SendRangeItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                              BOOL askEnabled) {
    const LONG type = tag.GetType();
    if (!IsSentType(type)) {
        return type;
    }
    const SliderKind kind = ClassifySlider(tag.GetName());
    ItemContent item(tag, itemId, itemFlags, callerData, askEnabled);
    // Lives to the end of the method because the block points at it while the panel handles the
    // notice.
    RangeContent range;
    if (itemFlags & kItemRangeOrList) {
        FillRange(tag, kind, &range.range);
    }
    if (itemFlags & kItemValueAndText) {
        FillSliderValue(tag, kind, m_driver, &item, &range.range);
    } else if ((itemFlags & kItemValueOnly) && type == kPanelTagLong) {
        FillSliderValueOnly(tag, kind, &item);
    }
    // The extension is attached even when no range was asked for; dwHasRange is then still 0.
    item.block.lpExtension = &range.range;
    return NotifyPanelBlock(item.Finish());
}

LONG QorPanelC::SendListItem(PanelTag& tag, DWORD itemId, DWORD itemFlags, DWORD callerData,
                             BOOL askEnabled) {
    const LONG type = tag.GetType();
    if (!IsSentType(type)) {
        return type;
    }
    ItemContent item(tag, itemId, itemFlags, callerData, askEnabled);
    // Declared outside the block that fills it, so that the list data still exists when the panel
    // reads it.
    std::optional<PanelChoiceList> choices;
    if (itemFlags & kItemRangeOrList) {
        try {
            choices.emplace(tag);
            item.block.lpExtension = choices->Data();
        } catch (const std::bad_alloc&) {
            // The block goes without its list.
        }
    }
    if (itemFlags & kItemValueAndText) {
        if (type == kPanelTagAscii) {
            std::string text = Translate(m_driver, tag.GetCurrentText());
            // Leaves room for the terminator in 256 characters: a text of 300 is cut to 255, a
            // shorter one is unchanged.
            text.resize(std::min(text.size(), kListTextSize - 1));
            item.text = text;
        } else {
            item.block.lValue = tag.GetCurrentValue();
        }
    }
    return NotifyPanelBlock(item.Finish());
}

// Pulls the edited items one at a time and hands each to ReceiveSettings. The result is 0 when the
// panel has no more items, or when there is no window or the flags rule out reading back.
LONG QorPanelC::ReceiveAllSettings() {
    if (m_window == nullptr || (m_panelFlags & (kPanelNoReadBack | kPanelWithoutWindow)) != 0) {
        return 0;
    }
    ScopedFlag<LONG> receiving(&m_receiving);
    WPARAM which = 0;
    // The first request carries 0 and each later one 1. The step also runs after a skipped item,
    // so skipping does not restart the walk.
    for (;; which = 1) {
        // A fresh zeroed block for each request, so nothing of the previous item shows through in
        // fields the panel leaves alone.
        PanelItemBlock block{};
        const LONG result =
            NotifyPanel(nullptr, kNoticeNextItem, which, reinterpret_cast<LPARAM>(&block));
        if (result == kPanelResultSkipItem) {
            continue;
        }
        if (result == kPanelResultNoMoreItems) {
            return 0;
        }
        // Any other result ends the walk and goes to the caller; items received before it stay
        // applied.
        if (result != 0) {
            return result;
        }
        ReceiveSettings(&block);
    }
}
