// The behaviours of blank-page skip: the switch, the sensitivity's form and its three forms
// kept in step.
#include "settings/paper/BlankSkipBehaviours.h"

#include <cstdio>
#include <string>
#include <vector>

#include "helpers/DecimalSeparator.h"
#include "object/SDK_DRIVERC.h"
#include "runtime/IsisRuntime.h"

using namespace PaperPath;

namespace {

constexpr LONG SkipBlankOption = 2;
const SDKRatC Thousand(1000, 1);

LONG Thousandths(const SDKRatC& fraction) {
    return (fraction * Thousand).ToLong();
}

// Sets a flag for the life of a set and clears it on every way out.
class SyncGuard {
public:
    // The destructor sets the flag to false rather than to its earlier state, so a guard may be
    // created only while the flag is clear; both setters return early when it is set.
    explicit SyncGuard(bool& flag) : m_flag(flag) { m_flag = true; }
    ~SyncGuard() { m_flag = false; }
    SyncGuard(const SyncGuard&) = delete;
    SyncGuard& operator=(const SyncGuard&) = delete;

private:
    bool& m_flag;
};

std::string WithLocaleDecimalPoint(const std::string& text, bool toLocale) {
    // The conversion works in place on a writable, terminated buffer, so it can exchange
    // characters but has no room for a longer text.
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    const LANGID language = IsisRuntime::CurrentLanguage();
    if (toLocale) {
        DecimalPointToLocale(buffer.data(), language);
    } else {
        DecimalPointFromLocale(buffer.data(), language);
    }
    return buffer.data();
}

}  // namespace

bool TagBlankSkipC::IsEnabled() {
    if (!pDriver->OffersBlankSkip()) {
        return false;
    }
    // Only ScanType 2 is ruled out here; elsewhere the switch depends on TagSpreadSize being 0.
    if (UnitsOf(*pDriver, true).Both() && pDriver->ScanType.GetLong(0) == 2) {
        return false;
    }
    return pDriver->TagSpreadSize.GetLong(0) == 0;
}

LONG TagBlankSkipC::GetLong(LONG element) {
    const LONG stored = Stored(element);
    // With ScanType 0 and the feeder option at 2 the switch reads as 1 whatever is stored. The
    // stored value isn't changed, so it shows again once either setting moves on. ScanType is read
    // for the element asked for, the feeder option for element 0.
    if (stored != 1 && pDriver->ScanType.GetLong(element) == 0 &&
        pDriver->FeederAutomaticOption.GetLong(0) == SkipBlankOption) {
        return 1;
    }
    return stored;
}

void TagBlankSkipC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { AnnounceChange(*pDriver); });
}

void TagBlankSkipC::RestoreValue() {
    RestoreNoticing([this] { AnnounceChange(*pDriver); });
}

SDKChoicePtrC TagBlankSkipModeC::GetChoice() {
    const bool fraction = pDriver->OffersBlankSkipFraction();
    const bool level = pDriver->OffersBlankSkipLevel();
    if (fraction && level) {
        return ListOf({0, 1}, 0);
    }
    // With a single form on offer the choice is fixed: 1 for the level, otherwise 0, which is also
    // the answer when neither is offered.
    return new SDKChoiceOneLongC(level ? 1 : 0);
}

void TagBlankSkipModeC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { ClearPreference(*pDriver); });
}

void TagBlankSkipModeC::RestoreValue() {
    RestoreNoticing([this] { ClearPreference(*pDriver); });
}

bool BlankSkipCompatibleC::IsEnabled() {
    return pDriver->OffersBlankSkip();
}

// Reads through TagBlankSkip, so the 1 it reports for the feeder option appears here too.
LONG BlankSkipCompatibleC::GetLong(LONG element) {
    return pDriver->TagBlankSkip.GetLong(element);
}

void BlankSkipCompatibleC::SetLong(LONG element, LONG value) {
    pDriver->TagBlankSkip.SetLong(element, value);
}

bool BlankSkipSliceC::IsEnabled() {
    return pDriver->OffersBlankSkip();
}

SDKChoicePtrC BlankSkipSliceC::GetChoice() {
    SDKRatC minimum;
    SDKRatC maximum;
    SDKRatC defaultValue;
    // When levels are offered, the fraction's range is worked out from the level range, so both
    // forms cover the same span. The step of 1/1000 below matches the whole thousandths of
    // BlankSkipThousandthsC.
    if (pDriver->OffersBlankSkipLevel()) {
        const LevelCapability& levels = pDriver->BlankSkipLevelRange();
        pDriver->BlankSkipLevelToSlice(&minimum, levels.lMin);
        pDriver->BlankSkipLevelToSlice(&maximum, levels.lMax);
        pDriver->BlankSkipLevelToSlice(&defaultValue, levels.lDefault);
    } else {
        const RationalCapability& fractions = pDriver->BlankSkipFractionRange();
        minimum = fractions.Min;
        maximum = fractions.Max;
        defaultValue = fractions.Default;
    }
    return new SDKChoiceRangeC(minimum, maximum, SDKRatC(1, 1000), defaultValue, 1,
                               GetChoiceModifications());
}

void BlankSkipSliceC::SetRational(LONG element, const SDKRatC& value) {
    // Setting the fraction assigns the level, and the level's SetLong assigns the fraction back.
    // That returning call ends here, which stops the recursion and keeps the fraction just set
    // from being replaced by one recomputed from the level.
    if (m_bSyncing) {
        return;
    }
    SyncGuard syncing(m_bSyncing);
    const SDKRatC before = pDriver->BlankSkipSlice.GetRational(element);
    SDKTagRatC::SetRational(element, value);
    // Read back instead of using the argument, so both the comparison and the level follow what
    // the tag really holds now.
    const SDKRatC after = pDriver->BlankSkipSlice.GetRational(element);
    if (after != before) {
        ClearPreference(*pDriver);
    }
    // Done even when the fraction did not change, which brings a level that differs back in step.
    Assign(pDriver->BlankSkipSliceNew, pDriver->BlankSkipSliceToLevel(after));
}

void BlankSkipSliceC::RestoreValue() {
    // Only element 0 is compared, and the level isn't assigned here; BlankSkipSliceNewC restores
    // its own value.
    const SDKRatC before = pDriver->BlankSkipSlice.GetRational(0);
    SDKTagRatC::RestoreValue();
    if (pDriver->BlankSkipSlice.GetRational(0) != before) {
        ClearPreference(*pDriver);
    }
}

const char* BlankSkipSliceC::GetValueText(LONG element, LONG mask) {
    const char* text = SDKTagRatC::GetValueText(element, mask);
    return KeepText(TextKind::Value, WithLocaleDecimalPoint(text != nullptr ? text : "", true));
}

void BlankSkipSliceC::SetValueText(const char* text, LONG element) {
    // Null goes to the base class unconverted, since a std::string can't be built from it.
    if (text == nullptr) {
        SDKTagRatC::SetValueText(text, element);
        return;
    }
    // Typed text carries the decimal sign of the current language and must be brought back to a
    // point before the base class parses it, the reverse of GetValueText.
    const std::string plain = WithLocaleDecimalPoint(text, false);
    SDKTagRatC::SetValueText(plain.c_str(), element);
}

template <size_t Position>
SDKChoicePtrC BlankSkipThousandthsC<Position>::GetChoice() {
    const RationalCapability& fractions = this->pDriver->BlankSkipFractionRange();
    return this->RangeOf(Thousandths(fractions.Min), Thousandths(fractions.Max), 1,
                         Thousandths(fractions.Default));
}

template <size_t Position>
LONG BlankSkipThousandthsC<Position>::GetLong(LONG element) {
    // Nothing is stored in this form: a fraction of 1/8 reads as 125.
    return Thousandths(this->pDriver->BlankSkipSlice.GetRational(element));
}

template <size_t Position>
void BlankSkipThousandthsC<Position>::SetLong(LONG element, LONG value) {
    // 125 is set as 125/1000. Going through BlankSkipSlice also updates the level and clears the
    // preference when the value changes.
    this->pDriver->BlankSkipSlice.SetRational(element, SDKRatC(value, 1000));
}

template <size_t Position>
const char* BlankSkipThousandthsC<Position>::GetChoiceText(LONG entry, LONG) {
    SDKChoicePtrC choice = this->GetChoice();
    // Thousandths are shown as percent with one decimal. An entry of 125 gives "12.5", FillIn
    // makes it "12.5 %%" in the untranslated pattern, and the doubled sign is then reduced to
    // "12.5 %". The decimal sign is converted last, so it becomes a comma only where the language
    // uses one. A missing choice shows as 0.
    const LONG value = choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
    char number[32] = {};
    std::snprintf(number, sizeof number, "%4.1f", static_cast<double>(value) / 10.0);
    std::string text = FillIn(this->Translate("%4.1f %%"), "%4.1f %%", "%4.1f", number);
    const size_t percent = text.find("%%");
    if (percent != std::string::npos) {
        text.erase(percent, 1);
    }
    return this->KeepText(SDKTagBaseC::TextKind::Choice, WithLocaleDecimalPoint(text, true));
}

// The template's members are defined in this source file, so each Position in use needs its own
// instantiation here or it won't link.
template class BlankSkipThousandthsC<84>;
template class BlankSkipThousandthsC<85>;

bool BlankSkipSliceExC::IsEnabled() {
    const LONG scanType = pDriver->ScanType.GetLong(0);
    // For ScanType 0 the feeder option alone decides and the blank-skip switch isn't asked; for
    // the others, type 4 or a switch at 0 disables the form. ScanSide must be enabled in either
    // case.
    if (scanType == 0) {
        if (pDriver->FeederAutomaticOption.GetLong(0) != SkipBlankOption) {
            return false;
        }
    } else if (scanType == 4 || pDriver->TagBlankSkip.GetLong(0) == 0) {
        return false;
    }
    return pDriver->ScanSide.IsEnabled();
}

SDKLongC BlankSkipSliceExC::GetDisabledValue() {
    // While disabled this form still shows the current fraction, unlike BlankSkipSliceCompatibleC,
    // which shows the default.
    return Thousandths(pDriver->BlankSkipSlice.GetRational(0));
}

bool BlankSkipSliceCompatibleC::IsEnabled() {
    return pDriver->TagBlankSkip.GetLong(0) != 0;
}

SDKLongC BlankSkipSliceCompatibleC::GetDisabledValue() {
    return Thousandths(pDriver->BlankSkipFractionRange().Default);
}

// The More dialog, which enables the level whenever blank skip is on, comes with the driver's
// dialogs; until then the level follows BlankSkipSliceEx.
bool BlankSkipSliceNewC::IsEnabled() {
    // For ScanType 0 the last two conditions agree, because TagBlankSkip reads 1 whenever the
    // feeder option that BlankSkipSliceEx asks for is set.
    return pDriver->OffersBlankSkip() && pDriver->TagBlankSkip.GetLong(0) != 0 &&
           pDriver->BlankSkipSliceEx.IsEnabled();
}

SDKChoicePtrC BlankSkipSliceNewC::GetChoice() {
    const LevelCapability& levels = pDriver->BlankSkipLevelRange();
    // A step of 0 or less is replaced by 1, so the range always moves forward.
    return RangeOf(levels.lMin, levels.lMax, levels.lStep > 0 ? levels.lStep : 1, levels.lDefault);
}

void BlankSkipSliceNewC::SetLong(LONG element, LONG value) {
    // The counterpart of the check in BlankSkipSliceC::SetRational: the fraction assigned below
    // sets the level again, and that call must end here so the level just chosen stays.
    if (m_bSyncing) {
        return;
    }
    SyncGuard syncing(m_bSyncing);
    const LONG before = pDriver->BlankSkipSliceNew.GetLong(element);
    Store(element, value);
    const LONG after = pDriver->BlankSkipSliceNew.GetLong(element);
    if (after != before) {
        ClearPreference(*pDriver);
    }
    SDKRatC fraction;
    // Converted from the level read back after storing, not from the argument, so the fraction
    // matches what was kept.
    pDriver->BlankSkipLevelToSlice(&fraction, after);
    Assign(pDriver->BlankSkipSlice, fraction);
}

void BlankSkipSliceNewC::RestoreValue() {
    RestoreNoticing([this] { ClearPreference(*pDriver); });
}
