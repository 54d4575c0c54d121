// RECEIVE DIAGNOSTIC RESULTS, through which the driver reads the scanner's own code of a
// hardware error, and the maker's error-message library that turns such a code into the text
// the user sees.
#pragma once

#include <windows.h>

#include "devicecommands/SDKCmdC.h"

class ReceiveDiagnosticResultsCDB : public SDKCmdC {
public:
    ReceiveDiagnosticResultsCDB()
        : SDKCmdC("ReceiveDiagnosticResultsCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x1C), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Raw("reserved_2558", 1),
                   SDKCmdFieldC::Word("TransferLength", 8), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("VendorUnique", 0xC0), SDKCmdFieldC::Bits("Flag", 0x02),
                   SDKCmdFieldC::Bits("Link", 0x01)}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& LUN() { return Field(2); }
    SDKCmdFieldC& TransferLength() { return Field(4); }
    SDKCmdFieldC& VendorUnique() { return Field(6); }
    SDKCmdFieldC& Flag() { return Field(7); }
    SDKCmdFieldC& Link() { return Field(8); }
};

class ReceiveDiagnosticResultsData : public SDKCmdC {
public:
    ReceiveDiagnosticResultsData()
        : SDKCmdC("ReceiveDiagnosticResultsData",
                  {SDKCmdFieldC::Byte("PageCode", 0x80), SDKCmdFieldC::Raw("reserved_2569", 1),
                   SDKCmdFieldC::Word("PageLength", 4), SDKCmdFieldC::Dword("ErrorCode")}) {}
    SDKCmdFieldC& PageCode() { return Field(0); }
    SDKCmdFieldC& PageLength() { return Field(2); }
    SDKCmdFieldC& ErrorCode() { return Field(3); }
};

// qordrvrerr.dll's one entry: the text of (error code, hardware code), or null. The first
// argument is the driver's run-time context: the module base name the run-time module knows
// the driver by.
typedef LPCSTR(WINAPI* QorGetMessageFunction)(const void* context, LONG error, LONG detail,
                                              LONG reserved);
inline constexpr LPCSTR QorDrvrErrLibraryName = "qordrvrerr.dll";
// The text used when the library has none.
inline constexpr LPCSTR HardwareProblemFormat = "Scanner hardware problem: %03X";
