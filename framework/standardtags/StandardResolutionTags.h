// Standard tags of the scan resolution. The resolution groups of the model (a range or a list
// per image type, Y groups after the X groups) give the choices. Setting the X resolution sets
// the Y resolution to the same value; a model whose Y group is "free" (type 2) has one
// resolution for both axes. While UseOldAffects is on, a new resolution resets the scan area.
#pragma once

#include "standardtags/SDKStandardTagC.h"

class SDKTagXResolutionC : public SDKStandardTagC<SDKTagRatC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x011A; }
    bool IsSaveable() override { return true; }
    SDKChoicePtrC GetChoice() override;
    void SetRational(LONG element, const SDKRatC& value) override;

private:
    bool m_bSetting = false;
};

class SDKTagYResolutionC : public SDKStandardTagC<SDKTagRatC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x011B; }
    bool IsSaveable() override { return true; }
    SDKChoicePtrC GetChoice() override;
    SDKRatC GetRational(LONG element) override;
    void SetRational(LONG element, const SDKRatC& value) override;

private:
    bool SharesXResolution();
};

// 1: setting a resolution resets the inch area tags to their defaults.
class SDKTagUseOldAffectsC : public SDKStandardTagC<SDKTagLongC> {
public:
    using SDKStandardTagC::SDKStandardTagC;
    WORD GetTagID() override { return 0x14FE; }
    bool IsSaveable() override { return false; }
    SDKChoicePtrC GetChoice() override;
};

// The choice of resolution group `group` of the driver: a range or a list of rationals.
// PIX_ERR_SOFTWARE for a group that is neither.
SDKChoiceBaseC* SDKResolutionGroupChoice(const SDKCapabilitiesC& capabilities, LONG group,
                                         CNodeListManager<SDKRatC>* modifications);
