// The sense data of a failed command and the two constant tables that turn it into the ISIS
// code the application sees: sense key and additional sense code to a code, and a code to the
// code that replaces it and the buffered pages it makes useless.
#pragma once

#include <windows.h>

#include <array>

#include "devicecommands/SDKCmdC.h"

// The 14 bytes the scanner returns after CHECK CONDITION.
class SenseData : public SDKCmdC {
public:
    SenseData()
        : SDKCmdC("SenseData",
                  {SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("ErrorCode", 0x7F),
                   SDKCmdFieldC::Bits("Valid", 0x80), SDKCmdFieldC::Byte("ucSegmentNumber"),
                   SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("SenseKey", 0x0F),
                   SDKCmdFieldC::Bits("ILI", 0x20), SDKCmdFieldC::Bits("EOM", 0x40),
                   SDKCmdFieldC::Bits("Filemark", 0x80), SDKCmdFieldC::Dword("dwInformationBytes"),
                   SDKCmdFieldC::Byte("ucAdditionalSenseLength", 6),
                   SDKCmdFieldC::Dword("dwCommandSpecificInformationBytes"),
                   SDKCmdFieldC::Word("wSenseCodeQualifier")}) {}
    SDKCmdFieldC& ErrorCode() { return Field(1); }
    SDKCmdFieldC& Valid() { return Field(2); }
    SDKCmdFieldC& ucSegmentNumber() { return Field(3); }
    SDKCmdFieldC& SenseKey() { return Field(5); }
    SDKCmdFieldC& ILI() { return Field(6); }
    SDKCmdFieldC& EOM() { return Field(7); }
    SDKCmdFieldC& Filemark() { return Field(8); }
    SDKCmdFieldC& dwInformationBytes() { return Field(9); }
    SDKCmdFieldC& ucAdditionalSenseLength() { return Field(10); }
    SDKCmdFieldC& dwCommandSpecificInformationBytes() { return Field(11); }
    SDKCmdFieldC& wSenseCodeQualifier() { return Field(12); }
};

// The short-transfer code: fewer bytes than asked came; the residual byte count says how many
// are missing.
constexpr LONG PIX_ERR_SHORT_TRANSFER = -4700;
// The hardware error that makes the driver read the scanner's own error code.
constexpr LONG PIX_ERR_HARDWARE = -4431;

struct SenseTableRow {
    LONG senseKey;
    WORD senseCode;  // ASC * 256 + ASCQ; 0 matches any
    LONG code;
};

struct ErrorExecutionRow {
    LONG code;
    LONG eraseFront;
    LONG eraseBack;
    LONG replacement;
};

// Searched in order; the order is part of the tables.
extern const std::array<SenseTableRow, 42> g_SenseTable;
extern const std::array<ErrorExecutionRow, 20> g_ErrorExecutionTable;
