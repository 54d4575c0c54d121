// A message that carries a whole message of any kind through the framework's queues and filter
// chain, which pass tag messages unchanged: a long tag message with the tag 2157 whose value is
// the carried message's address. The carrier owns what it carries until a receiving stage
// takes it out.
#pragma once

#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"

class QorMsgPointerC : public SDKMsgTagLongC {
public:
    static constexpr WORD TagId = IsisTag::MsgPointer;

    // Takes over `message` (null carries nothing).
    explicit QorMsgPointerC(SDKMsgC* message);
    // Deletes the carried message, when one is still held.
    ~QorMsgPointerC() override;
    QorMsgPointerC(const QorMsgPointerC&) = delete;
    QorMsgPointerC& operator=(const QorMsgPointerC&) = delete;

    // A new carrier of a copy of the carried message; null when memory runs out or the carried
    // message cannot be copied.
    SDKMsgC* Copy() const override;
    SDKMsgC* GetCarried() const { return reinterpret_cast<SDKMsgC*>(GetValue()); }
    // Hands the carried message over to the caller; the carrier holds nothing afterwards.
    SDKMsgC* TakeMessage();

    // `message` is a carrier (a long tag message with the tag 2157).
    static bool IsCarrier(const SDKMsgC& message);
};
