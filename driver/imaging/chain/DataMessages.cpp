// The page road's data messages with their allocation retries.
#include "imaging/chain/DataMessages.h"

#include <new>

#include "IsisErrorCodes.h"
#include "buffers/MemoryRetryPolicy.h"
#include "imaging/steps/StepLog.h"
#include "logs/DriverLog.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"

namespace tovex::imaging {

namespace {
// Creates page data messages through a caller-supplied allocator, run inside the shared retry
// policy. Every failed attempt is logged and reported to the policy as null, and only the final
// failure becomes a thrown code. The driver's member function plugs in the real allocator.
constexpr const char* kMessagesSource = "DataMessages";
}  // namespace

SDKMsgDataVarC* CreateDataMessage(DWORD size, DataMessageAllocator allocate) {
    SDKMsgDataVarC* message = AllocateWithRetries(
        [&]() -> SDKMsgDataVarC* {
            DriverLogPrintf("CreateSDKMsgDataC( %d )", static_cast<int>(size));
            SDKMsgDataVarC* created = nullptr;
            try {
                created = allocate(size);
            } catch (const std::bad_alloc&) {
                // An allocator that throws bad_alloc is treated like one that answers null, so
                // both are retried; other exceptions leave the lambda.
                created = nullptr;
            }
            if (created == nullptr) {
                LogStepLine(kMessagesSource, __LINE__, "PIX_ERR_NOMEM");
            }
            return created;
        },
        "retry CreateSDKMsgDataC\r\n");
    if (message != nullptr) {
        return message;
    }
    DriverLogPrintf("%s(%d) : throw %d", kMessagesSource, __LINE__,
                    static_cast<int>(PIX_ERR_NOMEM));
    // Callers therefore never receive null and need a handler for the code instead.
    throw PIX_ERR_NOMEM;
}

}  // namespace tovex::imaging

SDKMsgDataVarC* SDK_DRIVERC::CreateSDKMsgDataC(DWORD size) {
    return tovex::imaging::CreateDataMessage(size, &SDKMsgDataVarC::Create);
}
