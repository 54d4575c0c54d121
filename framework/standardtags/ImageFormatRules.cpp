// Rules shared by the image-format tags.
#include "standardtags/ImageFormatRules.h"

#include "tags/SDKTagLongC.h"

// Derives format rules from the driver's named tags and its mode mask. ModeLimit holds the modes
// to take away: with mask 7, a limit of 2 leaves 5, while a limit of 8 changes nothing and gives
// no value. A limit that covers the whole mask gives 0, which is still a value, so
// SDKIsDialogFlag40 then answers false.
std::optional<LONG> SDKAllowedModeMask(SDKDriverBaseC& driver) {
    SDKTagBaseC* modeLimit = driver.NamedTag(SDKNamedTag::ModeLimit);
    if (modeLimit == nullptr) {
        return std::nullopt;
    }
    const LONG modeMask = driver.Capabilities().m_lModeMask;
    const LONG allowed = modeMask & ~modeLimit->GetLong(0);
    if (allowed == modeMask) {
        return std::nullopt;
    }
    return allowed;
}

bool SDKIsDialogFlag01(SDKDriverBaseC&) {
    return false;
}

bool SDKIsDialogFlag10(SDKDriverBaseC&) {
    return false;
}

bool SDKIsDialogFlag40(SDKDriverBaseC& driver) {
    return !SDKAllowedModeMask(driver).has_value();
}

LONG SDKStoredLong(SDKDriverBaseC& driver, SDKNamedTag which) {
    // The cast gives null for a missing tag and for one of another type, so both end in
    // PIX_ERR_NOTAG.
    auto* tag = dynamic_cast<SDKTagLongC*>(driver.NamedTag(which));
    if (tag == nullptr) {
        throw PIX_ERR_NOTAG;
    }
    // The qualified name switches off virtual dispatch, so an override of GetLong in a derived tag
    // does not run.
    return tag->SDKTagLongC::GetLong(0);
}

bool SDKIsAnyAddOnEnabled(SDKDriverBaseC& driver) {
    for (SDKNamedTag which :
         {SDKNamedTag::Tag5409, SDKNamedTag::BarcodeEnabled, SDKNamedTag::PatchcodeEnabled,
          SDKNamedTag::BlackBorderRemoval, SDKNamedTag::Deskew}) {
        SDKTagBaseC* tag = driver.NamedTag(which);
        if (tag != nullptr && tag->GetLong(0) != 0) {
            return true;
        }
    }
    return false;
}
