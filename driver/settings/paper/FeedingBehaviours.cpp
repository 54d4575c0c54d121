// The behaviours of how sheets are fed and of the page-reading mode.
#include "settings/paper/FeedingBehaviours.h"

#include <algorithm>
#include <array>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

using namespace PaperPath;

namespace {

// Turns two stored settings and several scan settings into the single values the dialog and
// applications see. The feeding value joins the feed option with the not-separate key: reads check
// the key first, and sets are split between the two tags. The page-reading mode stores nothing of
// its own: it is built from scan type, order and blank skip on each read and taken apart again on
// each set. Its bits are 0x1 for reverse order, 0x2 for both sides, 0x4 for blank skip, 0x10 for
// the flatbed and 0x20 for automatic. Changes to the feed option and the key also clear the user
// preference.
constexpr LONG ManualFeeding = 1;

constexpr std::array FeedingTexts{ValueText{0, "Standard Feeding"}, ValueText{1, "Manual Feeding"},
                                  ValueText{2, "Panel-Feeding"}, ValueText{3, "Automatic Feeding"}};
constexpr std::array ReadPageTexts{ValueText{0, "Front"},
                                   ValueText{1, "Back"},
                                   ValueText{2, "Duplex(Front-Back)"},
                                   ValueText{3, "Duplex(Back-Front)"},
                                   ValueText{4, "BlankSkip(Front Only)"},
                                   ValueText{5, "BlankSkip(Back Only)"},
                                   ValueText{6, "BlankSkip(Front-Back)"},
                                   ValueText{7, "BlankSkip(Back-Front)"},
                                   ValueText{16, "Flatbed"},
                                   ValueText{32, "Auto"}};

// TagReadPage's feeder modes by the capability bits: a mode is offered when the word has all of
// `bits`, and, with `blank`, while TagBlankSkip is enabled; `withoutBits` names the bits that
// must be clear.
struct ReadPageOffer {
    LONG value;
    LONG bits;
    LONG withoutBits;
    bool blank;
};
// Row order is list order. With BitBackSide and BitBackFirst set and blank skip enabled, the rows
// give 0, 2, 6, 3, 7. Mode 4 needs BitBackSide clear, so it never appears next to mode 6.
constexpr std::array FeederReadPages{
    ReadPageOffer{0, 0, 0, false},
    ReadPageOffer{2, BitBackSide, 0, false},
    ReadPageOffer{6, BitBackSide, 0, true},
    ReadPageOffer{3, BitBackSide | BitBackFirst, 0, false},
    ReadPageOffer{7, BitBackSide | BitBackFirst, 0, true},
    ReadPageOffer{1, BitBackSide | BitBackOnly, 0, false},
    ReadPageOffer{4, 0, BitBackSide, true},
};

}  // namespace

bool ManualFeedExC::IsEnabled() {
    return GetDisabledValue() == 0;
}

// The result also decides IsEnabled, with 0 meaning enabled. A key list of the single entry 1
// gives 1 and disables the tag; the list {0, 1} gives 0.
SDKLongC ManualFeedExC::GetDisabledValue() {
    SDKChoicePtrC keys = pDriver->NotSeparateButton.GetChoice();
    if (keys && keys->GetCount() == 1 && static_cast<LONG>(keys->GetLong(0)) != 0) {
        return keys->GetLong(0);
    }
    return 0;
}

SDKChoicePtrC ManualFeedExC::GetChoice() {
    bool manualOffered = false;
    if (pDriver->NotSeparateButton.IsEnabled()) {
        SDKChoicePtrC keys = pDriver->NotSeparateButton.GetChoice();
        for (LONG entry = 0; keys && entry < keys->GetCount(); ++entry) {
            manualOffered = manualOffered || static_cast<LONG>(keys->GetLong(entry)) == 1;
        }
    }
    std::vector<SDKLongC> feedings;
    if (pDriver->IsBizChuteOpened()) {
        feedings = {0, 2};
        if (manualOffered) {
            feedings.emplace_back(ManualFeeding);
        }
        return ListOf(std::move(feedings));
    }
    SDKChoicePtrC options = pDriver->FeedOption.GetChoice();
    for (LONG entry = 0; options && entry < options->GetCount(); ++entry) {
        const LONG value = options->GetLong(entry);
        // Manual feeding goes in before the first larger value, which keeps the list ascending:
        // {0, 2, 3} becomes {0, 1, 2, 3}. Clearing the flag prevents a second entry.
        if (manualOffered && value > ManualFeeding) {
            feedings.emplace_back(ManualFeeding);
            manualOffered = false;
        }
        feedings.emplace_back(value);
    }
    // Reached with the flag still set when no option was above 1, so {0} becomes {0, 1}.
    if (manualOffered) {
        feedings.emplace_back(ManualFeeding);
    }
    return ListOf(std::move(feedings));
}

LONG ManualFeedExC::GetLong(LONG element) {
    if (pDriver->NotSeparateButton.GetLong(element) == 1) {
        return ManualFeeding;
    }
    return pDriver->FeedOption.GetLong(element);
}

void ManualFeedExC::SetLong(LONG element, LONG value) {
    // Manual feeding leaves FeedOption untouched, so its earlier value shows again once the key is
    // switched off. Assign writes the whole tag, not just the given element.
    if (value == ManualFeeding) {
        Assign(pDriver->NotSeparateButton, 1);
    } else {
        Assign(pDriver->NotSeparateButton, 0);
        Assign(pDriver->FeedOption, value);
    }
    // The copy takes what the tag now reads, not the value passed in: a 3 that FeedOption reads as
    // 2 is stored as 2.
    Store(element, GetLong(element));
}

const char* ManualFeedExC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, FeedingTexts, "unknown");
}

SDKChoicePtrC FeedOptionC::GetChoice() {
    const ScanUnits units = UnitsOf(*pDriver, false);
    // Keep these values ascending, because ManualFeedExC::GetChoice relies on that order to place
    // manual feeding.
    std::vector<SDKLongC> options{0};
    if (units.Has(BitPanelFeeding)) {
        options.emplace_back(2);
    }
    if (units.Has(BitAutoFeeding) && pDriver->DocumentPlace.GetLong(0) != 1) {
        options.emplace_back(3);
    }
    return ListOf(std::move(options));
}

LONG FeedOptionC::GetLong(LONG element) {
    const LONG stored = Stored(element);
    // Only the reading changes; the stored 3 stays and shows again when the place changes or the
    // wait ends. Passing false to UnitsOf keeps a spread-page setting from hiding the flatbed in
    // this test.
    if (stored == 3 && UnitsOf(*pDriver, false).Both() &&
        (pDriver->DocumentPlace.GetLong(0) == 1 || pDriver->IsManualFeedPanelWaiting())) {
        return 2;
    }
    return stored;
}

void FeedOptionC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { ClearPreference(*pDriver); });
}

void FeedOptionC::RestoreValue() {
    RestoreNoticing([this] { ClearPreference(*pDriver); });
}

const char* FeedOptionC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, FeedingTexts, "unknown");
}

bool NotSeparateButtonC::IsEnabled() {
    return (pDriver->GetPropertyLong(PaperPath::CapabilityOptions, 0) & BitNotSeparate) != 0;
}

SDKChoicePtrC NotSeparateButtonC::GetChoice() {
    return ListOf({0, 1});
}

void NotSeparateButtonC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { AfterChange(); });
}

void NotSeparateButtonC::RestoreValue() {
    RestoreNoticing([this] { AfterChange(); });
}

// The panel record's write fails on a scanner without the key; the setting stands, and the
// code goes to the driver log.
void NotSeparateButtonC::AfterChange() {
    // Cleared before the write, so the preference is gone even when the panel record cannot be
    // written.
    ClearPreference(*pDriver);
    try {
        // The value is read from the tag, which lets a set and a restore share this method; it
        // must therefore run after the new value is stored. Only a thrown LONG is caught here, and
        // any other exception leaves the method.
        pDriver->WriteManualFeedKey(pDriver->NotSeparateButton.GetLong(0));
    } catch (LONG code) {
        DriverLogPrintf("NotSeparateButton: the panel record was not written (%d)",
                        static_cast<int>(code));
    }
}

bool TagReadPageC::IsEnabled() {
    return pDriver->TwainScanMode.GetLong(0) == 0;
}

SDKLongC TagReadPageC::GetDisabledValue() {
    return pDriver->ReverseScanType.GetLong(0) != 0 ? 1 : 0;
}

SDKChoicePtrC TagReadPageC::GetChoice() {
    // Passing true drops the flatbed while spread pages are set on a started driver, so 32, 33 and
    // 16 disappear from the list together. GetLong asks the same way, which keeps list and reading
    // in step.
    const ScanUnits units = UnitsOf(*pDriver, true);
    const bool blank = pDriver->TagBlankSkip.IsEnabled();
    std::vector<SDKLongC> modes;
    if (units.Both()) {
        modes.emplace_back(32);
        if (units.Has(BitBackSide) && units.Has(BitBackOnly)) {
            // 33 is 32 with the reverse bit 0x1.
            modes.emplace_back(33);
        }
    }
    if (units.flatbed) {
        modes.emplace_back(16);
    }
    if (units.feeder) {
        for (const ReadPageOffer& offer : FeederReadPages) {
            const bool bitsThere =
                (units.bits & offer.bits) == offer.bits && (units.bits & offer.withoutBits) == 0;
            if (bitsThere && (!offer.blank || blank)) {
                modes.emplace_back(offer.value);
            }
        }
    }
    return ListOf(std::move(modes));
}

// The branches yield only even modes, so reverse order can be added as 1 at the end: 2 becomes 3,
// and 6 becomes 7. Scan types 2 and 4 ignore blank skip and give 16 and 2.
LONG TagReadPageC::GetLong(LONG element) {
    const LONG scanType = pDriver->ScanType.GetLong(0);
    LONG mode = 0;
    if (scanType == 0) {
        const bool blank = pDriver->TagBlankSkip.GetLong(0) != 0;
        if (UnitsOf(*pDriver, true).Both()) {
            // 36 is 0x20 with the blank-skip bit 0x4.
            mode = blank ? 36 : 32;
        } else {
            mode = blank ? 6 : 0;
        }
    } else if (scanType == 2) {
        mode = 16;
    } else if (scanType == 4) {
        mode = 2;
    } else if (pDriver->TagBlankSkip.GetLong(element) != 0) {
        // Scan type 3 with blank skip does not record one side or two; the back-side capability
        // decides between 6 and 4.
        mode = UnitsOf(*pDriver, true).Has(BitBackSide) ? 6 : 4;
    }
    if (pDriver->ReverseScanType.GetLong(element) != 0) {
        mode += 1;
    }
    return mode;
}

void TagReadPageC::SetLong(LONG element, LONG value) {
    // The mode is composed from other tags, so the old reading must be taken before the first of
    // them is set.
    const LONG before = pDriver->TagReadPage.GetLong(element);
    pDriver->ReverseScanType.SetLong(element, (value & 0x1) != 0 ? 1 : 0);
    const LONG blank = (value & 0x4) != 0 ? 1 : 0;
    // The automatic bit is tested first, then the flatbed bit; 0x2 counts only when neither of
    // these nor blank skip is set. For 36, this sets scan type 0 with blank skip on.
    if ((value & 0x20) != 0) {
        pDriver->ScanType.SetLong(element, 0);
        pDriver->TagBlankSkip.SetLong(element, blank);
    } else if ((value & 0x10) != 0) {
        pDriver->ScanType.SetLong(element, 2);
        pDriver->TagBlankSkip.SetLong(element, blank);
    } else if (blank != 0) {
        // Bit 0x2 is not kept here. Mode 7 sets reverse order, scan type 3 and blank skip, and
        // GetLong returns 7 again where the back-side bit is present.
        pDriver->ScanType.SetLong(element, 3);
        pDriver->TagBlankSkip.SetLong(element, 1);
    } else {
        // Mode 3 gives scan type 4 with reverse order on; mode 0 gives scan type 3 with it off.
        pDriver->ScanType.SetLong(element, (value & 0x2) != 0 ? 4 : 3);
        pDriver->TagBlankSkip.SetLong(element, 0);
    }
    // Comparing the composed modes means that a set which ends at the same reading sends no notice
    // from here.
    if (pDriver->TagReadPage.GetLong(element) != before) {
        NotifyPanel(*pDriver);
    }
}

const char* TagReadPageC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, ReadPageTexts, "unknown");
}
