// The one-value text choice's lengths.
#include "tags/values/SDKChoiceOneC.h"

#include <cstring>

// The terminating zero counts: "auto" gives 5, and no text gives 1.
WORD SDKChoiceOneAsciiC::GetAsciiLen(LONG) {
    return static_cast<WORD>(std::strlen(m_Value) + 1);
}

// The single value is also the default, so this matches GetAsciiLen.
LONG SDKChoiceOneAsciiC::GetDefaultCount() {
    return static_cast<LONG>(std::strlen(m_Value) + 1);
}
