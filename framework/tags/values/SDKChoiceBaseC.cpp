// The root of the choice kinds: the index rule and the answers for values a kind does not hold.
#include "tags/values/SDKChoiceBaseC.h"

#include "debuglog/SDKDebugLogC.h"

// Throwing is the fallback for this and the other value getters: a kind overrides those for the
// types it holds, and a caller that asks for another type gets an error instead of a made-up
// value.
const char* SDKChoiceBaseC::GetAscii(LONG) {
    throw PIX_ERR_PARAM;
}

WORD SDKChoiceBaseC::GetAsciiLen(LONG) {
    throw PIX_ERR_PARAM;
}

SDKLongC SDKChoiceBaseC::GetLong(LONG) {
    throw PIX_ERR_PARAM;
}

SDKRatC SDKChoiceBaseC::GetRational(LONG) {
    throw PIX_ERR_PARAM;
}

const char* SDKChoiceBaseC::GetAsciiDefault() {
    throw PIX_ERR_PARAM;
}

SDKLongC SDKChoiceBaseC::GetLongDefault(LONG) {
    throw PIX_ERR_PARAM;
}

SDKRatC SDKChoiceBaseC::GetRationalDefault(LONG) {
    throw PIX_ERR_PARAM;
}

LONG SDKChoiceBaseC::GetDefaultCount() {
    return 1;
}

LONG SDKChoiceBaseC::FindAscii(const char*, LONG*) {
    throw PIX_ERR_PARAM;
}

bool SDKChoiceBaseC::IsRange() {
    return false;
}

// The codes are translated before the range check, so 0xFFFD is refused even in a list long enough
// to have an element at that position. With a count of 5, 0xFFFE becomes 4 and a plain 5 throws.
// With a count of 0, first becomes 0 and last becomes -1, and both throw.
LONG SDKChoiceBaseC::ResolveIndex(LONG index, LONG count) {
    if (IsFirstIndex(index)) {
        index = 0;
    } else if (IsLastIndex(index)) {
        index = count - 1;
    } else if (IsStepIndex(index)) {
        throw PIX_ERR_PARAM;
    }
    if (index < 0 || index >= count) {
        throw PIX_ERR_PARAM;
    }
    return index;
}

// Throws after logging, so callers need no return after it.
void SDKChoiceBaseC::CouldNotFigureOutChoices() {
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "Could not figure out choices for this tag.");
    throw PIX_ERR_SOFTWARE;
}
