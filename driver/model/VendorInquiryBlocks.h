// The Tovex's INQUIRY of the vendor page 0xF0: the driver class's command asking for 40 bytes,
// the data block of 39 (the page's last byte is not read) with the scanner's three option bytes.
#pragma once

#include "devicecommands/SDKCmdC.h"

namespace VobCommands {

// The bytes the model's INQUIRY asks for in the driver class's command
// (ScannerInformation::InquiryCDB), which asks for 30.
inline constexpr DWORD InquiryAllocationLength = 40;

// The reply is described by an ordered field list handed to SDKCmdC, and each accessor picks its
// field by position in that list. Inserting, removing or reordering an entry shifts every later
// index, so the numbers below must change with it.
class pInquiryData : public SDKCmdC {
public:
    // The entries add up to the 39 bytes: the BitField entry stands for one byte, and the two Bits
    // entries after it are masks within that byte and add none. The reserved entries must stay,
    // since they hold the later fields at their offsets.
    pInquiryData()
        : SDKCmdC("pInquiryData", {SDKCmdFieldC::Byte("PeripheralDeviceType"),
                                   SDKCmdFieldC::Byte("PageNumber"),
                                   SDKCmdFieldC::Byte("JIS_Version"),
                                   SDKCmdFieldC::Raw("reserved_2939", 1),
                                   SDKCmdFieldC::Byte("PageLength"),
                                   SDKCmdFieldC::Word("Basic_X_Resolution"),
                                   SDKCmdFieldC::Word("Basic_Y_Resolution"),
                                   SDKCmdFieldC::BitField(),
                                   SDKCmdFieldC::Bits("ResStepY", 0x0F),
                                   SDKCmdFieldC::Bits("ResStepX", 0xF0),
                                   SDKCmdFieldC::Word("Maximum_X_Resolution"),
                                   SDKCmdFieldC::Word("Maximum_Y_Resolution"),
                                   SDKCmdFieldC::Word("Minimum_X_Resolution"),
                                   SDKCmdFieldC::Word("Minimum_Y_Resolution"),
                                   SDKCmdFieldC::Word("StandardResolution"),
                                   SDKCmdFieldC::Dword("WindowWidth"),
                                   SDKCmdFieldC::Dword("WindowLength"),
                                   SDKCmdFieldC::Byte("Function"),
                                   SDKCmdFieldC::Byte("InstalledOption1"),
                                   SDKCmdFieldC::Byte("InstalledOption2"),
                                   SDKCmdFieldC::Byte("InstalledOption3"),
                                   SDKCmdFieldC::Raw("reserved_2958", 1),
                                   SDKCmdFieldC::Dword("SDRAMSize"),
                                   SDKCmdFieldC::Byte("CompressionFunction"),
                                   SDKCmdFieldC::Raw("reserved_2961", 1)}) {}
    // The ScannerInquiryInfo value of this name is the divisor in GetMaxWidthPixelsAt, which
    // throws when it is zero.
    SDKCmdFieldC& Basic_X_Resolution() { return Field(5); }
    SDKCmdFieldC& Basic_Y_Resolution() { return Field(6); }
    // Index 7 is the BitField entry itself, so the numbering skips from 6 to 8.
    SDKCmdFieldC& ResStepY() { return Field(8); }
    SDKCmdFieldC& ResStepX() { return Field(9); }
    SDKCmdFieldC& Maximum_X_Resolution() { return Field(10); }
    SDKCmdFieldC& Maximum_Y_Resolution() { return Field(11); }
    SDKCmdFieldC& Minimum_X_Resolution() { return Field(12); }
    SDKCmdFieldC& Minimum_Y_Resolution() { return Field(13); }
    SDKCmdFieldC& StandardResolution() { return Field(14); }
    // Four bytes, at offsets 20 to 23, where the resolutions take two.
    SDKCmdFieldC& WindowWidth() { return Field(15); }
    SDKCmdFieldC& WindowLength() { return Field(16); }
    SDKCmdFieldC& Function() { return Field(17); }
    // Offset 29, the last byte that a 30-byte request would still bring; the next two option
    // bytes, at 30 and 31, need the longer allocation.
    SDKCmdFieldC& InstalledOption1() { return Field(18); }
    SDKCmdFieldC& InstalledOption2() { return Field(19); }
    // Index 21 behind this one is a reserved byte, so an accessor for SDRAMSize would use 22.
    SDKCmdFieldC& InstalledOption3() { return Field(20); }
};

}  // namespace VobCommands
