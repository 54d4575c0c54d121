// The detection switches.
#include "settings/sheets/DetectionBehaviours.h"

#include "object/SDK_DRIVERC.h"

// Ties each detection switch to its own model flag, which the template's IsEnabled reads through
// Offered. The double feed flags share one array: 0 thickness, 1 length, 2 ultrasonic.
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
