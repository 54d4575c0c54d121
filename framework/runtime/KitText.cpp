// The kit's rotating text buffers.
#include "runtime/KitText.h"

// Advances the thread's index before use, so the buffers go 1, 2, 3, 0.
char* SDKGetTempTextBuffer() {
    constexpr int BufferCount = 4;
    thread_local char buffers[BufferCount][SDKTempTextBufferSize] = {};
    thread_local int last = 0;
    last = (last + 1) % BufferCount;
    return buffers[last];
}
