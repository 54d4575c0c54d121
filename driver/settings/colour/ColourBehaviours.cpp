// The colour drop-out, colour emphasis, colour effect and transparency behaviours.
#include "settings/colour/ColourBehaviours.h"

#include <array>
#include <vector>

#include "object/SDK_DRIVERC.h"
#include "tags/SDKTagRefC.h"
#include "tags/values/SDKChoiceAnyC.h"

using namespace ColourRules;

namespace {

// The range holds (358 - 6) / 2 + 1 = 177 values. The default lies on its grid, 40 = 6 + 17 * 2,
// and a new minimum or step has to keep it there.
constexpr LONG DropOutRangeMinimum = 6;
constexpr LONG DropOutRangeMaximum = 358;
constexpr LONG DropOutRangeStep = 2;
constexpr LONG DropOutRangeDefault = 40;

const PaperPath::ValueText DropOutTexts[] = {
    {0, "None"}, {1, "Red"}, {2, "Green"}, {3, "Blue"}, {4, "Custom"}};
const PaperPath::ValueText EmphasisTexts[] = {
    {0, "None"}, {1, "Red Enhance"}, {2, "Green Enhance"}, {3, "Blue Enhance"}, {4, "Custom"}};
// Keyed by the packed value, so the same colour number has a different text for each effect
// setting. The entries with value 0 matter when a setting's disabled value is not 0, because
// ColorEffectC::GetChoice then lists its 0 as an ordinary entry.
const PaperPath::ValueText EffectTexts[] = {
    {0, "None"},
    {EffectOf(0, IsisTag::DropOut), "None"},
    {EffectOf(0, IsisTag::ColorEmphasis), "None"},
    {EffectOf(0, IsisTag::EmbossEnhance), "None"},
    {EffectOf(1, IsisTag::DropOut), "Drop-out color Red"},
    {EffectOf(2, IsisTag::DropOut), "Drop-out color Green"},
    {EffectOf(3, IsisTag::DropOut), "Drop-out color Blue"},
    {EffectOf(4, IsisTag::DropOut), "Drop-out color Custom"},
    {EffectOf(1, IsisTag::ColorEmphasis), "Red Enhance"},
    {EffectOf(2, IsisTag::ColorEmphasis), "Green Enhance"},
    {EffectOf(3, IsisTag::ColorEmphasis), "Blue Enhance"},
    {EffectOf(4, IsisTag::ColorEmphasis), "Custom color Enhance"},
    {EffectOf(1, IsisTag::EmbossEnhance), "Emboss Enhancement"},
};

// A list without the tag's modification lists.
SDKChoicePtrC PlainList(std::vector<SDKLongC> values) {
    // Read before the vector is moved from. The list must hold at least one value, since front()
    // of an empty vector is undefined; the callers here start theirs with None or 0.
    const LONG first = values.front();
    return new SDKChoiceListLongC(std::move(values), first, nullptr);
}

// Drop-out's colours on a side: none, the three colours, and the custom colour where offered.
SDKChoicePtrC DropOutList(SDK_DRIVERC& driver, bool sideOffered) {
    // A side without drop-out still gets a list with one entry, so callers have a valid choice to
    // count and read.
    if (!sideOffered) {
        return PlainList({None});
    }
    std::vector<SDKLongC> values{0, 1, 2, 3};
    // The same feature flag enables DropOutRGB, so the custom entry and the setting that defines
    // its colour are offered together.
    if (driver.ModelFeatures().m_bDropOutRGB) {
        values.emplace_back(Custom);
    }
    return PlainList(std::move(values));
}

bool SideOffersDropOut(SDK_DRIVERC& driver, bool front) {
    return front ? driver.ModelFeatures().m_bDropOutFront : driver.ModelFeatures().m_bDropOutBack;
}

// The text of entry `entry` of `tag`'s current choice.
LONG EntryValue(SDKTagBaseC& tag, LONG entry) {
    // A tag that returns no choice answers 0, which the text tables show as None.
    SDKChoicePtrC choice = tag.GetChoice();
    return choice ? static_cast<LONG>(choice->GetLong(entry)) : 0;
}

// A window-wide setting read at the twin's window.
LONG ReadAtSide(SDK_DRIVERC& driver, SDKTagBaseC& tag, LONG side, LONG element) {
    const LONG window =
        side == FrontWindows ? driver.GetFrontWindowIndex(&tag) : driver.GetBackWindowIndex(&tag);
    // A setting that is not kept per window has one value for both sides, so the window found
    // above is not needed.
    if (!tag.IsPerWindow()) {
        return tag.GetLong(element);
    }
    // The window is named in the reference, so a twin can read its own side while Window selects
    // the other one.
    SDKTagRefC at(&tag, element, window);
    at.SuspendingCacheOf(&driver);
    return at.GetLong(element);
}

// Sets every element of an effect setting through its own set.
void AssignEffect(SDKTagBaseC& tag, LONG value) {
    tag.SetLongAll(value);
}

}  // namespace

// Colour emphasis.

bool ColorEmphasisC::IsEnabled() {
    const auto& colours = pDriver->ModelFeatures().m_bColorEmphasis;
    return colours[0] || colours[1] || colours[2];
}

SDKChoicePtrC ColorEmphasisC::GetChoice() {
    const DriverCapabilityState& features = pDriver->ModelFeatures();
    // None goes first because PlainList takes the first value separately. The flags count from 0
    // and the colours from 1: with only green and the custom colour offered, index 1 adds 2 and
    // the list is 0, 2, 4.
    std::vector<SDKLongC> values{None};
    for (LONG colour = 1; colour <= 3; ++colour) {
        if (features.m_bColorEmphasis[static_cast<size_t>(colour - 1)]) {
            values.emplace_back(colour);
        }
    }
    if (features.m_bColorEmphasisCustom) {
        values.emplace_back(Custom);
    }
    return PlainList(std::move(values));
}

const char* ColorEmphasisC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, EmphasisTexts, "unknown");
}

LONG ColorEmphasisC::GetLong(LONG element) {
    if (pDriver->DropOut.GetLong(element) != None) {
        return None;
    }
    // Drop-out only hides the emphasis; the stored value is not overwritten here and reads again
    // once DropOut is back to None.
    return Stored(element);
}

void ColorEmphasisC::SetLong(LONG element, LONG value) {
    // The clearing of the preference is handed over as a callback instead of being done here, and
    // RestoreValue hands over the same one, so a set and a restore have the same side effect.
    StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*pDriver); });
}

void ColorEmphasisC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

// This function and the two below serve as template arguments of SideTwinC. A twin calls its
// function on each access and so reaches the setting of its own driver object.
SDKTagBaseC& ColourRules::EmphasisSetting(SDK_DRIVERC& driver) {
    return driver.ColorEmphasis;
}

SDKTagBaseC& ColourRules::DropOutSetting(SDK_DRIVERC& driver) {
    return driver.DropOut;
}

SDKTagBaseC& ColourRules::EffectSetting(SDK_DRIVERC& driver) {
    return driver.ColorEffect;
}

template <size_t Position, LONG Side, TwinnedSetting Setting>
bool SideTwinC<Position, Side, Setting>::IsEnabled() {
    // pDriver needs this-> in these templates: the base class depends on the template parameters,
    // and a plain name would not be looked up in it.
    return Setting(*this->pDriver).IsEnabled();
}

template <size_t Position, LONG Side, TwinnedSetting Setting>
SDKChoicePtrC SideTwinC<Position, Side, Setting>::GetChoice() {
    return Setting(*this->pDriver).GetChoice();
}

template <size_t Position, LONG Side, TwinnedSetting Setting>
const char* SideTwinC<Position, Side, Setting>::GetChoiceText(LONG entry, LONG mask) {
    return Setting(*this->pDriver).GetChoiceText(entry, mask);
}

template <size_t Position, LONG Side, TwinnedSetting Setting>
LONG SideTwinC<Position, Side, Setting>::GetLong(LONG element) {
    // Nothing is cached in the twin, so a change made directly to the setting shows at the next
    // read.
    return ReadAtSide(*this->pDriver, Setting(*this->pDriver), Side, element);
}

template <size_t Position, LONG Side, TwinnedSetting Setting>
void SideTwinC<Position, Side, Setting>::SetLong(LONG element, LONG value) {
    // Side is passed on as the setter's mode, so the values of FrontWindows and BackWindows are
    // part of that call and cannot be renumbered freely.
    this->pDriver->SetLongAllWindows(&Setting(*this->pDriver), element, value, Side);
}

// Drop-out.

bool DropOutC::IsEnabled() {
    // The sign of Window picks the side: -2 asks the back flag, 0 and 1 ask the front flag.
    return SideOffersDropOut(*pDriver, pDriver->Window.GetLong(0) >= 0);
}

SDKChoicePtrC DropOutC::GetChoice() {
    // The list follows the current Window through IsEnabled, so it has to be fetched again after
    // Window changes.
    return DropOutList(*pDriver, IsEnabled());
}

const char* DropOutC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, DropOutTexts, "unknown");
}

void DropOutC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*pDriver); });
}

void DropOutC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

template <size_t Position, LONG Side>
bool DropOutTwinC<Position, Side>::IsEnabled() {
    // The side comes from the template parameter and not from Window, so the back twin answers for
    // the back even while a front window is selected.
    return SideOffersDropOut(*this->pDriver, Side == FrontWindows);
}

template <size_t Position, LONG Side>
SDKChoicePtrC DropOutTwinC<Position, Side>::GetChoice() {
    return DropOutList(*this->pDriver, IsEnabled());
}

template <size_t Position, LONG Side>
const char* DropOutTwinC<Position, Side>::GetChoiceText(LONG entry, LONG) {
    // The entry is resolved in the twin's own list, since DropOut's list can differ. With Window
    // at 0 and drop-out offered only on the back, DropOut lists just None, while entry 1 of the
    // back twin is Red.
    return this->KeepTranslation(
        SDKTagBaseC::TextKind::Choice,
        PaperPath::TextOf(DropOutTexts, EntryValue(*this, entry), "unknown"));
}

// The colour effect.

SDKChoicePtrC ColorEffectTitleC::GetChoice() {
    return ListOf({0});
}

const char* ColorEffectTitleC::GetChoiceText(LONG, LONG) {
    return KeepTranslation(TextKind::Choice, "Drop-out color");
}

bool ColorEffectC::IsEnabled() {
    return pDriver->DisableTags.AllowsGroup(DisableTagsC::GroupColorEffect);
}

SDKChoicePtrC ColorEffectC::GetChoice() {
    SDK_DRIVERC& driver = *pDriver;
    std::vector<SDKLongC> values{None};
    const std::array<SDKTagLongC*, 3> effects{&driver.DropOut, &driver.ColorEmphasis,
                                              &driver.EmbossEnhance};
    for (SDKTagLongC* effect : effects) {
        // A setting that is switched off adds nothing, so its effects vanish from the combined
        // list as well.
        if (!effect->IsEnabled()) {
            continue;
        }
        SDKChoicePtrC choice = effect->GetChoice();
        const LONG disabled = effect->GetDisabledValue();
        // The loop condition also covers a missing choice, which then adds no entries.
        for (LONG entry = 0; choice && entry < choice->GetCount(); ++entry) {
            const LONG value = choice->GetLong(entry);
            // The leading None already stands for the disabled state. Drop-out with 0, 1, 2, 3 and
            // disabled value 0 therefore adds three entries, for 1, 2 and 3.
            if (value != disabled) {
                values.emplace_back(EffectOf(value, effect->GetTagID()));
            }
        }
    }
    return PlainList(std::move(values));
}

const char* ColorEffectC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, EffectTexts, "unknown");
}

LONG ColorEffectC::GetLong(LONG) {
    SDK_DRIVERC& driver = *pDriver;
    const std::array<SDKTagLongC*, 3> effects{&driver.DropOut, &driver.ColorEmphasis,
                                              &driver.EmbossEnhance};
    // Reads element 0 of each setting whatever element was asked for, and stops at the first
    // active one, so the array's order decides which effect is reported.
    for (SDKTagLongC* effect : effects) {
        const LONG value = effect->GetLong(0);
        if (value != 0) {
            return EffectOf(value, effect->GetTagID());
        }
    }
    return None;
}

void ColorEffectC::SetLong(LONG, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG effect = EffectValue(value);
    // All three start cleared and the switch fills at most one, so choosing an effect turns the
    // other two off. EffectOf(3, IsisTag::DropOut) gives drop-out 3, emphasis 0 and emboss 0.
    LONG dropOut = None;
    LONG emphasis = None;
    LONG emboss = 0;
    switch (EffectTag(value)) {
        case IsisTag::DropOut:
            dropOut = effect;
            break;
        case IsisTag::ColorEmphasis:
            emphasis = effect;
            break;
        case IsisTag::EmbossEnhance:
            emboss = 1;
            break;
        default:
            break;
    }
    // Drop-out is written first because ColorEmphasis reads 0 while drop-out is active. When
    // changing from drop-out to emphasis, the emphasis set then already sees its own stored value.
    AssignEffect(driver.DropOut, dropOut);
    AssignEffect(driver.ColorEmphasis, emphasis);
    AssignEffect(driver.EmbossEnhance, emboss);
}

// Emboss, the custom colour and the transparency type.

bool EmbossEnhanceC::IsEnabled() {
    return pDriver->ModelFeatures().m_EmbossEnhance.bOffered;
}

bool EmbossEnhanceC::IsSaveable() {
    return pDriver->ModelFeatures().m_EmbossEnhance.bOffered;
}

SDKChoicePtrC EmbossEnhanceC::GetChoice() {
    return ListOf({0, 1}, pDriver->ModelFeatures().m_EmbossEnhance.lValue);
}

SDKLongC EmbossEnhanceC::GetDisabledValue() {
    // Comes from the model and need not be 0. ColorEffectC::GetChoice skips this value, so with 0
    // here the combined list gains the entry for 1, Emboss Enhancement.
    return pDriver->ModelFeatures().m_EmbossEnhance.lValue;
}

bool DropOutRGBC::IsEnabled() {
    return pDriver->ModelFeatures().m_bDropOutRGB;
}

SDKChoicePtrC DropOutRGBC::GetChoice() {
    return new SDKChoiceAnyLongC(this, 0, 1);
}

void DropOutRGBC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*pDriver); });
}

void DropOutRGBC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

bool DropOutRangeC::IsEnabled() {
    // Either custom colour is enough, since the range belongs to the custom colour of drop-out and
    // of emphasis alike.
    return pDriver->ModelFeatures().m_bDropOutRGB ||
           pDriver->ModelFeatures().m_bColorEmphasisCustom;
}

SDKChoicePtrC DropOutRangeC::GetChoice() {
    return new SDKChoiceRangeC(SDKRatC(DropOutRangeMinimum, 1), SDKRatC(DropOutRangeMaximum, 1),
                               SDKRatC(DropOutRangeStep, 1), SDKRatC(DropOutRangeDefault, 1), 1,
                               nullptr);
}

void DropOutRangeC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { PaperPath::ClearPreference(*pDriver); });
}

void DropOutRangeC::RestoreValue() {
    RestoreNoticing([this] { PaperPath::ClearPreference(*pDriver); });
}

bool TransparencyTypeC::IsEnabled() {
    return pDriver->IsScanDialogMode() && pDriver->IsImageType(SDKImageBitonal);
}

SDKChoicePtrC TransparencyTypeC::GetChoice() {
    return ListOf({0, 1});
}

void TransparencyTypeC::SetLong(LONG element, LONG value) {
    // Compared before storing, because afterwards the old value is gone. Setting the value that is
    // already there leaves the preference alone.
    if (value != GetLong(0)) {
        PaperPath::ClearPreference(*pDriver);
    }
    Store(element, value);
}

// The template bodies are in this file and the header declares these instantiations extern. A twin
// with a new position needs a line in both places, or its members are missing at link time.
template class SideTwinC<211, ColourRules::FrontWindows, &ColourRules::EmphasisSetting>;
template class SideTwinC<212, ColourRules::BackWindows, &ColourRules::EmphasisSetting>;
// DropOutTwinC overrides only the enabling, choice and text, so the base instantiations supply its
// GetLong and SetLong.
template class SideTwinC<214, ColourRules::FrontWindows, &ColourRules::DropOutSetting>;
template class SideTwinC<215, ColourRules::BackWindows, &ColourRules::DropOutSetting>;
template class DropOutTwinC<214, ColourRules::FrontWindows>;
template class DropOutTwinC<215, ColourRules::BackWindows>;
template class SideTwinC<218, ColourRules::FrontWindows, &ColourRules::EffectSetting>;
template class SideTwinC<219, ColourRules::BackWindows, &ColourRules::EffectSetting>;
