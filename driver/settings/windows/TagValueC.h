// One captured tag value, and a list of them: what the window swap takes from one window and
// puts into another. A value is read and written back through the tag's own operations, so the
// member's checks and rules apply both ways.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "tags/values/SDKRatC.h"

class SDKTagBaseC;

class TagValueC {
public:
    explicit TagValueC(SDKTagBaseC* tag) : m_pTag(tag) {}

    // Reads the tag's current value (element 0 of a LONG or RATIONAL tag, the text of an ASCII
    // tag); a tag of another type keeps the initial values and answers false.
    bool Capture();
    // Writes the value back through the tag's setters (element 0, or the text).
    void Apply();
    // "  <name>=<value>" as the driver log shows it.
    std::string DumpLine();

    SDKTagBaseC* Tag() const { return m_pTag; }
    LONG LongValue() const { return m_lValue; }
    SDKRatC RationalValue() const { return m_ratValue; }
    const std::string& TextValue() const { return m_Text; }

private:
    SDKTagBaseC* m_pTag;  // not owned
    LONG m_lValue = 0;
    SDKRatC m_ratValue{0, 1};
    std::string m_Text;
};

// Owns its entries and keeps them in the order they were appended.
class TagValueListC {
public:
    TagValueC& Append(SDKTagBaseC* tag);
    LONG GetCount() const { return static_cast<LONG>(m_Entries.size()); }
    TagValueC& operator[](LONG index) { return *m_Entries[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<TagValueC>> m_Entries;
};
