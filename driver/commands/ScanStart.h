// The three commands that drive the paper through a batch: DEFINE SCAN MODE (batch mode or
// not), OBJECT POSITION (load, position or eject a sheet) and SCAN (start the windows defined
// before, for the front or both sides).
#pragma once

#include "devicecommands/SDKCmdC.h"

// A six-byte command with a vendor-specific operation code. ParameterListLength must equal the
// size of DefineScanModeData, 20 bytes.
class DefineScanModeCDB : public SDKCmdC {
public:
    DefineScanModeCDB()
        : SDKCmdC(
              "DefineScanModeCDB",
              {SDKCmdFieldC::Byte("OperationCode", 0xD6), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("PF", 0x10, 1), SDKCmdFieldC::Bits("LUN", 0xE0),
               SDKCmdFieldC::Raw("reserved_813", 2), SDKCmdFieldC::Byte("ParameterListLength", 20),
               SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("Link", 0x01),
               SDKCmdFieldC::Bits("Flag", 0x02), SDKCmdFieldC::Bits("VendorUnique", 0xC0)}) {}
    // The indexes here and in the classes below count the entries of the constructor's list, not
    // bytes, and a BitField entry takes one as well. Inserting an entry shifts the index of
    // everything after it.
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& PF() { return Field(2); }
    SDKCmdFieldC& ParameterListLength() { return Field(5); }
};

// A four-byte header followed by one mode page. PageLength counts what comes after itself: 1 + 1 +
// 2 + 1 + 1 + 2 + 6 = 14, which with the page's two leading bytes and the header makes the 20 of
// the command.
class DefineScanModeData : public SDKCmdC {
public:
    DefineScanModeData()
        : SDKCmdC("DefineScanModeData",
                  {SDKCmdFieldC::Raw("reserved_823", 3),
                   SDKCmdFieldC::Byte("BlockDescriptorLength"), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("PageCode", 0x3F, 0x32), SDKCmdFieldC::Byte("PageLength", 14),
                   SDKCmdFieldC::Byte("ScanSide"), SDKCmdFieldC::Byte("Reserved"),
                   SDKCmdFieldC::Raw("reserved_831", 2), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("AUTO_SIZE", 0x20), SDKCmdFieldC::Bits("BATCH", 0x40, 1),
                   SDKCmdFieldC::Bits("MF", 0x80), SDKCmdFieldC::Raw("reserved_837", 1),
                   SDKCmdFieldC::Word("MaximumNumberOfDocumentsInBatchMode"),
                   SDKCmdFieldC::Raw("reserved_839", 6)}) {}
    SDKCmdFieldC& PageCode() { return Field(3); }
    SDKCmdFieldC& AUTO_SIZE() { return Field(9); }
    // Starts as 1, so a block sent untouched asks for batch mode; DefineScanMode overwrites it in
    // either case.
    SDKCmdFieldC& BATCH() { return Field(10); }
    SDKCmdFieldC& MF() { return Field(11); }
};

// A ten-byte command without data. PositionFunction is three bits wide, so it holds 0 to 7, and
// starts as 1.
class ObjectPositionCDB : public SDKCmdC {
public:
    ObjectPositionCDB()
        : SDKCmdC("ObjectPositionCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x31), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("PositionFunction", 0x07, 1), SDKCmdFieldC::Bits("LUN", 0xE0),
                   SDKCmdFieldC::Triple("Count"), SDKCmdFieldC::Raw("reserved_864", 4),
                   SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& PositionFunction() { return Field(2); }
    SDKCmdFieldC& Count() { return Field(4); }
};

// TransferLength is the number of window bytes that follow in ScanData: 1 for one side, 2 for
// both. It must agree with what is really sent.
class ScanCDB : public SDKCmdC {
public:
    ScanCDB()
        : SDKCmdC("ScanCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x1B), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Raw("reserved_894", 1),
                   SDKCmdFieldC::Raw("reserved_895", 1), SDKCmdFieldC::Byte("TransferLength", 1),
                   SDKCmdFieldC::Byte("Control")}) {}
    SDKCmdFieldC& OperationCode() { return Field(0); }
    SDKCmdFieldC& TransferLength() { return Field(5); }
};

// The list of window identifiers to start, one byte each: 0 for the front and 1 for the back.
// Front has to come first, because a one-sided scan sends just the first byte.
class ScanData : public SDKCmdC {
public:
    ScanData()
        : SDKCmdC("ScanData", {SDKCmdFieldC::Byte("Front", 0), SDKCmdFieldC::Byte("Back", 1)}) {}
    SDKCmdFieldC& Front() { return Field(0); }
    SDKCmdFieldC& Back() { return Field(1); }
};
