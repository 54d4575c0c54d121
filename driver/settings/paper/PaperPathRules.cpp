// The paper units, the document place in use, the change notices and the text look-up that the
// paper path's behaviours share.
#include "settings/paper/PaperPathRules.h"

#include "commands/PanelCommands.h"
#include "helpers/CSectionLock.h"
#include "commands/ScannerInformation.h"
#include "object/SDK_DRIVERC.h"

// Gives the paper-path tags one shared view of the scanner's units and shared ways to set,
// announce and word their values. The units come from the capability bits, narrowed by the stored
// scanner record and, on request, by the spread-page setting; UnitsOf bundles the result for the
// tags. Assign goes through each tag's own setter, so change handling in that setter runs for each
// element.
bool SDK_DRIVERC::IsBizChuteOpened() {
    return false;
}

LONG SDK_DRIVERC::GetDocumentPlaceAbility(bool* feeder, bool* flatbed, bool spreadCheck) {
    const LONG bits = GetPropertyLong(PaperPath::CapabilityOptions, 0);
    bool hasFlatbed = (bits & PaperPath::BitFlatbed) != 0;
    if (hasFlatbed) {
        // The capability bit alone is not enough; the stored scanner record must report the
        // flatbed too.
        hasFlatbed = IsFlatbedReported();
    }
    // The spread size is read only on a started driver, since the earlier tests end the condition
    // first.
    if (hasFlatbed && spreadCheck && IsStarted() && TagSpreadSize.GetLong(0) != 0) {
        hasFlatbed = false;
    }
    // Either pointer may be null when the caller does not need that answer.
    if (feeder != nullptr) {
        *feeder = (bits & PaperPath::BitFeeder) != 0;
    }
    if (flatbed != nullptr) {
        *flatbed = hasFlatbed;
    }
    // The bits are returned unfiltered: BitFlatbed can be set while the flatbed answer is false.
    return bits;
}

bool SDK_DRIVERC::IsFlatbedReported() {
    ScannerInquiryInfo info{};
    ScannerInformation::CopyStoredRecord(&info, false, true);
    return info.OptionFlagA != 0;
}

void SDK_DRIVERC::UpdateDocumentPlaceInUse() {
    m_ScanSupport.m_lDocumentPlaceInUse.store(
        PaperPath::DocumentPlaceInUseFor(ScanType.GetLong(0)));
}

bool SDK_DRIVERC::IsManualFeedPanelWaiting() {
    return m_Panel.m_ManualFeedPanelWait.IsWaiting();
}

void SDK_DRIVERC::WriteManualFeedKey(LONG key) {
    // The lock spans read and write, so the record's other fields go back as they were read.
    CSectionLock hold(&m_Panel.m_csPanelValue);
    OperationPanelRecord record{};
    ReadOperationPanel(&record);
    record.MFKey = key;
    WriteOperationPanel(&record);
}

namespace PaperPath {

ScanUnits UnitsOf(SDK_DRIVERC& driver, bool spreadCheck) {
    ScanUnits units;
    units.bits = driver.GetDocumentPlaceAbility(&units.feeder, &units.flatbed, spreadCheck);
    return units;
}

LONG DocumentPlaceInUseFor(LONG scanType) {
    if (scanType == 2) {
        return 1;
    }
    // Scan type 4 gives 2; 0 and 7 both give 0.
    return scanType >= 3 && scanType <= 6 ? 2 : 0;
}

void ClearPreference(SDK_DRIVERC& driver) {
    driver.UserPreference.ClearSelection();
}

void NotifyPanel(SDK_DRIVERC& driver) {
    driver.SendSettingsToPanel(ReadPageTag, SettingsChangedCode);
}

void AnnounceChange(SDK_DRIVERC& driver) {
    ClearPreference(driver);
    NotifyPanel(driver);
}

void Assign(SDKTagBaseC& tag, LONG value) {
    // A tag of length 0 still gets element 0 set.
    const LONG count = tag.GetLength() > 0 ? tag.GetLength() : 1;
    for (LONG element = 0; element < count; ++element) {
        tag.SetLong(element, value);
    }
}

void Assign(SDKTagBaseC& tag, const SDKRatC& value) {
    const LONG count = tag.GetLength() > 0 ? tag.GetLength() : 1;
    for (LONG element = 0; element < count; ++element) {
        tag.SetRational(element, value);
    }
}

const char* TextOf(std::span<const ValueText> table, LONG value, const char* other) {
    // The first matching row wins.
    for (const ValueText& entry : table) {
        if (entry.value == value) {
            return entry.text;
        }
    }
    return other;
}

std::string FillIn(std::string translated, const char* english, const std::string& pattern,
                   const std::string& value) {
    size_t at = translated.find(pattern);
    if (at == std::string::npos) {
        translated = english;
        at = translated.find(pattern);
    }
    // Replaces the first match only. The English text must contain the pattern, or replace throws
    // std::out_of_range.
    translated.replace(at, pattern.size(), value);
    return translated;
}

}  // namespace PaperPath
