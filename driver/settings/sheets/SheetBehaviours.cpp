// The sheet counters, the feeder alignment and the orientations.
#include "settings/sheets/SheetBehaviours.h"

#include <string>

#include "object/SDK_DRIVERC.h"

using namespace PaperPath;

namespace {

// Holds the rules for the page counters, the feeder alignment and the two orientation settings.
// The counters answer reads from an atomic value, which sets and AddCount both update. The scan
// orientation is a translated view: reads come from DataOrientation, and a set writes there first
// and then refreshes the page size. Both orientation settings are enabled only while
// RecognizeDirection is 0.
constexpr LONG MostCount = 2147483647;
constexpr LONG BitCentredFeeder = 0x10;

constexpr ValueText OrientationTexts[] = {
    {1, "0 degrees"},
    {2, "90 degrees"},
    {3, "180 degrees"},
    {4, "270 degrees"},
};

}  // namespace

namespace Orientation {

// Only 2 and 4 change places; any value outside 2 to 4 becomes 1.
LONG CodeOfDataOrientation(LONG dataOrientation) {
    switch (dataOrientation) {
        case 4:
            return 2;
        case 3:
            return 3;
        case 2:
            return 4;
        default:
            return 1;
    }
}

// Code 2 gives 4, and 4 gives 2 again; a code outside 1 to 4 falls back to 1.
LONG DataOrientationOfCode(LONG code) {
    // The mapping is its own inverse.
    return CodeOfDataOrientation(code);
}

}  // namespace Orientation

template <size_t Position, LONG TwainNumber>
SDKChoicePtrC PageCounterC<Position, TwainNumber>::GetChoice() {
    return this->RangeOf(0, MostCount, 1, 0);
}

template <size_t Position, LONG TwainNumber>
LONG PageCounterC<Position, TwainNumber>::GetLong(LONG) {
    return m_lValue.load();
}

template <size_t Position, LONG TwainNumber>
void PageCounterC<Position, TwainNumber>::SetLong(LONG element, LONG value) {
    this->Store(element, value);
    // The count is taken from what was stored, not from the argument, so reads return whatever
    // Store made of it.
    m_lValue.store(this->Stored(element));
}

template <size_t Position, LONG TwainNumber>
LONG PageCounterC<Position, TwainNumber>::AddCount(LONG amount) {
    LONG count = m_lValue.load();
    LONG added = 0;
    do {
        // Summed in 64 bits so that it cannot overflow before the clamp: 2147483640 plus 10 ends
        // at 2147483647, and 3 plus -5 ends at 0. When another thread changed the count meanwhile,
        // the failed exchange reloads `count` and the sum is made again.
        const long long sum = static_cast<long long>(count) + amount;
        added = static_cast<LONG>(sum > MostCount ? MostCount : (sum < 0 ? 0 : sum));
    } while (!m_lValue.compare_exchange_weak(count, added));
    return added;
}

// The template's bodies are in this source file, so each counter needs its instantiation here to
// link.
template class PageCounterC<99, 0x8035>;
template class PageCounterC<100, 0x8036>;

SDKChoicePtrC FeederAlignmentC::GetChoice() {
    LONG alignment = pDriver->ModelFeatures().m_lFeederAlignment[0];
    // A model entry of 0 leaves the answer to the feeder's unit flags: 2 with the centred bit,
    // otherwise 0.
    if (alignment == 0) {
        alignment = UnitsOf(*pDriver, false).Has(BitCentredFeeder) ? 2 : 0;
    }
    return new SDKChoiceOneLongC(alignment);
}

bool DuplexOrientationC::IsEnabled() {
    return pDriver->ModelFeatures().m_bDuplexOrientationOffered &&
           pDriver->RecognizeDirection.GetLong(0) == 0;
}

SDKChoicePtrC DuplexOrientationC::GetChoice() {
    // Entry 2 of the model's values is the default; entry 3 is the value while disabled.
    return ListOf({1, 2}, pDriver->ModelFeatures().m_lDuplexOrientationValues[2]);
}

SDKLongC DuplexOrientationC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_lDuplexOrientationValues[3];
}

bool QorScanOrientationC::IsEnabled() {
    return pDriver->RecognizeDirection.GetLong(0) == 0;
}

SDKChoicePtrC QorScanOrientationC::GetChoice() {
    return ListOf({1, 2, 3, 4}, pDriver->ModelFeatures().m_lOrientationValues[0]);
}

const char* QorScanOrientationC::GetChoiceText(LONG entry, LONG) {
    return EntryText(entry, OrientationTexts, "unknown");
}

SDKLongC QorScanOrientationC::GetDisabledValue() {
    return pDriver->ModelFeatures().m_lOrientationValues[0];
}

LONG QorScanOrientationC::GetLong(LONG) {
    return Orientation::CodeOfDataOrientation(pDriver->DataOrientation.GetLong(0));
}

// The page size is set again to its own text, so that its width and length follow the new
// orientation.
void QorScanOrientationC::SetLong(LONG element, LONG value) {
    SDK_DRIVERC& driver = *pDriver;
    const LONG before = driver.QorScanOrientation.GetLong(element);
    // DataOrientation has to be set before the page size and before the comparison below, because
    // GetLong derives the code from it and not from the stored value.
    driver.DataOrientation.SetLong(0, Orientation::DataOrientationOfCode(value));
    Store(element, value);
    const char* pageSize = driver.PageSize.GetAscii();
    // Copied, so that the text passed to SetAscii does not depend on storage the page size may
    // rewrite during the set.
    const std::string text = pageSize != nullptr ? pageSize : "";
    driver.PageSize.SetAscii(text.c_str());
    if (driver.QorScanOrientation.GetLong(element) != before) {
        ClearPreference(driver);
    }
}
