// The reader of a model's capability table: finds a key within one section of the table. Made on
// the stack for each use; the table belongs to the model and is never written here.
#pragma once

#include <windows.h>

#include "capabilities/SDKCapabilityTable.h"

class SDKPropertyTableC {
public:
    // Pair keys with a meaning of their own.
    static constexpr LONG SectionMark = -1;
    static constexpr LONG FreePair = -2;
    static constexpr LONG EndMark = 0;

    // A null table has no keys: every read answers its default.
    SDKPropertyTableC(const SDKCapabilityPair* table, LONG section)
        : m_pTable(table), m_lSection(section) {}

    // The first pair with `key` in `section`, or null. The table is read-only, so a free pair
    // is never claimed here.
    const SDKCapabilityPair* Find(LONG section, LONG key) const;
    // The value of the long key in the reader's section, or `defaultValue`.
    LONG GetLong(LONG key, LONG defaultValue) const;
    // The text of the text key (`key` with SDKCapabilityTextKeyBit), or `defaultText`. The text
    // belongs to the table (or the caller); copy it before changing it.
    const char* GetAscii(LONG key, const char* defaultText) const;

    LONG Section() const { return m_lSection; }

private:
    const SDKCapabilityPair* m_pTable;
    LONG m_lSection;
};
