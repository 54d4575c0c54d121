// What the behaviours of the paper path share: the capability bits of the paper units, the
// units a driver offers now, the document place in use that ScanType's value gives, the change
// notices, and the helpers of the behaviour classes (value lists, texts by value, stored
// values). The rules themselves are data where they are tables (the views and set tables in
// the behaviours' .cpp files).
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "IsisTagNumbers.h"
#include "settings/members/DriverBehaviourC.h"
#include "tags/values/SDKChoiceListC.h"
#include "tags/values/SDKChoiceOneC.h"
#include "tags/values/SDKChoiceRangeC.h"

class SDK_DRIVERC;

namespace PaperPath {

// Capability word 11100.
constexpr LONG CapabilityOptions = 11100;
constexpr LONG BitFlatbed = 0x0001;
constexpr LONG BitFeeder = 0x0004;
constexpr LONG BitBackSide = 0x0080;
constexpr LONG BitBackFirst = 0x0100;
constexpr LONG BitBackOnly = 0x0200;
constexpr LONG BitNotSeparate = 0x2000;
constexpr LONG BitPanelFeeding = 0x4000;
constexpr LONG BitAutoFeeding = 0x8000;

// The units the driver offers now (GetDocumentPlaceAbility) and the capability word.
struct ScanUnits {
    bool feeder = false;
    bool flatbed = false;
    LONG bits = 0;
    bool Both() const { return feeder && flatbed; }
    bool Has(LONG bit) const { return (bits & bit) != 0; }
};
ScanUnits UnitsOf(SDK_DRIVERC& driver, bool spreadCheck);

// The document place in use that a ScanType value gives: 2 flatbed → 1; 3-6 feeder → 2; else 0.
LONG DocumentPlaceInUseFor(LONG scanType);

// The change notices: the selected user preference no longer matches (ClearPreference), the
// scan panel shows the read page again (NotifyPanel, tag 0x084A with code 0x17), or both
// (AnnounceChange).
constexpr LONG ReadPageTag = IsisTag::DriverReadPage;
constexpr LONG SettingsChangedCode = 0x17;
void ClearPreference(SDK_DRIVERC& driver);
void NotifyPanel(SDK_DRIVERC& driver);
void AnnounceChange(SDK_DRIVERC& driver);

// Sets every element of a tag to one value, each through the member's checked set.
void Assign(SDKTagBaseC& tag, LONG value);
void Assign(SDKTagBaseC& tag, const SDKRatC& value);

// A value's text; `other` for a value the table does not name.
struct ValueText {
    LONG value;
    const char* text;
};
const char* TextOf(std::span<const ValueText> table, LONG value, const char* other);

// `pattern` of the translated text replaced by `value`; the translation is text, never a format
// handed to the formatter, and one without the pattern gives way to `english`.
std::string FillIn(std::string translated, const char* english, const std::string& pattern,
                   const std::string& value);

}  // namespace PaperPath

// The base of the paper path's behaviour classes: the generic behaviour with the helpers their
// rules use.
template <size_t Position, class Base>
class PaperBehaviourC : public DriverBehaviourC<Position, Base> {
protected:
    // The raw element, without any rule.
    LONG Stored(LONG element) { return SDKTagLongC::GetLong(element); }
    void Store(LONG element, LONG value) { SDKTagLongC::SetLong(element, value); }
    // The change notice: the value as the tag's member reads it (GetLong reaches the member's
    // checked read) before and after `step`; `onChange` runs only when the two differ.
    template <class Step, class OnChange>
    void NoticeChange(LONG element, Step step, OnChange onChange) {
        const LONG before = this->GetLong(element);
        step();
        if (this->GetLong(element) != before) {
            onChange();
        }
    }
    // A store, and a restore of the saved value, with the change notice.
    template <class OnChange>
    void StoreNoticing(LONG element, LONG value, OnChange onChange) {
        NoticeChange(
            element, [&] { Store(element, value); }, onChange);
    }
    template <class OnChange>
    void RestoreNoticing(OnChange onChange) {
        NoticeChange(
            0, [this] { SDKTagLongC::RestoreValue(); }, onChange);
    }
    // A list of values (the first is the default unless given), or one value.
    SDKChoicePtrC ListOf(std::vector<SDKLongC> values) {
        if (values.empty()) {
            values.push_back(0);
        }
        const LONG first = values.front();
        return ListOf(std::move(values), first);
    }
    SDKChoicePtrC ListOf(std::vector<SDKLongC> values, LONG defaultValue) {
        return new SDKChoiceListLongC(std::move(values), defaultValue,
                                      this->GetChoiceModifications());
    }
    // A range of whole values.
    SDKChoicePtrC RangeOf(LONG minimum, LONG maximum, LONG step, LONG defaultValue) {
        return new SDKChoiceRangeC(SDKRatC(minimum, 1), SDKRatC(maximum, 1), SDKRatC(step, 1),
                                   SDKRatC(defaultValue, 1), 1, this->GetChoiceModifications());
    }
    // The value of entry `entry` of the tag's current choice, and its text from `table`.
    const char* EntryText(LONG entry, std::span<const PaperPath::ValueText> table,
                          const char* other) {
        SDKChoicePtrC choice = this->GetChoice();
        const LONG value = choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
        return this->KeepTranslation(SDKTagBaseC::TextKind::Choice,
                                     PaperPath::TextOf(table, value, other));
    }
};
