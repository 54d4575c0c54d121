// The joining step of the framework's data-message list (SDKMsgDataListC::Collect): every
// queued data piece, in queue order, copied into one new data message that ends in a run of
// zero bytes (the zero tail), all under the list's own critical section.
//
// The list class calls it from its Collect with its own section, zero-tail size, owns-pieces
// flag and message factory (CreateSDKMsgDataC). The list must offer GetTotal(), IsEmpty() and
// GetBufferData(wait arguments...); messages offer GetPtr() and GetSize(). The section is
// entered again by the list's own operations, which the recursive critical section allows.
#pragma once

#include <algorithm>
#include <cstring>

#include "helpers/CSectionLock.h"
#include "logs/DriverLog.h"
#include "IsisErrorCodes.h"

template <typename DataList, typename CreateMessage, typename... WaitArguments>
auto CollectDataPieces(DataList& list, CCriticalSection* section, DWORD zeroTail, bool ownsPieces,
                       CreateMessage createMessage, WaitArguments... wait)
    -> decltype(createMessage(DWORD{0})) {
    CSectionLock lock(section);
    DWORD total = list.GetTotal();
    auto* message = createMessage(total + zeroTail);
    if (message == nullptr) {
        DriverLogPrintf("qorutl(201) : PIX_ERR_NOMEM");
        throw static_cast<int>(PIX_ERR_NOMEM);
    }
    LPBYTE start = static_cast<LPBYTE>(message->GetPtr());
    DWORD size = message->GetSize();
    // The pieces fill what lies in front of the zero tail and never more, whatever the total
    // said.
    DWORD room = size >= zeroTail ? size - zeroTail : 0;
    DWORD written = 0;
    while (!list.IsEmpty()) {
        auto* piece = list.GetBufferData(wait...);
        if (piece == nullptr) {
            continue;
        }
        DWORD pieceSize = std::min<DWORD>(piece->GetSize(), room - written);
        if (pieceSize > 0) {
            std::memcpy(start + written, piece->GetPtr(), pieceSize);
            written += pieceSize;
        }
        if (ownsPieces) {
            delete piece;
        }
    }
    std::memset(start + written, 0, size - written);
    return message;
}
