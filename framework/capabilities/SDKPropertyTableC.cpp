// The capability table's look-up.
#include "capabilities/SDKPropertyTableC.h"

const SDKCapabilityPair* SDKPropertyTableC::Find(LONG section, LONG key) const {
    if (m_pTable == nullptr) {
        return nullptr;
    }
    bool inSection = false;
    for (const SDKCapabilityPair* pair = m_pTable; pair->key != EndMark; ++pair) {
        if (pair->key == SectionMark) {
            // A section mark's value is the section's number. Pairs before the first mark belong
            // to no section and are not found; a section may continue after another mark with the
            // same number.
            inSection = pair->value == section;
        } else if (inSection && pair->key == key) {
            return pair;
        }
    }
    return nullptr;
}

LONG SDKPropertyTableC::GetLong(LONG key, LONG defaultValue) const {
    const SDKCapabilityPair* pair = Find(m_lSection, key);
    return pair != nullptr ? static_cast<LONG>(pair->value) : defaultValue;
}

const char* SDKPropertyTableC::GetAscii(LONG key, const char* defaultText) const {
    // The text bit keeps a text key apart from a number with the same key. A null address counts
    // as absent.
    const SDKCapabilityPair* pair = Find(m_lSection, key | SDKCapabilityTextKeyBit);
    if (pair == nullptr || pair->value == 0) {
        return defaultText;
    }
    return reinterpret_cast<const char*>(pair->value);
}
