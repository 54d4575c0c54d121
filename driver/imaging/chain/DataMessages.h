// The data messages the page road makes for its page data: header and data in one block, and a
// failed allocation tried again after the memory retry policy's pause instead of failing the
// batch at once.
#pragma once

#include <windows.h>

class SDKMsgDataVarC;

namespace tovex::imaging {

// What makes one message of `size` bytes, null when memory ran out (SDKMsgDataVarC::Create).
using DataMessageAllocator = SDKMsgDataVarC* (*)(DWORD size);

// A message of `size` bytes (its size set). Each failed attempt is followed by the policy's pause
// on the platform clock and "retry CreateSDKMsgDataC" to the debugger output; when every attempt
// of the policy failed, PIX_ERR_NOMEM is thrown.
SDKMsgDataVarC* CreateDataMessage(DWORD size, DataMessageAllocator allocate);

}  // namespace tovex::imaging
