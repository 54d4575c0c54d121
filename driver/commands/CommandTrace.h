// The command trace of the driver log: each command's bytes and its data as one line
// ("SCSI: W: SetWindowCDB: 24 00 ..."), at most 128 bytes shown, and the throw lines the
// command layer writes before it throws an ISIS code.
#pragma once

#include <windows.h>

#include <string>

class SDKCmdC;

namespace tovex::commands {

// Bytes shown in full; above it the first 118, "... " and the last 10.
inline constexpr LONG TraceWholeLimit = 128;
inline constexpr LONG TraceHeadBytes = 118;
inline constexpr LONG TraceTailBytes = 10;

// Appends "%02X " per byte to `target` (shortened above 128 bytes as said). With a null target
// the text is written to the driver log as one line.
void FormatHexBytes(std::string* target, const BYTE* bytes, LONG count);
// "SCSI: %c: " (or "SCSI: " for letter 0) and the bytes, as one driver-log line.
void TraceScsiBytes(const BYTE* bytes, LONG count, char letter);
// "SCSI: %c: %s: " with the block's name and its first `count` bytes (0: its size).
void TraceScsiBlock(const SDKCmdC& block, LONG count, char letter);
// The CDB length the trace shows for raw command bytes: 6, 10 or 12 by the operation code.
LONG GetCdbLength(const BYTE* cdb);
// "<source>(<line>) : throw <code>" to the driver log.
void LogThrowLine(const char* source, int line, LONG code);

}  // namespace tovex::commands
