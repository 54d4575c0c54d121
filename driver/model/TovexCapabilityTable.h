// The driver's built-in capability table: one section, 150, that describes the Varkon Tovex.
#pragma once

#include "capabilities/SDKCapabilityTable.h"

// The section of the Varkon Tovex in the table (also its model string's number).
inline constexpr LONG TovexCapabilitySection = 150;

// The table's first pair; it ends with the pair (0, 0).
const SDKCapabilityPair* TovexCapabilityTable();
// The number of pairs of section 150, its opening pair and the end pair left out.
LONG TovexCapabilityPairCount();
