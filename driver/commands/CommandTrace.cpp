// The command trace of the driver log and the command layer's throw lines.
#include "commands/CommandTrace.h"

#include <cstdio>

#include "devicecommands/SDKCmdC.h"
#include "logs/DriverLog.h"
#include "logs/DriverLogSwitches.h"

namespace tovex::commands {

namespace {

// Three characters and the terminator fill `digits` exactly, so a longer format needs a larger
// buffer. The blank follows the last byte too.
void AppendHex(std::string& text, const BYTE* bytes, LONG count) {
    char digits[4];
    for (LONG index = 0; index < count; ++index) {
        std::snprintf(digits, sizeof digits, "%02X ", static_cast<unsigned>(bytes[index]));
        text += digits;
    }
}

}  // namespace

// Null `bytes` or a count of zero or less adds no digits, yet a null target still sends its line,
// then empty, to the log.
void FormatHexBytes(std::string* target, const BYTE* bytes, LONG count) {
    std::string own;
    std::string& text = target != nullptr ? *target : own;
    if (bytes != nullptr && count > 0) {
        if (count <= TraceWholeLimit) {
            AppendHex(text, bytes, count);
        } else {
            // Head and tail add up to the whole limit, so they cannot overlap: of 200 bytes, 0 to
            // 117 and 190 to 199 are shown and 72 are left out.
            AppendHex(text, bytes, TraceHeadBytes);
            text += "... ";
            AppendHex(text, bytes + (count - TraceTailBytes), TraceTailBytes);
        }
    }
    if (target == nullptr)
        WriteDriverLog(text.c_str());
}

void TraceScsiBytes(const BYTE* bytes, LONG count, char letter) {
    std::string line = "SCSI: ";
    if (letter != 0) {
        line += letter;
        line += ": ";
    }
    FormatHexBytes(&line, bytes, count);
    WriteDriverLog(line.c_str());
}

void TraceScsiBlock(const SDKCmdC& block, LONG count, char letter) {
    if (count == 0 || count > block.GetSize())
        count = block.GetSize();
    std::string line = "SCSI: ";
    if (letter != 0) {
        line += letter;
        line += ": ";
    }
    line += block.GetName();
    line += ": ";
    FormatHexBytes(&line, block.GetBuffer(), count);
    WriteDriverLog(line.c_str());
}

// The tests depend on their order: the second relies on codes up to 0x1F having returned already.
// 0x1C gives 6, 0x28 gives 10, 0xD8 gives 6 and 0xA8 gives 12.
LONG GetCdbLength(const BYTE* cdb) {
    const BYTE code = cdb[0];
    if (code <= 0x1F || (code >= 0xC0 && code <= 0xDF))
        return 6;
    if (code <= 0x3F || (code >= 0xE0 && code <= 0xEF))
        return 10;
    return 12;
}

void LogThrowLine(const char* source, int line, LONG code) {
    DriverLogPrintf("%s(%d) : throw %d", source, line, static_cast<int>(code));
}

}  // namespace tovex::commands
