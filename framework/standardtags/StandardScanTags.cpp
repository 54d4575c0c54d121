// The standard scan tags.
#include "standardtags/StandardScanTags.h"

#include <iterator>

#include "debuglog/SDKDebugLogC.h"

namespace {

// Offers the scan source, the batch or page mode and the scan-ahead settings, with choices drawn
// from the model's capabilities. Most of the work is in choices and their texts, but two tags
// reach the running scan: writing 0 to ScanAhead asks the driver to stop, and ScanAheadPages reads
// its count from the scan queue.
constexpr LONG OptionBatchMode = 0x4;

const char* ScanTypeText(LONG value) {
    static const char* const texts[] = {"Automatic", "Transparency",    "Flatbed",  "Feeder",
                                        "Duplex",    "Back then Front", "Back Only"};
    return value >= 0 && value < static_cast<LONG>(std::size(texts)) ? texts[value]
                                                                     : "Bad ScanType Choice";
}

}  // namespace

SDKChoicePtrC SDKTagScanTypeC::GetChoice() {
    return ListOf(Capabilities().m_ScanTypeList, 0);
}

const char* SDKTagScanTypeC::GetChoiceText(LONG entry, LONG) {
    // The text goes by the entry's value, not its position: in a list of 0, 2, 3, entry 1 is
    // "Flatbed".
    return ChoiceWord(ScanTypeText(EntryValue(entry)));
}

SDKChoicePtrC SDKTagTwainScanModeC::GetChoice() {
    static const SDKLongC modes[] = {0, 1};
    // Options 0x6 contain the bit and offer both modes. Options 0x3 leave page mode alone, so
    // entry 0 then means 1.
    if ((Capabilities().m_lOptions & OptionBatchMode) != 0) {
        return ListOf(2, modes, 0);
    }
    return OneValue(1);
}

const char* SDKTagTwainScanModeC::GetChoiceText(LONG entry, LONG) {
    const LONG value = EntryValue(entry);
    return ChoiceWord(value == 0 ? "Batch" : value == 1 ? "Page" : "Bad Value");
}

SDKChoicePtrC SDKTagScanAheadC::GetChoice() {
    static const SDKLongC values[] = {0, 1};
    return ListOf(2, values, 0);
}

void SDKTagScanAheadC::SetLong(LONG element, LONG value) {
    SDKTagLongC::SetLong(element, value);
    SDKDebugPrint(SDK_DEBUG_SCAN_APP, "Setting TAG_SCANAHEAD to %d", static_cast<int>(value));
    if (value == 0) {
        Driver().SetScanStop();
    }
}

LONG SDKTagScanAheadPagesC::GetLong(LONG) {
    return Driver().ScanQueue().GetPagesScannedAhead();
}

SDKChoicePtrC SDKTagScanAheadMaxPagesC::GetChoice() {
    return RangeOf(0, Capabilities().m_lMaxPages, 1, 0);
}
