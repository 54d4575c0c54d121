// The message carrier.
#include "scanflow/QorMsgPointerC.h"

#include <new>

#include "logs/DriverLog.h"

// Ownership of one message moves through a plain address kept as the tag's value: the constructor
// stores it, Copy duplicates what it points to, and the destructor deletes whatever TakeMessage
// has not removed.
QorMsgPointerC::QorMsgPointerC(SDKMsgC* message)
    : SDKMsgTagLongC(TagId, reinterpret_cast<LONG_PTR>(message)) {}

QorMsgPointerC::~QorMsgPointerC() {
    SDKMsgC* message = GetCarried();
    if (message == nullptr) {
        return;
    }
    DriverLogPrintf("Sdk_Qor_Define(1690) : delete pMsg 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(message)));
    delete message;
}

SDKMsgC* QorMsgPointerC::Copy() const {
    SDKMsgC* carried = GetCarried();
    SDKMsgC* copy = carried != nullptr ? carried->Copy() : nullptr;
    // An empty carrier copies to an empty carrier; only a failed copy of a real message gives
    // null.
    if (carried != nullptr && copy == nullptr) {
        return nullptr;
    }
    try {
        return new QorMsgPointerC(copy);
    } catch (const std::bad_alloc&) {
        // No carrier exists to own the copy yet, so it is freed here.
        delete copy;
        return nullptr;
    }
}

SDKMsgC* QorMsgPointerC::TakeMessage() {
    SDKMsgC* message = GetCarried();
    // Without this the destructor would delete the message the caller now owns.
    SetValue(0);
    return message;
}

bool QorMsgPointerC::IsCarrier(const SDKMsgC& message) {
    // The type is tested first because the cast is valid only for a long tag message.
    return message.GetType() == SDK_MSG_TAG_LONG &&
           static_cast<const SDKMsgTagLongC&>(message).GetTag() == TagId;
}
