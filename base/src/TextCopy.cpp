// Bounded text copy.
#include "driverbase/TextCopy.h"

#include <cstring>

char* SDKStrCopyN(char* destination, const char* text, DWORD size) {
    if (destination == nullptr || size == 0) {
        return destination;
    }
    if (text == nullptr || size < 2) {
        destination[0] = '\0';
        return destination;
    }
    const size_t length = std::strlen(text);
    const size_t count = length + 1 <= size ? length : size - 1;
    std::memmove(destination, text, count);
    destination[count] = '\0';
    return destination;
}

char* SDKGetTempTextBuffer() {
    constexpr int BufferCount = 4;
    thread_local char buffers[BufferCount][SDKTempTextBufferSize] = {};
    thread_local int last = 0;
    last = (last + 1) % BufferCount;
    return buffers[last];
}
