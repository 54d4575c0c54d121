// The standard rescan, manual-feed, batch-separator and fixed tags.
#include "standardtags/StandardFeedTags.h"

#include <iterator>

#include "standardtags/SDKTagConfig_1C.h"

namespace {

// Decides what a handful of small device settings may be, when they are enabled and what they read
// while disabled. The manual time-out depends on two option bits of the model and on the driver's
// manual-feed tag, so its ID, range and disabled value are worked out anew at each call. Setting
// rescan stores nothing: it resets the driver and marks the device list stale.
constexpr LONG OptionManualFeed = 0x1000;
constexpr LONG OptionManualTimeout = 0x10000;

const char* JobSeparationText(LONG mode) {
    static const char* const texts[] = {"Off",
                                        "Scan Separator",
                                        "Eject Separator",
                                        "Scan Separator & Stop Scanning",
                                        "Eject Separator & Stop Scanning",
                                        "Eject on Scanning",
                                        "Eject on Scanning & Stop Scanning"};
    return mode >= 0 && mode < static_cast<LONG>(std::size(texts)) ? texts[mode] : "Bad Value";
}

}  // namespace

// ---- Rescan ----

bool SDKTagRescanC::IsEnabled() {
    SDKTagBaseC* notUsingCitrix = ByName("NotUsingCitrix");
    // A driver without this tag leaves rescan enabled; only a tag that reads 0 turns it off.
    return notUsingCitrix == nullptr || notUsingCitrix->GetLong(0) != 0;
}

SDKChoicePtrC SDKTagRescanC::GetChoice() {
    return RangeOf(0, 1, 1, 0);
}

void SDKTagRescanC::SetLong(LONG, LONG value) {
    if (value != 1) {
        return;
    }
    Driver().Reset();
    // The cast gives null both for an absent tag and for one of another class; then only the
    // driver reset takes place.
    if (auto* devices = dynamic_cast<SDKTagConfig_1C*>(Named(SDKNamedTag::Config1))) {
        devices->MakeStale();
    }
}

// ---- ManualTimeout ----

bool SDKTagManualTimeoutC::HasTimeout() {
    const LONG options = Capabilities().m_lOptions;
    // Both bits must be set: options 0x11000 give a time-out, 0x1000 alone gives none.
    return (options & OptionManualFeed) != 0 && (options & OptionManualTimeout) != 0;
}

WORD SDKTagManualTimeoutC::GetTagID() {
    return HasTimeout() ? 0x06A6 : 0;
}

bool SDKTagManualTimeoutC::IsEnabled() {
    SDKTagBaseC* manualFeed = ByName("ManualFeed");
    // Here a missing tag disables the setting, the opposite of the rescan rule.
    return manualFeed != nullptr && manualFeed->GetLong(0) != 0;
}

SDKChoicePtrC SDKTagManualTimeoutC::GetChoice() {
    if (!HasTimeout()) {
        return OneValue(0);
    }
    const SDKCapabilitiesC& capabilities = Capabilities();
    return RangeOf(capabilities.m_lManualTimeoutMin, capabilities.m_lManualTimeoutMax, 1,
                   capabilities.m_lManualTimeoutDefault);
}

SDKLongC SDKTagManualTimeoutC::GetDisabledValue() {
    return HasTimeout() ? Capabilities().m_lManualTimeoutDefault : 0;
}

// ---- DetectJobSep ----

const char* SDKTagDetectJobSepC::GetChoiceText(LONG entry, LONG) {
    // The text follows the entry's value, not its position: if a driver offers 0 and 3, entry 1
    // reads "Scan Separator & Stop Scanning".
    return ChoiceWord(JobSeparationText(EntryValue(entry)));
}

// ---- Fixed settings ----

SDKChoicePtrC SDKTagDisableTimerC::GetChoice() {
    static const SDKLongC values[] = {0, 1};
    return ListOf(2, values, 0);
}

SDKChoicePtrC SDKTagBellC::GetChoice() {
    static const SDKLongC values[] = {0};
    return ListOf(1, values, 0);
}

SDKChoicePtrC SDKTagMaxTimeC::GetChoice() {
    static const SDKLongC values[] = {10};
    return ListOf(1, values, 10);
}
