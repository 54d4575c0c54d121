// The tag messages' copies and the text message's own copy of its text.
#include "SDKMsgTagC.h"

#include <cstring>
#include <new>

// Each Copy builds an independent message for the caller to own and answers null when memory runs
// out.
SDKMsgC* SDKMsgTagLongC::Copy() const {
    return new (std::nothrow) SDKMsgTagLongC(GetTag(), m_lValue);
}

SDKMsgC* SDKMsgTagRatC::Copy() const {
    return new (std::nothrow) SDKMsgTagRatC(GetTag(), m_lNumerator, m_lDenominator);
}

SDKMsgTagAsciiC::SDKMsgTagAsciiC(DWORD tag, const char* text) : SDKMsgTagC(tag) {
    const char* source = text != nullptr ? text : "";
    // The terminator is counted, so a null or empty text takes one byte.
    const size_t size = std::strlen(source) + 1;
    m_pValue = std::make_unique<char[]>(size);
    std::memcpy(m_pValue.get(), source, size);
}

SDKMsgC* SDKMsgTagAsciiC::Copy() const {
    // A nothrow new would not cover the text buffer, whose allocation in the constructor can still
    // throw.
    try {
        return new SDKMsgTagAsciiC(GetTag(), m_pValue.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
