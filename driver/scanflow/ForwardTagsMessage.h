// The pointer message 2169 that takes a page's forwarded-tags record to the filter stage: a
// long tag message whose value is the record's address. The message owns the record: a stage
// that consumes it takes it out (TakeRecord) and frees it; a record still held when the message
// is deleted (it reached the application's side unconsumed) is freed with it.
#pragma once

#include <memory>

#include "IsisTagNumbers.h"
#include "imaging/records/ForwardTagsBlock.h"
#include "messages/SDKMsgTagC.h"

class ForwardTagsMessageC : public SDKMsgTagLongC {
public:
    static constexpr WORD TagId = IsisTag::DriverPointerTag;

    // Takes over `record` (null carries nothing).
    explicit ForwardTagsMessageC(std::unique_ptr<ForwardTagsBlock> record);
    ~ForwardTagsMessageC() override;
    ForwardTagsMessageC(const ForwardTagsMessageC&) = delete;
    ForwardTagsMessageC& operator=(const ForwardTagsMessageC&) = delete;

    // A new message with a copy of the record; null when memory runs out.
    SDKMsgC* Copy() const override;
    const ForwardTagsBlock* GetRecord() const {
        return reinterpret_cast<const ForwardTagsBlock*>(GetValue());
    }
    // Hands the record over to the caller; the message holds nothing afterwards.
    std::unique_ptr<ForwardTagsBlock> TakeRecord();
};
