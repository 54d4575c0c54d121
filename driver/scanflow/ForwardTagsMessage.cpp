// The forwarded-tags pointer message.
#include "scanflow/ForwardTagsMessage.h"

#include <new>

#include "logs/DriverLog.h"

ForwardTagsMessageC::ForwardTagsMessageC(std::unique_ptr<ForwardTagsBlock> record)
    : SDKMsgTagLongC(TagId, reinterpret_cast<LONG_PTR>(record.get())) {
    // Let go only once the base holds the address: if the base's constructor throws, the parameter
    // still frees the record.
    record.release();
}

ForwardTagsMessageC::~ForwardTagsMessageC() {
    const ForwardTagsBlock* record = GetRecord();
    if (record == nullptr)
        return;
    DriverLogPrintf("VobScanForwardTags : delete lpForwardTags 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(record)));
    delete record;
}

SDKMsgC* ForwardTagsMessageC::Copy() const {
    std::unique_ptr<ForwardTagsBlock> copy;
    if (const ForwardTagsBlock* record = GetRecord()) {
        copy.reset(new (std::nothrow) ForwardTagsBlock(*record));
        // Fails the whole copy, since a message without its record would pass for one that carried
        // nothing.
        if (!copy)
            return nullptr;
    }
    // If this allocation fails, a unique_ptr still owns the copied record and frees it.
    return new (std::nothrow) ForwardTagsMessageC(std::move(copy));
}

std::unique_ptr<ForwardTagsBlock> ForwardTagsMessageC::TakeRecord() {
    std::unique_ptr<ForwardTagsBlock> record(reinterpret_cast<ForwardTagsBlock*>(GetValue()));
    // Zeroed so the destructor won't delete what the caller now owns; a second call returns null.
    SetValue(0);
    return record;
}
