// The tag messages' copies and the text message's own copy of its text.
#include "messages/SDKMsgTagC.h"

#include <cstring>
#include <new>

#include "debuglog/SDKDebugLogC.h"

// Duplicates tag messages by running their constructors again on the stored values, and logs what
// a queue takes. A copied long holds the same number, even when that is an address, whereas a
// copied text gets its own characters.
SDKMsgC* SDKMsgTagLongC::Copy() const {
    return new (std::nothrow) SDKMsgTagLongC(GetTag(), m_lValue);
}

SDKMsgC* SDKMsgTagRatC::Copy() const {
    return new (std::nothrow) SDKMsgTagRatC(GetTag(), m_lNumerator, m_lDenominator);
}

SDKMsgTagAsciiC::SDKMsgTagAsciiC(DWORD tag, const char* text) : SDKMsgTagC(tag) {
    const char* source = text != nullptr ? text : "";
    // Counts the terminator: "abc" takes 4 bytes, a null text 1.
    const size_t size = std::strlen(source) + 1;
    m_pValue = std::make_unique<char[]>(size);
    std::memcpy(m_pValue.get(), source, size);
}

SDKMsgC* SDKMsgTagAsciiC::Copy() const {
    // The constructor's make_unique can throw as well, which a nothrow new would let through.
    try {
        return new SDKMsgTagAsciiC(GetTag(), m_pValue.get());
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void SDKLogQueueMessage(const char* queue, const SDKMsgC& message) {
    const LONG type = message.GetType();
    SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s got %s\n", queue, SDKMsgTypeName(type));
    if (type == SDK_MSG_TAG_LONG) {
        const auto& tag = static_cast<const SDKMsgTagLongC&>(message);
        // The log shows only the low 32 bits of a 64-bit value: 0x100000005 prints as 5.
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s set tag %d to %d\n", queue, tag.GetTag(),
                      static_cast<int>(tag.GetValue()));
    } else if (type == SDK_MSG_ERROR) {
        SDKDebugPrint(SDK_DEBUG_ISIS_MSG, "%s got error %d\n", queue,
                      static_cast<int>(static_cast<const SDKMsgErrorC&>(message).GetCode()));
    }
}
