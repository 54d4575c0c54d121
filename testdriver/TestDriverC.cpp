// The test driver class.
#include "TestDriverC.h"

#include <cstring>

#include "DriverErrorTexts.h"

namespace {

constexpr LONG TextKey = SDKCapabilityTextKeyBit;

// One section, the model whose name is string 150: bitonal, 8-bit grey and 24-bit colour, three
// page sizes up to 8.5 by 14 inches with Letter the default, a flatbed and a feeder that scans
// both sides and can tell whether paper waits, three pages ahead. Every other capability takes
// its default.
const SDKCapabilityPair CapabilityTable[] = {
    {-1, 150},
    {1000, 1},
    {1100, 1},
    {1105, 0x80},
    {1200, 1},
    {1205, 0x80},
    {3000 | TextKey, reinterpret_cast<LONG_PTR>("Letter,8 1/2 in,11 in")},
    {3001 | TextKey, reinterpret_cast<LONG_PTR>("Letter,8 1/2 in,11 in")},
    {3002 | TextKey, reinterpret_cast<LONG_PTR>("A4,21.0cm,29.7cm")},
    {3003 | TextKey, reinterpret_cast<LONG_PTR>("Legal,8 1/2 in,14 in")},
    {3102 | TextKey, reinterpret_cast<LONG_PTR>("8 1/2")},
    {3106 | TextKey, reinterpret_cast<LONG_PTR>("14")},
    {11000, 3},
    {11100, 0xAD},
    {0, 0},
};

constexpr SDKDriverString ModelStrings[] = {
    {150, TestDriverC::ModelName},
    {0, nullptr},
};

}  // namespace

// The tags hold their defaults from the start: until the life cycle sets tags up when the
// driver starts, the test driver sets up its own.
TestDriverC::TestDriverC() {
    SDKSetDriverStrings(ModelStrings);
    m_TagRegistry.m_pWindowTag = &m_Tags.window;
    m_Tags.SetUp();
    // As the maker's driver does for its page processing: every page passes the custom filter
    // stage (the kit's pass-through here) on its way to the application.
    SetUseAdditionalFilterThread(true);
}

const SDKCapabilityPair* TestDriverC::GetCapabilityTable() {
    return CapabilityTable;
}

LONG TestDriverC::ReservedPureOperation(LONG_PTR, LONG_PTR) {
    return 0;
}

bool TestDriverC::MatchSTI(const StiDeviceRecord* record) {
    return record != nullptr &&
           strncmp(record->name, StillImageDescription, StiDeviceRecord::NameSize) == 0;
}

bool TestDriverC::HasImprinterSwitch() {
    return false;
}
