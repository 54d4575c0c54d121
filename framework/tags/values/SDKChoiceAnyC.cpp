// The "any value" choices.
#include "tags/values/SDKChoiceAnyC.h"

#include <cstring>

#include "debuglog/SDKDebugLogC.h"
#include "tags/SDKTagBaseC.h"

namespace {

// The message names SDKChoiceAnyC and the getter, but not the element type, so the log line is the
// same for all three instantiations.
void ReportBadCall(const char* operation) {
    SDKDebugPrint(SDK_DEBUG_UNKNOWN, "bad; called SDKChoiceAnyC::%s", operation);
}

// Counts the terminating zero: "abc" gives 4 and the empty text gives 1.
WORD TextLengthWithTerminator(const char* text) {
    return static_cast<WORD>(std::strlen(text) + 1);
}

}  // namespace

// The tag is checked here, on use, and not in the constructor, so a choice built without one can
// still report its count, flags and default.
template <class T>
SDKTagBaseC& SDKChoiceAnyC<T>::Tag() const {
    if (m_pTag == nullptr) {
        throw PIX_ERR_SOFTWARE;
    }
    return *m_pTag;
}

template <class T>
const char* SDKChoiceAnyC<T>::GetAscii(LONG) {
    ReportBadCall("GetAscii");
    return "bad";
}

template <class T>
WORD SDKChoiceAnyC<T>::GetAsciiLen(LONG) {
    ReportBadCall("GetAsciiLen");
    return 0;
}

// The base getters stay in force for whatever a derived class does not override: GetRational on an
// SDKChoiceAnyLongC logs and returns 0/1.
template <class T>
SDKLongC SDKChoiceAnyC<T>::GetLong(LONG) {
    ReportBadCall("GetLong");
    return 0;
}

template <class T>
SDKRatC SDKChoiceAnyC<T>::GetRational(LONG) {
    ReportBadCall("GetRational");
    return SDKRatC(0, 1);
}

template <class T>
const char* SDKChoiceAnyC<T>::GetAsciiDefault() {
    ReportBadCall("GetAsciiDefault");
    return "bad";
}

template <class T>
SDKLongC SDKChoiceAnyC<T>::GetLongDefault(LONG) {
    ReportBadCall("GetLongDefault");
    return 0;
}

template <class T>
SDKRatC SDKChoiceAnyC<T>::GetRationalDefault(LONG) {
    ReportBadCall("GetRationalDefault");
    return SDKRatC(0, 1);
}

// Throws where the getters log and answer a dummy, because there are no listed items to search.
// None of the derived choices overrides it.
template <class T>
LONG SDKChoiceAnyC<T>::FindAscii(const char*, LONG*) {
    throw PIX_ERR_PARAM;
}

// The member definitions above are visible in this source alone, so these instantiations supply
// the code that the header declares extern. A further element type needs a line in both places.
template class SDKChoiceAnyC<SDKLongC>;
template class SDKChoiceAnyC<SDKRatC>;
template class SDKChoiceAnyC<SDKAsciiC>;

// The tag is asked on each call, so the choice holds no copy of the current value.
SDKLongC SDKChoiceAnyLongC::GetLong(LONG) {
    return Tag().GetLong(0);
}

SDKLongC SDKChoiceAnyLongC::GetLongDefault(LONG) {
    return m_Default;
}

SDKRatC SDKChoiceAnyRatC::GetRational(LONG) {
    return Tag().GetRational(0);
}

SDKRatC SDKChoiceAnyRatC::GetRationalDefault(LONG) {
    return m_Default;
}

const char* SDKChoiceAnyAsciiC::GetAscii(LONG) {
    return Tag().GetAscii();
}

WORD SDKChoiceAnyAsciiC::GetAsciiLen(LONG) {
    return TextLengthWithTerminator(Tag().GetAscii());
}

// The pointer leads into this choice's own m_Default, so it must not be kept after the choice is
// deleted.
const char* SDKChoiceAnyAsciiC::GetAsciiDefault() {
    return m_Default;
}
