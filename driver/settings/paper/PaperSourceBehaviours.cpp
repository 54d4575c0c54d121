// The behaviours of where the paper comes from.
#include "settings/paper/PaperSourceBehaviours.h"

#include <array>

#include "object/SDK_DRIVERC.h"

using namespace PaperPath;

namespace {

// Keeps one stored place, DocumentPlace, and lets several tags show it in their own terms. The two
// TWAIN views read and write that place directly, while FeederFlatbed is worked out from ScanSide
// and its set writes both ScanSide and DocumentPlace. The lists of places are built on request
// from the units the driver offers at that moment. The resolution's choices depend on the place,
// so a set of the place takes the resolution first, stores, refreshes the place in use, announces
// a change and then compares the resolution again.
constexpr LONG PlaceAuto = 0;
constexpr LONG PlaceFlatbed = 1;
constexpr LONG PlaceFeeder = 2;

constexpr std::array DocumentPlaceTexts{ValueText{0, "Auto"}, ValueText{1, "Flatbed"},
                                        ValueText{2, "Feeder"}};
constexpr std::array FeederFlatbedTexts{ValueText{32, "Auto"}, ValueText{0, "Feeder"},
                                        ValueText{16, "Flatbed"},
                                        ValueText{64, "Business card feeder"}};
constexpr std::array AutomaticOptionTexts{ValueText{0, "Simplex"}, ValueText{1, "Duplex"},
                                          ValueText{2, "Skip blank page"}};

// The places the units offer: both, flatbed only, feeder only, none.
std::vector<SDKLongC> PlacesOf(const ScanUnits& units) {
    // Both units are tested first, since either single test below would match as well. The first
    // value becomes the default in ListOf, so two units default to automatic.
    if (units.Both()) {
        return {PlaceAuto, PlaceFlatbed, PlaceFeeder};
    }
    if (units.flatbed) {
        return {PlaceFlatbed};
    }
    if (units.feeder) {
        return {PlaceFeeder};
    }
    // The result is never empty, so TwainDocumentPlaceC::GetChoice may read its front without a
    // test.
    return {PlaceAuto};
}

// FeederFlatbed's set table: the ScanSide value for (blank skip on, duplex side kept, else) and
// the place that follows.
struct FeederFlatbedRow {
    LONG value;
    LONG sideBlank;
    LONG sideDuplex;
    LONG sidePlain;
    LONG place;
};
constexpr FeederFlatbedRow FlatbedRow{16, 0, 0, 0, PlaceFlatbed};
// With blank skip on the side is 36, with duplex kept 34, else 32; ScanSide's own table turns
// these back into an automatic place.
constexpr FeederFlatbedRow AutoRow{32, 36, 34, 32, PlaceAuto};
constexpr FeederFlatbedRow FeederRow{0, 6, 2, 0, PlaceFeeder};

}  // namespace

SDKChoicePtrC DocumentPlaceC::GetChoice() {
    return ListOf(PlacesOf(UnitsOf(*pDriver, true)));
}

LONG DocumentPlaceC::GetLong(LONG element) {
    const LONG stored = Stored(element);
    // The chute changes the reading and not the store: a stored 1 shows again once the chute is
    // closed.
    return stored == PlaceFlatbed && pDriver->IsBizChuteOpened() ? PlaceFeeder : stored;
}

void DocumentPlaceC::SetLong(LONG element, LONG value) {
    // The old place is read through the member, so the chute counts: while it is open, storing 1
    // over 2 reads 2 both times and nothing is announced.
    const LONG before = pDriver->DocumentPlace.GetLong(element);
    const SDKRatC resolution = pDriver->XResolution.GetRational(0);
    Store(element, value);
    // Comes before the notice, so that whoever reacts to it finds the place in use already
    // updated.
    pDriver->UpdateDocumentPlaceInUse();
    if (pDriver->DocumentPlace.GetLong(element) != before) {
        AnnounceChange(*pDriver);
    }
    SpreadResolution(resolution);
}

void DocumentPlaceC::RestoreValue() {
    // Taken before the restore, because afterwards the resolution is already read against the new
    // place's choices.
    const SDKRatC resolution = pDriver->XResolution.GetRational(0);
    RestoreNoticing([this] {
        pDriver->UpdateDocumentPlaceInUse();
        AnnounceChange(*pDriver);
    });
    SpreadResolution(resolution);
}

// The resolution's choices follow the place: a value the new list replaced is spread over
// every element.
void DocumentPlaceC::SpreadResolution(const SDKRatC& resolutionBefore) {
    // Element 0 stands for the whole tag: if it read 600 before and reads 300 now, 300 is written
    // to every element.
    const SDKRatC after = pDriver->XResolution.GetRational(0);
    if (after != resolutionBefore) {
        Assign(pDriver->XResolution, after);
    }
}

const char* DocumentPlaceC::GetChoiceText(LONG entry, LONG) {
    // The entry is a position in the current list, not a place: with a flatbed alone, entry 0 has
    // the value 1 and gives "Flatbed".
    return EntryText(entry, DocumentPlaceTexts, "unknown");
}

SDKChoicePtrC TwainScanTypeAutoC::GetChoice() {
    if (UnitsOf(*pDriver, true).Both()) {
        return ListOf({0, 1});
    }
    return new SDKChoiceOneLongC(0);
}

LONG TwainScanTypeAutoC::GetLong(LONG) {
    return UnitsOf(*pDriver, true).Both() && pDriver->DocumentPlace.GetLong(0) == PlaceAuto ? 1 : 0;
}

// Stores nothing of its own; the place is written through DocumentPlace, whose set does the
// refresh and the notices. Values other than 0 and 1 are ignored.
void TwainScanTypeAutoC::SetLong(LONG, LONG value) {
    if (value == 1) {
        // Turning automatic off needs a definite place, and the feeder is taken. A place that is
        // already definite stays: with the flatbed chosen, writing 0 leaves 1.
        Assign(pDriver->DocumentPlace, PlaceAuto);
    } else if (value == 0 && pDriver->DocumentPlace.GetLong(0) == PlaceAuto) {
        Assign(pDriver->DocumentPlace, PlaceFeeder);
    }
}

SDKChoicePtrC TwainDocumentPlaceC::GetChoice() {
    std::vector<SDKLongC> places = PlacesOf(UnitsOf(*pDriver, true));
    if (places.size() == 1) {
        return new SDKChoiceOneLongC(places.front());
    }
    return ListOf(std::move(places));
}

LONG TwainDocumentPlaceC::GetLong(LONG element) {
    const LONG place = pDriver->DocumentPlace.GetLong(element);
    // A definite place passes unchanged; the units are asked about an automatic one. With both
    // units it stays 0, with the flatbed alone it reads 1.
    if (place != PlaceAuto) {
        return place;
    }
    const ScanUnits units = UnitsOf(*pDriver, true);
    if (!units.flatbed) {
        return PlaceFeeder;
    }
    return units.feeder ? PlaceAuto : PlaceFlatbed;
}

void TwainDocumentPlaceC::SetLong(LONG element, LONG value) {
    pDriver->DocumentPlace.SetLong(element, value);
}

// The option needs both units and an automatic place; the later tests can then still withhold it.
bool FeederAutomaticOptionC::IsEnabled() {
    const ScanUnits units = UnitsOf(*pDriver, false);
    if (!units.Both()) {
        return false;
    }
    // The more-settings dialog, which keeps the option enabled for every place, comes with the
    // driver dialogs; until then the option follows the place.
    if (pDriver->DocumentPlace.GetLong(0) != PlaceAuto) {
        return false;
    }
    // The same two settings remove the automatic sides 34 and 36 from ScanSide's list, so the two
    // tags agree.
    if (pDriver->TagPreScan.GetLong(0) != 0 || pDriver->FeederJamless.GetLong(0) != 0) {
        return false;
    }
    // TwainScanMode counts in scan dialog mode alone; outside it the option is enabled at this
    // point.
    if (!pDriver->IsScanDialogMode()) {
        return true;
    }
    return pDriver->TwainScanMode.GetLong(0) == 0;
}

SDKChoicePtrC FeederAutomaticOptionC::GetChoice() {
    // Simplex comes first and is thereby the default. The other two are independent: without a
    // back side but with blank skip the list is 0 and 2, so entry 1 is "Skip blank page".
    std::vector<SDKLongC> options{0};
    if (UnitsOf(*pDriver, false).Has(BitBackSide)) {
        options.emplace_back(1);
    }
    if (pDriver->OffersBlankSkip()) {
        options.emplace_back(2);
    }
    return ListOf(std::move(options));
}

void FeederAutomaticOptionC::SetLong(LONG element, LONG value) {
    StoreNoticing(element, value, [this] { ClearPreference(*pDriver); });
}

void FeederAutomaticOptionC::RestoreValue() {
    RestoreNoticing([this] { ClearPreference(*pDriver); });
}

const char* FeederAutomaticOptionC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, AutomaticOptionTexts, "unknown");
}

bool FeederFlatbedC::IsEnabled() {
    return UnitsOf(*pDriver, true).Both() || pDriver->TwainScanMode.GetLong(0) == 0;
}

SDKChoicePtrC FeederFlatbedC::GetChoice() {
    // Matches GetLong, which answers 64 for as long as the chute is open.
    if (pDriver->IsBizChuteOpened()) {
        return ListOf({64});
    }
    return ListOf({32, 0, 16});
}

LONG FeederFlatbedC::GetLong(LONG element) {
    if (pDriver->IsBizChuteOpened()) {
        return 64;
    }
    const LONG side = pDriver->ScanSide.GetLong(element);
    // The sides 32, 34 and 36 share bit 0x20 and read as automatic, whatever the sides scanned; 16
    // is the flatbed, and a side such as 2 or 6 has neither bit and reads 0.
    if ((side & 0x20) != 0) {
        return 32;
    }
    return (side & 0x10) != 0 ? 16 : 0;
}

void FeederFlatbedC::SetLong(LONG element, LONG value) {
    // Choosing the current value again leaves ScanSide and the place untouched.
    if (pDriver->FeederFlatbed.GetLong(element) == value) {
        return;
    }
    // Read before the writes below, because setting ScanSide also sets TagBlankSkip.
    const bool blankSkip = pDriver->TagBlankSkip.GetLong(element) == 1;
    const LONG side = pDriver->ScanSide.GetLong(element);
    // A value other than 16 and 32 takes the feeder row, 64 included.
    const FeederFlatbedRow& row = value == FlatbedRow.value ? FlatbedRow
                                  : value == AutoRow.value  ? AutoRow
                                                            : FeederRow;
    // Blank skip goes before duplex. Moving from automatic duplex to the feeder, ScanSide 34 has
    // bit 0x2, so the feeder row gives 2 and duplex is kept.
    const LONG newSide = blankSkip           ? row.sideBlank
                         : (side & 0x2) != 0 ? row.sideDuplex
                                             : row.sidePlain;
    pDriver->ScanSide.SetLong(element, newSide);
    // The place must be set last: for the flatbed the ScanSide value is 0, whose ScanType 3 can
    // move the place to the feeder, and this line brings it back to 1.
    pDriver->DocumentPlace.SetLong(element, row.place);
}

void FeederFlatbedC::RestoreValue() {
    RestoreNoticing([this] { NotifyPanel(*pDriver); });
}

const char* FeederFlatbedC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, FeederFlatbedTexts, "unknown");
}
