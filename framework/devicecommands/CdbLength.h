// The length of a SCSI command descriptor block by its opcode group, for callers that give
// none.
#pragma once

#include <windows.h>

// 6, 10 or 12 bytes, or 0 for the groups that have no fixed length (0x60-0x9F).
inline LONG CdbLengthByGroup(BYTE opcode) {
    constexpr LONG lengths[8] = {6, 10, 10, 0, 0, 12, 6, 10};
    return lengths[opcode >> 5];
}
