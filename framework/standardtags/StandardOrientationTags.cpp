// The standard orientation tags.
#include "standardtags/StandardOrientationTags.h"

#include <array>

namespace {

// Orientation values count from 1, hence the shift by one; a value outside 1 to 4 gives an empty
// text instead of reading past the table.
const char* OrientationText(LONG value) {
    static const char* const texts[] = {"Portrait", "Landscape", "180-Degrees", "270-Degrees"};
    return value >= 1 && value <= 4 ? texts[value - 1] : "";
}

const char* FeedText(LONG value) {
    static const char* const texts[] = {"Top edge first", "Left edge first", "Bottom edge first",
                                        "Right edge first"};
    return value >= 1 && value <= 4 ? texts[value - 1] : "";
}

// Counts the quarter turns from the scan to the data orientation, modulo 4, and adds 1. The mask
// also wraps negative differences: data 1 and scan 4 give -3 & 3 = 1, so feed 2. The result is in
// 1 to 4 for any input, which the array index in SDKTagFeedOrientationC::GetChoice relies on.
LONG FeedOrientation(LONG data, LONG scan) {
    return ((data - scan) & 3) + 1;
}

// Images of one sample of 2 or 3 bits are not turned.
bool IsUnturnableImage(SDKTagBaseC* samples, SDKTagBaseC* bits) {
    // When either tag is absent the image counts as turnable.
    if (samples == nullptr || bits == nullptr || samples->GetLong(0) != 1) {
        return false;
    }
    const LONG depth = bits->GetLong(0);
    return depth == 2 || depth == 3;
}

}  // namespace

// ---- ScanOrientation ----

SDKChoicePtrC SDKTagScanOrientationC::GetChoice() {
    static const SDKLongC allTurns[] = {1, 2, 3, 4};
    static const SDKLongC halfTurns[] = {1, 3};
    static const SDKLongC quarterTurn[] = {1, 2};
    const bool supported = Capabilities().m_bOrientationSupported;
    const bool fits = Driver().PageFitsMaximumWidth();
    // The quarter turns 2 and 4 need a page that fits the maximum width. Without orientation
    // support at most 1 and 2 remain, and 1 is offered in every case.
    if (supported) {
        return fits ? ListOf(4, allTurns, 1) : ListOf(2, halfTurns, 1);
    }
    return fits ? ListOf(2, quarterTurn, 1) : OneValue(1);
}

void SDKTagScanOrientationC::SetLong(LONG element, LONG value) {
    SDKTagLongC::SetLong(element, value);
    // The area tags are reset only after the new value is stored, so the reset works with the new
    // orientation.
    Driver().ResetInchAreaTags();
}

const char* SDKTagScanOrientationC::GetChoiceText(LONG entry, LONG) {
    return ChoiceWord(OrientationText(EntryValue(entry)));
}

// ---- DataOrientation ----

SDKChoicePtrC SDKTagDataOrientationC::GetChoice() {
    static const SDKLongC orientations[] = {1, 2};
    if (!Capabilities().m_bOrientationSupported ||
        IsUnturnableImage(Named(SDKNamedTag::SamplesPerPixel), Named(SDKNamedTag::BitsPerSample))) {
        // Following the scan orientation makes the difference between the two zero, which
        // FeedOrientation turns into feed 1.
        return OneValue(RequiredValue(SDKNamedTag::ScanOrientation));
    }
    return ListOf(2, orientations, 1);
}

LONG SDKTagDataOrientationC::GetLong(LONG element) {
    if (!Capabilities().m_bOrientationSupported) {
        return RequiredValue(SDKNamedTag::ScanOrientation);
    }
    return SDKTagLongC::GetLong(element);
}

void SDKTagDataOrientationC::SetLong(LONG element, LONG value) {
    // Without orientation support GetLong reads the scan orientation, so a new value has to be
    // written there to take effect. It is written only when it differs, which avoids a needless
    // reset of the area tags by the scan tag.
    if (!Capabilities().m_bOrientationSupported) {
        SDKTagBaseC& scan = Required(SDKNamedTag::ScanOrientation);
        if (scan.GetLong(element) != value) {
            scan.SetLong(element, value);
        }
    }
    SDKTagLongC::SetLong(element, value);
    Driver().ResetInchAreaTags();
}

const char* SDKTagDataOrientationC::GetChoiceText(LONG entry, LONG) {
    return ChoiceWord(OrientationText(EntryValue(entry)));
}

// ---- PageOrientation ----

SDKChoicePtrC SDKTagPageOrientationC::GetChoice() {
    static const SDKLongC orientations[] = {1, 2};
    // GetChoiceModifications is called through the LONG tag class, so a data orientation tag of
    // another type is reported as a software error.
    auto* data = dynamic_cast<SDKTagLongC*>(&Required(SDKNamedTag::DataOrientation));
    if (data == nullptr) {
        throw PIX_ERR_SOFTWARE;
    }
    const bool both = Capabilities().m_bOrientationSupported || Driver().PageFitsMaximumWidth();
    // A count of 1 cuts the array to its first value, so only portrait is offered.
    return new SDKChoiceListLongC(both ? 2 : 1, orientations, 1, data->GetChoiceModifications());
}

// The page orientation is the data orientation under another name: reading, saving, restoring and
// flushing all go to that tag, and nothing is kept here.
LONG SDKTagPageOrientationC::GetLong(LONG element) {
    return Required(SDKNamedTag::DataOrientation).GetLong(element);
}

// Both orientations get the same value, so the feed orientation becomes 1. Code that wants a page
// and a feed orientation must therefore set the page first. The mask keeps 1 to 4 as they are and
// wraps anything else into that range.
void SDKTagPageOrientationC::SetLong(LONG element, LONG value) {
    Required(SDKNamedTag::DataOrientation).SetLong(element, value);
    Required(SDKNamedTag::ScanOrientation).SetLong(0, ((value - 1) & 3) + 1);
}

const char* SDKTagPageOrientationC::GetChoiceText(LONG entry, LONG) {
    return ChoiceWord(OrientationText(EntryValue(entry)));
}

void SDKTagPageOrientationC::SetDefault() {
    Required(SDKNamedTag::DataOrientation).SetDefault();
}

void SDKTagPageOrientationC::SaveValue() {
    Required(SDKNamedTag::DataOrientation).SaveValue();
}

void SDKTagPageOrientationC::RestoreValue() {
    Required(SDKNamedTag::DataOrientation).RestoreValue();
}

void SDKTagPageOrientationC::FlushValue() {
    Required(SDKNamedTag::DataOrientation).FlushValue();
}

// ---- FeedOrientation ----

bool SDKTagFeedOrientationC::IsEnabled() {
    return Capabilities().m_bOrientationSupported;
}

// The feed orientations the scan orientations allow, in the order top, left, right, bottom.
SDKChoicePtrC SDKTagFeedOrientationC::GetChoice() {
    if (IsUnturnableImage(Named(SDKNamedTag::SamplesPerPixel), Named(SDKNamedTag::BitsPerSample))) {
        return OneValue(1);
    }
    const LONG data = RequiredValue(SDKNamedTag::DataOrientation);
    SDKChoicePtrC scans = Required(SDKNamedTag::ScanOrientation).GetChoice();
    // Indexed directly by feed values 1 to 4, so slot 0 stays unused. Marking them also removes
    // duplicates.
    std::array<bool, 5> found = {};
    for (LONG entry = 0; entry < scans->GetCount(); ++entry) {
        found[static_cast<size_t>(FeedOrientation(data, scans->GetLong(entry)))] = true;
    }
    std::vector<SDKLongC> feeds;
    // With data orientation 2 and scans 1 and 3, the feeds found are 2 and 4, and the list becomes
    // 2, 4 with 2 as default. At least one feed is found because the scan choice has at least one
    // entry, so front() is valid.
    for (LONG feed : {1, 2, 4, 3}) {
        if (found[static_cast<size_t>(feed)]) {
            feeds.push_back(feed);
        }
    }
    const LONG first = feeds.front();
    return OwnedListOf(std::move(feeds), first);
}

LONG SDKTagFeedOrientationC::GetLong(LONG) {
    return FeedOrientation(RequiredValue(SDKNamedTag::DataOrientation),
                           RequiredValue(SDKNamedTag::ScanOrientation));
}

// The inverse of GetLong for the present data orientation: only the scan orientation changes. Data
// 1 and feed 2 give (-1 & 3) + 1 = 4, and reading back gives (-3 & 3) + 1 = 2.
void SDKTagFeedOrientationC::SetLong(LONG, LONG value) {
    const LONG data = RequiredValue(SDKNamedTag::DataOrientation);
    Required(SDKNamedTag::ScanOrientation).SetLong(0, ((data - value) & 3) + 1);
}

const char* SDKTagFeedOrientationC::GetChoiceText(LONG entry, LONG) {
    return ChoiceWord(FeedText(EntryValue(entry)));
}

// The feed orientation is derived, so its stored state is that of the scan orientation; the
// default, save, restore and flush calls go there and leave the data orientation alone.
void SDKTagFeedOrientationC::SetDefault() {
    Required(SDKNamedTag::ScanOrientation).SetDefault();
}

void SDKTagFeedOrientationC::SaveValue() {
    Required(SDKNamedTag::ScanOrientation).SaveValue();
}

void SDKTagFeedOrientationC::RestoreValue() {
    Required(SDKNamedTag::ScanOrientation).RestoreValue();
}

void SDKTagFeedOrientationC::FlushValue() {
    Required(SDKNamedTag::ScanOrientation).FlushValue();
}

// ---- TotalOrientation ----

SDKChoicePtrC SDKTagTotalOrientationC::GetChoice() {
    // These are the totals reachable with scans 1 and 3: page 1 allows feeds 1 and 3, page 2
    // allows feeds 2 and 4, which gives 1, 3, 4 + 2 = 6 and 4 + 4 = 8. The list below holds both
    // pages with feed 1.
    static const SDKLongC halfTurns[] = {1, 3, 6, 8};
    static const SDKLongC upright[] = {1, 5};
    const bool supported = Capabilities().m_bOrientationSupported;
    const bool fits = Driver().PageFitsMaximumWidth();
    if (supported && !IsUnturnableImage(Named(SDKNamedTag::SamplesPerPixel),
                                        Named(SDKNamedTag::BitsPerSample))) {
        return fits ? RangeOf(1, 8, 1, 1) : ListOf(4, halfTurns, 1);
    }
    return fits ? ListOf(2, upright, 1) : OneValue(1);
}

LONG SDKTagTotalOrientationC::GetLong(LONG) {
    const LONG page = ByNameRequired("PageOrientation").GetLong(0);
    const LONG feed = ByNameRequired("FeedOrientation").GetLong(0);
    // Packs page 1 to 2 and feed 1 to 4 into one number from 1 to 8; page 2 with feed 2 gives 6.
    return (page - 1) * 4 + feed;
}

void SDKTagTotalOrientationC::SetLong(LONG, LONG value) {
    // Value 6 splits into page 9 / 4 = 2 and feed 9 % 4 + 1 = 2. The page must be set first: it
    // overwrites the scan orientation, and the feed is then computed from the new data
    // orientation.
    ByNameRequired("PageOrientation").SetLong(0, (value + 3) / 4);
    ByNameRequired("FeedOrientation").SetLong(0, (value + 3) % 4 + 1);
}

// The total is derived from the data and scan orientations, so both are handled together here and
// in the save, restore and flush calls; treating only one would change the combination.
void SDKTagTotalOrientationC::SetDefault() {
    Required(SDKNamedTag::DataOrientation).SetDefault();
    Required(SDKNamedTag::ScanOrientation).SetDefault();
}

void SDKTagTotalOrientationC::SaveValue() {
    Required(SDKNamedTag::DataOrientation).SaveValue();
    Required(SDKNamedTag::ScanOrientation).SaveValue();
}

void SDKTagTotalOrientationC::RestoreValue() {
    Required(SDKNamedTag::DataOrientation).RestoreValue();
    Required(SDKNamedTag::ScanOrientation).RestoreValue();
}

void SDKTagTotalOrientationC::FlushValue() {
    Required(SDKNamedTag::DataOrientation).FlushValue();
    Required(SDKNamedTag::ScanOrientation).FlushValue();
}

// Looks up a tag this class cannot work without and throws PIX_ERR_NOTAG if the driver has none of
// that name, so callers may use the reference without a check.
SDKTagBaseC& SDKTagTotalOrientationC::ByNameRequired(const char* name) const {
    SDKTagBaseC* tag = ByName(name);
    if (tag == nullptr) {
        throw PIX_ERR_NOTAG;
    }
    return *tag;
}
