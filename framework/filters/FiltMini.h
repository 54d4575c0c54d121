// The mini filter: the last module of the filter stage's read-back pipes. It turns the ISIS
// driver messages a pipe sends it (window start, tags, data, next page, notices) into queue
// messages on the destination that the pipe's opener attached, and passes each on to its own
// next module through the run-time module.
//
// The destination belongs to the pipe that delivers it with its start-driver message: it is kept
// per module handle, so two drivers of one process that read pages back at the same time never
// receive each other's pages. It is forgotten at the pipe's end-driver message.
#pragma once

#include <windows.h>

#include "IsisHandleBlock.h"

class SDKQueueC;

// What the opener attaches to the mini filter's pipe. It lives as long as the pipe; the mini
// filter counts the data bytes it put on the queue, so that the opener can tell a short
// read-back from a whole page.
struct FiltMiniDestination {
    LONG_PTR reserved = 0;
    SDKQueueC* queue = nullptr;
    DWORD64 dataBytes = 0;
};

// The largest data message the mini filter makes; longer data is cut into pieces of this size.
constexpr DWORD FiltMiniPieceBytes = 4096;

LONG FiltMini(PIXHANDLE module, DWORD message, LONG_PTR parameter1, LONG_PTR parameter2);

// The opener forgets the destination of its mini filter pipe before it closes it.
void FiltMiniForget(PIXHANDLE module);
