// The scan side's data of a benchmark page: the same line again and again, in data messages of
// whole lines, as the driver's reads put them into the scan queue.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "messages/SDKMsgDataC.h"
#include "queues/SDKQueueC.h"

// `lines` copies of `line`, in messages of at most `messageBytes` (never less than one line).
inline void PutPageLines(SDKQueueC& queue, const std::vector<BYTE>& line, LONG lines,
                         DWORD messageBytes) {
    const auto lineBytes = static_cast<DWORD>(line.size());
    const LONG linesPerMessage = std::max<LONG>(static_cast<LONG>(messageBytes / lineBytes), 1);
    for (LONG first = 0; first < lines; first += linesPerMessage) {
        const LONG count = std::min(linesPerMessage, lines - first);
        SDKMsgDataVarC* data = SDKMsgDataVarC::Create(lineBytes * static_cast<DWORD>(count));
        for (LONG index = 0; index < count; ++index) {
            std::memcpy(data->GetPtr() + static_cast<std::size_t>(index) * lineBytes, line.data(),
                        lineBytes);
        }
        queue.PutBuffer(data);
    }
}
