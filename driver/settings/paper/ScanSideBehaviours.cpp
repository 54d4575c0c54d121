// The behaviours of the scan type, the sides and the TWAIN scan modes.
#include "settings/paper/ScanSideBehaviours.h"

#include <array>

#include "logs/DriverLog.h"
#include "object/SDK_DRIVERC.h"

using namespace PaperPath;

namespace {

// Translates between overlapping views of how a sheet is scanned. ScanType is worked out from
// DocumentPlace and the side settings, ScanSide from ScanType, blank skip, spread size and the
// automatic option, and ScanSide2 from ScanSide; TwainScanModeEx joins ScanAhead and
// TwainScanMode. Sets run the other way, through small tables, down to the settings that hold the
// values. Because a set can change what its own tag reads, old values are taken before the first
// write and compared with a fresh read.
constexpr std::array SideTexts{ValueText{0, "Simplex"}, ValueText{1, "Duplex"}};
// 4 and 6 share a text because GetChoice adds 6 with a back side and 4 without one, never both.
constexpr std::array ScanSideTexts{ValueText{0, "Simplex"},
                                   ValueText{2, "Duplex"},
                                   ValueText{4, "Skip blank page"},
                                   ValueText{6, "Skip blank page"},
                                   ValueText{8, "Folio"},
                                   ValueText{16, "Flatbed"},
                                   ValueText{32, "Auto (Simplex)"},
                                   ValueText{34, "Auto (Duplex)"},
                                   ValueText{36, "Auto (Skip blank page)"}};
constexpr std::array ScanSide2Texts{ValueText{0, "Simplex"}, ValueText{2, "Duplex"},
                                    ValueText{4, "Skip blank page"}};
constexpr std::array ScanModeExTexts{ValueText{0, "Standard"}, ValueText{1, "Scan Ahead"},
                                     ValueText{2, "Scan Single Page"}};

// ScanSide's set table: the values ScanType, TagSpreadSize, TagBlankSkip and (where not -1)
// FeederAutomaticOption take, in that order; spread size after blank skip for the folio.
struct ScanSideRow {
    LONG side;
    LONG scanType;
    LONG spread;
    LONG blank;
    LONG automaticOption;
    bool spreadAfterBlank;
};
// The rows for 4 and 6 are alike; which of the two is read back depends on the back side
// capability. Both set ScanType 3, because ScanSideC::GetLong answers 2 for ScanType 4 before it
// looks at blank skip.
constexpr std::array ScanSideSets{
    ScanSideRow{0, 3, 0, 0, -1, false}, ScanSideRow{2, 4, 0, 0, -1, false},
    ScanSideRow{4, 3, 0, 1, -1, false}, ScanSideRow{6, 3, 0, 1, -1, false},
    ScanSideRow{8, 3, 1, 0, -1, true},  ScanSideRow{16, 2, 0, 0, -1, false},
    ScanSideRow{32, 0, 0, 0, 0, false}, ScanSideRow{34, 0, 0, 0, 1, false},
    ScanSideRow{36, 0, 0, 1, 2, false}};

// ScanSide2's set table by document place: the ScanSide value for skip blank, duplex and
// simplex.
struct ScanSide2Row {
    LONG blank;
    LONG duplex;
    LONG simplex;
};
constexpr ScanSide2Row AutoPlaceSides{36, 34, 32};
constexpr ScanSide2Row FeederSides{6, 2, 0};
constexpr ScanSide2Row FlatbedSides{4, 0, 0};

// TwainScanModeEx's set table: ScanAhead and TwainScanMode for modes 0, 1 and 2.
struct ScanModeRow {
    LONG scanAhead;
    LONG twainScanMode;
};
// The position in the array is the mode, so the order of the rows matters: mode 2 takes ScanAhead
// 0 and TwainScanMode 1.
constexpr std::array ScanModeSets{ScanModeRow{0, 0}, ScanModeRow{1, 0}, ScanModeRow{0, 1}};

}  // namespace

bool ScanTypeC::IsEnabled() {
    // TwainScanMode is read raw here and in GetChoice: its disabled value is itself worked out
    // from ScanType, so a checked read could lead back into this tag.
    return UnitsOf(*pDriver, true).Both() || !pDriver->IsScanDialogMode() ||
           pDriver->TwainScanMode.SDKTagLongC::GetLong(0) == 0;
}

SDKLongC ScanTypeC::GetDisabledValue() {
    return 3;
}

SDKChoicePtrC ScanTypeC::GetChoice() {
    const ScanUnits units = UnitsOf(*pDriver, true);
    // 0 comes first in every case, which makes it the default and keeps the list from being empty.
    std::vector<SDKLongC> types{0};
    if (units.flatbed) {
        types.emplace_back(2);
    }
    if (units.feeder) {
        types.emplace_back(3);
        // Duplex needs the back side and, in scan dialog mode, a TwainScanMode of 0.
        if (units.Has(BitBackSide) &&
            (!pDriver->IsScanDialogMode() || pDriver->TwainScanMode.SDKTagLongC::GetLong(0) == 0)) {
            types.emplace_back(4);
        }
    }
    return ListOf(std::move(types));
}

// The batch and page-handler state of the manual-feed condition comes with the scan flow; the
// scan thread of a running batch stands for it.
bool ScanTypeC::IsManualFeedScan() {
    // While this holds, ScanType reads 3 for an automatic or flatbed place, and writing 3 leaves
    // the place alone.
    return pDriver->IsScanThreadRunning() && pDriver->IsScanThread() &&
           pDriver->ManualFeedEx.GetLong(0) != 0;
}

// The answer is worked out from the place and the side settings; the tag's own stored value and
// the element play no part.
LONG ScanTypeC::GetLong(LONG) {
    const LONG place = pDriver->DocumentPlace.GetLong(0);
    switch (place) {
        case 0:
            return IsManualFeedScan() ? 3 : 0;
        case 1:
            return IsManualFeedScan() ? 3 : 2;
        case 2:
            // The place can read 2 over a stored 0, when the feeder is the one unit offered.
            // ScanningSide then gives way to the automatic option.
            if (pDriver->DocumentPlace.SDKTagLongC::GetLong(0) != 0) {
                return pDriver->ScanningSide.GetLong(0) == 1 ? 4 : 3;
            }
            // Read raw, because the option counts as disabled without both units. A stored 1 means
            // both sides and gives 4.
            return pDriver->FeederAutomaticOption.SDKTagLongC::GetLong(0) == 1 ? 4 : 3;
        default:
            return 0;
    }
}

void ScanTypeC::SetLong(LONG element, LONG value) {
    DriverLogPrintf("ScanType.SetLong(%d)", static_cast<int>(value));
    const LONG before = pDriver->ScanType.GetLong(element);
    switch (value) {
        case 0:
            Assign(pDriver->DocumentPlace, 0);
            break;
        case 2:
            Assign(pDriver->ScanningSide, 0);
            Assign(pDriver->DocumentPlace, 1);
            break;
        case 3:
            // During a manual-feed scan the type already reads 3 over the automatic or flatbed
            // place, and moving the place to the feeder would lose that setting.
            if (!IsManualFeedScan()) {
                Assign(pDriver->DocumentPlace, 2);
                if (pDriver->ScanningSide.GetLong(0) == 1) {
                    Assign(pDriver->ScanningSide, 0);
                }
            }
            break;
        case 4:
            // The feeder must be chosen first: ScanningSide does not offer 1 while the place is
            // the flatbed.
            Assign(pDriver->DocumentPlace, 2);
            Assign(pDriver->ScanningSide, 1);
            break;
        // An unknown value changes no setting, and the store below then records the type as it is.
        default:
            break;
    }
    const LONG after = pDriver->ScanType.GetLong(element);
    if (after != before) {
        AnnounceChange(*pDriver);
    }
    // Stores the type that came out, not the one asked for: writing 7 with a simplex feeder in use
    // stores 3.
    Store(element, after);
}

void ScanTypeC::RestoreValue() {
    RestoreNoticing([this] { AnnounceChange(*pDriver); });
}

LONG ScanTypeC::GetLongWithManualFeed(LONG element) {
    const LONG value = pDriver->ScanType.GetLong(element);
    // Manual feed shows an automatic or flatbed type as 3, here without asking for a running scan;
    // a type of 4 passes unchanged.
    if ((value == 0 || value == 2) && pDriver->ManualFeedEx.GetLong(0) != 0) {
        return 3;
    }
    return value;
}

// Returns false when the set is to be dropped. With manual feed on, 3 is what the type already
// reads as. For 2 manual feed is switched off first, or the flatbed would go on reading as 3.
bool ScanTypeC::PrepareSetWithManualFeed(LONG element, LONG value) {
    const LONG current = pDriver->ScanType.GetLong(element);
    if ((current == 0 || current == 2) && pDriver->ManualFeedEx.GetLong(0) != 0) {
        if (value == 3) {
            return false;
        }
        if (value == 2) {
            Assign(pDriver->ManualFeedEx, 0);
        }
    }
    return true;
}

void ScanTypeC::SetLongWithManualFeed(LONG element, LONG value) {
    if (PrepareSetWithManualFeed(element, value)) {
        pDriver->ScanType.SetLong(element, value);
    }
}

// In scan dialog mode a flatbed type gives 1 and any other type 0; outside that mode the value is
// 0, the one value GetChoice offers there.
SDKLongC TwainScanModeC::GetDisabledValue() {
    if (!pDriver->IsScanDialogMode()) {
        return 0;
    }
    return pDriver->ScanType.GetLong(0) == 2 ? 1 : 0;
}

SDKChoicePtrC TwainScanModeC::GetChoice() {
    if (!pDriver->IsScanDialogMode()) {
        return new SDKChoiceOneLongC(0);
    }
    return ListOf({0, 1});
}

void TwainScanModeC::SetLong(LONG element, LONG value) {
    // Mode 1 does not go together with blank skip, so blank skip is cleared before the mode is
    // stored. Going back to 0 does not switch it on again.
    if (value == 1 && pDriver->TagBlankSkip.GetLong(0) != 0) {
        Assign(pDriver->TagBlankSkip, 0);
    }
    Store(element, value);
}

void TwainScanModeC::RestoreValue() {
    RestoreNoticing([this] { ClearPreference(*pDriver); });
}

bool ScanningSideC::IsEnabled() {
    const ScanUnits units = UnitsOf(*pDriver, false);
    // With both units the place decides, and the flatbed rules the setting out; with one unit it
    // has to be the feeder.
    if (units.Both()) {
        return pDriver->DocumentPlace.GetLong(0) != 1;
    }
    return units.feeder;
}

SDKChoicePtrC ScanningSideC::GetChoice() {
    if (UnitsOf(*pDriver, false).Has(BitBackSide) && pDriver->DocumentPlace.GetLong(0) != 1) {
        return ListOf({0, 1});
    }
    return ListOf({0});
}

void ScanningSideC::SetLong(LONG element, LONG value) {
    // ScanType is read from this side, so the place in use is refreshed before the change is
    // announced.
    StoreNoticing(element, value, [this] {
        pDriver->UpdateDocumentPlaceInUse();
        AnnounceChange(*pDriver);
    });
}

void ScanningSideC::RestoreValue() {
    RestoreNoticing([this] {
        pDriver->UpdateDocumentPlaceInUse();
        AnnounceChange(*pDriver);
    });
}

const char* ScanningSideC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, SideTexts, "unknown");
}

bool ReverseScanTypeC::IsEnabled() {
    return pDriver->OffersReverseScanType();
}

SDKChoicePtrC ReverseScanTypeC::GetChoice() {
    if (UnitsOf(*pDriver, false).Has(BitBackSide)) {
        return ListOf({0, 1});
    }
    // Without a back side the choice is the single value 0.
    return new SDKChoiceOneLongC(0);
}

void ReverseScanTypeC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { AnnounceChange(*pDriver); });
}

void ReverseScanTypeC::RestoreValue() {
    RestoreNoticing([this] { AnnounceChange(*pDriver); });
}

bool ScanSideC::IsEnabled() {
    return UnitsOf(*pDriver, false).Both() || pDriver->TwainScanMode.GetLong(0) == 0;
}

SDKLongC ScanSideC::GetDisabledValue() {
    const ScanUnits units = UnitsOf(*pDriver, false);
    // The values 32, 16 and 0 are also what GetChoice puts first for both units, the flatbed alone
    // and the feeder alone.
    if (units.Both()) {
        return 32;
    }
    return units.flatbed ? 16 : 0;
}

SDKChoicePtrC ScanSideC::GetChoice() {
    const ScanUnits units = UnitsOf(*pDriver, false);
    // False in scan dialog mode with TwainScanMode set: duplex and blank skip then drop out, and
    // of the ordinary sides 32, 16 and 0 can remain.
    const bool extended = !(pDriver->IsScanDialogMode() && pDriver->TwainScanMode.GetLong(0) != 0);
    const bool blankSkip = pDriver->OffersBlankSkip();
    // The order of the additions matters, as the first becomes the default. With both units, a
    // back side, blank skip and nothing held back, the list is 32, 34, 36, 16, 0, 2, 6.
    std::vector<SDKLongC> sides;
    if (units.Both()) {
        sides.emplace_back(32);
        // Pre-scan and FeederJamless remove the automatic duplex and blank skip sides but not the
        // plain automatic side 32.
        if (pDriver->TagPreScan.GetLong(0) == 0 && pDriver->FeederJamless.GetLong(0) == 0 &&
            extended) {
            if (units.Has(BitBackSide)) {
                sides.emplace_back(34);
            }
            if (blankSkip) {
                sides.emplace_back(36);
            }
        }
    }
    if (units.flatbed) {
        sides.emplace_back(16);
    }
    if (units.feeder) {
        sides.emplace_back(0);
        if (extended && units.Has(BitBackSide)) {
            sides.emplace_back(2);
            if (blankSkip) {
                sides.emplace_back(6);
            }
        } else if (extended && blankSkip) {
            sides.emplace_back(4);
        }
    }
    // The folio is never chosen here, but while the spread size is on it is what the tag reads,
    // so the read keeps it.
    if (pDriver->TagSpreadSize.GetLong(0) != 0) {
        sides.emplace_back(8);
    }
    // With no unit and no spread size the list is still empty here, and ListOf then puts in 0.
    return ListOf(std::move(sides));
}

LONG ScanSideC::GetLong(LONG element) {
    const LONG scanType = pDriver->ScanType.GetLong(element);
    const ScanUnits units = UnitsOf(*pDriver, false);
    // An automatic type counts as automatic when both units are there; otherwise it goes on to the
    // simplex answers at the end.
    if (scanType == 0 && units.Both()) {
        switch (pDriver->FeederAutomaticOption.GetLong(0)) {
            case 1:
                return 34;
            case 2:
                return 36;
            default:
                return 32;
        }
    }
    if (scanType == 2) {
        return 16;
    }
    if (scanType == 4) {
        return 2;
    }
    LONG side = 0;
    if (pDriver->TagBlankSkip.GetLong(element) != 0) {
        side = units.Has(BitBackSide) ? 6 : 4;
    }
    // The spread size wins over blank skip, so the folio is read even when both are on.
    return pDriver->TagSpreadSize.GetLong(0) != 0 ? 8 : side;
}

void ScanSideC::SetLong(LONG element, LONG value) {
    // A value that is already read sends no notice and leaves the settings behind it as they are.
    if (pDriver->ScanSide.GetLong(element) == value) {
        return;
    }
    const ScanSideRow* row = nullptr;
    for (const ScanSideRow& candidate : ScanSideSets) {
        if (candidate.side == value) {
            row = &candidate;
        }
    }
    if (row == nullptr) {
        WriteDriverLog("ScanSide is set to invalid value");
    } else {
        // ScanType goes first because the automatic option is enabled only once the place is
        // automatic. For 34 this sets ScanType 0, spread 0, blank skip 0 and option 1, which
        // GetLong reads back as 34.
        pDriver->ScanType.SetLong(element, row->scanType);
        if (!row->spreadAfterBlank) {
            pDriver->TagSpreadSize.SetLong(element, row->spread);
        }
        pDriver->TagBlankSkip.SetLong(element, row->blank);
        if (row->spreadAfterBlank) {
            pDriver->TagSpreadSize.SetLong(element, row->spread);
        }
        // A negative entry leaves the option as the user had it, so going through a feeder side
        // does not lose it.
        if (row->automaticOption >= 0) {
            pDriver->FeederAutomaticOption.SetLong(element, row->automaticOption);
        }
    }
    // Reached for an invalid value too, so the panel goes back to showing what is really set.
    NotifyPanel(*pDriver);
}

void ScanSideC::RestoreValue() {
    RestoreNoticing([this] { NotifyPanel(*pDriver); });
}

const char* ScanSideC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, ScanSideTexts, "unknown");
}

bool ScanSide2C::IsEnabled() {
    return pDriver->ScanSide.IsEnabled();
}

SDKChoicePtrC ScanSide2C::GetChoice() {
    // The flatbed and a TwainScanMode other than 0 leave simplex as the one side.
    if (pDriver->FeederFlatbed.GetLong(0) == 16 || pDriver->TwainScanMode.GetLong(0) != 0) {
        return ListOf({0});
    }
    return ListOf({0, 2, 4});
}

LONG ScanSide2C::GetLong(LONG element) {
    // Folds the place out of ScanSide: 2 and 34 are both duplex, and 4, 6 and 36 are all blank
    // skip. The folio, the flatbed and the plain sides read 0.
    switch (pDriver->ScanSide.GetLong(element)) {
        case 2:
        case 34:
            return 2;
        case 4:
        case 6:
        case 36:
            return 4;
        default:
            return 0;
    }
}

void ScanSide2C::SetLong(LONG element, LONG value) {
    if (pDriver->ScanSide2.GetLong(element) == value) {
        return;
    }
    // Read before ScanSide is set, since that set can move the place.
    const LONG place = pDriver->DocumentPlace.GetLong(element);
    // An open chute takes the feeder's sides in place of the flatbed's; an automatic place is
    // tested first and keeps its own.
    const ScanSide2Row& sides = place == 0                                  ? AutoPlaceSides
                                : place == 2 || pDriver->IsBizChuteOpened() ? FeederSides
                                                                            : FlatbedSides;
    // Blank skip is tested by its bit and goes before duplex. For an automatic place 4 gives 36, 2
    // gives 34 and 0 gives 32.
    const LONG side = (value & 0x4) != 0 ? sides.blank : value == 2 ? sides.duplex : sides.simplex;
    pDriver->ScanSide.SetLong(element, side);
    // GetLong answers from ScanSide and does not use this stored value.
    Store(element, value);
}

void ScanSide2C::RestoreValue() {
    RestoreNoticing([this] { NotifyPanel(*pDriver); });
}

const char* ScanSide2C::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, ScanSide2Texts, "unknown");
}

bool TwainScanModeExC::IsEnabled() {
    if (!pDriver->IsScanDialogMode()) {
        return false;
    }
    // The flatbed has no mode to choose, unless manual feed is on.
    return pDriver->ScanType.GetLong(0) != 2 || pDriver->ManualFeedEx.GetLong(0) != 0;
}

SDKLongC TwainScanModeExC::GetDisabledValue() {
    // TwainScanMode's own disabled value is asked, so a flatbed type in scan dialog mode shows 2
    // here.
    if (static_cast<LONG>(pDriver->TwainScanMode.GetDisabledValue()) == 1) {
        return 2;
    }
    return pDriver->ScanAhead.GetLong(0) != 0 ? 1 : 0;
}

SDKChoicePtrC TwainScanModeExC::GetChoice() {
    // Mode 1 is left out for the flatbed, except while the chute is open.
    if (pDriver->ScanType.GetLong(0) == 2 && !pDriver->IsBizChuteOpened()) {
        return ListOf({0, 2});
    }
    return ListOf({0, 1, 2});
}

LONG TwainScanModeExC::GetLong(LONG element) {
    const LONG mode = pDriver->TwainScanMode.GetLong(element);
    // TwainScanMode goes before ScanAhead: its 1 reads as mode 2, and another value that is not 0
    // reads as 0.
    if (mode != 0) {
        return mode == 1 ? 2 : 0;
    }
    // ScanAhead is read with its memory check, so mode 1 can read 0 during a scan.
    return pDriver->ScanAhead.GetLong(element) == 1 ? 1 : 0;
}

void TwainScanModeExC::SetLong(LONG element, LONG value) {
    const LONG before = pDriver->TwainScanModeEx.GetLong(element);
    Store(element, value);
    // The range test guards the array index; a value outside it is stored but moves neither
    // setting.
    if (value >= 0 && value < static_cast<LONG>(ScanModeSets.size())) {
        const ScanModeRow& row = ScanModeSets[static_cast<size_t>(value)];
        pDriver->ScanAhead.SetLong(element, row.scanAhead);
        // For mode 2 this writes 1, which also clears blank skip in TwainScanModeC::SetLong.
        pDriver->TwainScanMode.SetLong(element, row.twainScanMode);
    }
    if (pDriver->TwainScanModeEx.GetLong(element) != before) {
        ClearPreference(*pDriver);
    }
    // The panel is told even if the mode reads the same, while the preference is cleared on a real
    // change.
    NotifyPanel(*pDriver);
}

void TwainScanModeExC::RestoreValue() {
    RestoreNoticing([this] { AnnounceChange(*pDriver); });
}

const char* TwainScanModeExC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, ScanModeExTexts, "unknown");
}
