// The scanner's hardware paper-size detection: READ type 0x80 with identification 0 answers the
// detected rectangle, identification 1 the margins, each as four 32-bit words in 1/1200 inch.
#pragma once

#include "devicecommands/SDKCmdC.h"

namespace ScanFlowCommands {

// READ 0x80 of 16 bytes: `28 00 80 00 00 ii 00 00 10 00`, ii the identification.
class SizeDetectCDB : public SDKCmdC {
public:
    explicit SizeDetectCDB(DWORD identification = 0)
        : SDKCmdC("SizeDetectCDB",
                  {SDKCmdFieldC::Byte("OperationCode", 0x28), SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("LUN", 0xE0), SDKCmdFieldC::Byte("TransferDataType", 0x80),
                   SDKCmdFieldC::Raw("reserved_1", 1),
                   SDKCmdFieldC::Word("TransferIdentification", identification),
                   SDKCmdFieldC::Triple("TransferLength", 16), SDKCmdFieldC::Byte("Control")}) {}
};

// The detected rectangle (UpperLeftX, UpperLeftY, Width, Length) or the margins (Left, Top,
// Right, Bottom): four unsigned big-endian words.
class SizeDetectData : public SDKCmdC {
public:
    SizeDetectData()
        : SDKCmdC("SizeDetectData", {SDKCmdFieldC::Dword("First"), SDKCmdFieldC::Dword("Second"),
                                     SDKCmdFieldC::Dword("Third"), SDKCmdFieldC::Dword("Fourth")}) {
    }
    DWORD Word(size_t index) { return Field(index).GetDword(); }
};

}  // namespace ScanFlowCommands
