// The detection switches.
#include "settings/sheets/DetectionBehaviours.h"

#include "object/SDK_DRIVERC.h"

// The member's read before and after: only a change clears the selected preference.
template <size_t Position, LONG TwainNumber>
void DetectionSwitchC<Position, TwainNumber>::SetLong(LONG element, LONG value) {
    SDKTagBaseC& member = *this;
    const LONG before = member.GetLong(element);
    this->Store(element, value);
    if (member.GetLong(element) != before) {
        PaperPath::ClearPreference(*this->pDriver);
    }
}

template <size_t Position, LONG TwainNumber>
void DetectionSwitchC<Position, TwainNumber>::RestoreValue() {
    SDKTagBaseC& member = *this;
    const LONG before = member.GetLong(0);
    SDKTagLongC::RestoreValue();
    if (member.GetLong(0) != before) {
        PaperPath::ClearPreference(*this->pDriver);
    }
}

template class DetectionSwitchC<104, 0x803E>;
template class DetectionSwitchC<105, 0x803F>;
template class DetectionSwitchC<106, 0x8040>;
template class DetectionSwitchC<107, 0x8042>;
template class DetectionSwitchC<108, 0x8043>;

bool DetectDoubleFeedThicknessC::Offered() {
    return pDriver->ModelFeatures().m_bDoubleFeedDetection[0];
}

bool DetectDoubleFeedLengthC::Offered() {
    return pDriver->ModelFeatures().m_bDoubleFeedDetection[1];
}

bool DetectDoubleFeedUltrasonicC::Offered() {
    return pDriver->ModelFeatures().m_bDoubleFeedDetection[2];
}

bool DetectStapleC::Offered() {
    return pDriver->ModelFeatures().m_bDetectStaple;
}

bool VerifyCountC::Offered() {
    return pDriver->ModelFeatures().m_bVerifyCount;
}
