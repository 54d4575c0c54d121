// The kit's text helpers that the tag classes and the entry points hand texts out with.
#pragma once

#include <windows.h>

#include "base/TextCopy.h"

// Copies the whole text when it fits (size >= length + 1); else, for size < 2, an empty text
// (when size is 1); else the first size - 1 characters and a terminator. A size of 0 writes
// nothing. Returns the destination.
inline char* SDKStrCopyN(char* destination, const char* text, DWORD size) {
    tovex::base::CopyText(destination, size, text);
    return destination;
}

// One of four text buffers of SDKTempTextBufferSize bytes, handed out in turn, for texts that a
// tag hands out and the caller reads at once: a text stays valid until four further calls on
// the same thread. Each thread has its own buffers, so that the scan thread and the
// application's thread never write into each other's texts.
constexpr DWORD SDKTempTextBufferSize = 1024;
char* SDKGetTempTextBuffer();
