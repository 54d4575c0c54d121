// How the driver recognises its scanner: the name match of the device part, and the filter of
// the still-image device walk, which takes a device of the model's list when the settings allow
// its bus kind (Sti, StiScsi, StiUsb of the driver's setscan.ini section).
#include <strings.h>

#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"
#include "object/SDK_DRIVERC.h"
#include "settings/profile/SetupProfileC.h"

// Match leaves the decision to the framework's name match and only logs around it; the ID line is
// handed to the log without asking GetWriteLog. MatchSTI walks the model's list to the first entry
// whose name equals the record's, ignoring case, and that entry's bus kind picks the setting that
// decides. Accepting a device also selects the entry's capability section, so a true answer
// changes the driver's state while a refusal leaves the section as it was.
bool SDK_DRIVERC::Match(const char* inquiryPattern, const char* mask, LONG length) {
    const bool matched = SDKDeviceDriverC::Match(inquiryPattern, mask, length);
    if (GetWriteLog() != 0) {
        DriverLogPrintf("Match(\"%s\", \"%s\", %d) return %d",
                        inquiryPattern != nullptr ? inquiryPattern : "",
                        mask != nullptr ? mask : "", static_cast<int>(length), matched ? 1 : 0);
    }
    DriverLogPrintf("%s ID = %d", inquiryPattern != nullptr ? inquiryPattern : "",
                    static_cast<int>(GetID()));
    return matched;
}

bool SDK_DRIVERC::MatchSTI(const StiDeviceRecord* record) {
    const char* name = record != nullptr ? record->name : nullptr;
    DriverLogPrintf("MatchSTI(\"%s\")", name != nullptr ? name : "(null)");
    if (name == nullptr) {
        WriteDriverLog("MatchSTI return 0 because devicename is NULL");
        return false;
    }
    const StiDeviceEntry* entry = GetStiDeviceList();
    if (entry == nullptr) {
        WriteDriverLog("MatchSTI return 0 because lpDeviceList is NULL");
        return false;
    }
    const char* section = GetModuleBaseNameText();
    // Sti serves only as the default of StiUsb. With no key set, USB devices are taken (1) and
    // SCSI ones refused (0); Sti=0 alone turns USB off, yet StiUsb=1 beside it turns USB on again.
    // StiScsi never looks at Sti.
    const UINT sti = SetupProfile().GetSetupProfileInt(section, "Sti", 1);
    const bool scsiEnabled = SetupProfile().GetSetupProfileInt(section, "StiScsi", 0) != 0;
    const bool usbEnabled =
        SetupProfile().GetSetupProfileInt(section, "StiUsb", static_cast<INT>(sti)) != 0;
    DriverLogPrintf("bStiScsiEnabled=%d, bStiUsbEnabled=%d", scsiEnabled ? 1 : 0,
                    usbEnabled ? 1 : 0);
    for (; entry->pszDeviceName != nullptr; ++entry) {
        if (strcasecmp(entry->pszDeviceName, name) != 0) {
            continue;
        }
        bool enabled = false;
        if (entry->lBusKind == StiBusScsi) {
            enabled = scsiEnabled;
        } else if (entry->lBusKind == StiBusUsb) {
            enabled = usbEnabled;
        } else {
            // An unknown bus kind ends the walk and is logged as not found; later entries of the
            // same name are not tried.
            break;
        }
        DriverLogPrintf("MatchSTI return %d", enabled ? 1 : 0);
        if (enabled) {
            SetCapabilitySection(entry->lCapabilitySection);
        }
        return enabled;
    }
    WriteDriverLog("MatchSTI return 0 because not found");
    return false;
}
