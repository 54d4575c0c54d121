// The Tovex's DEFINE SCAN MODE pages (the command block is the driver class's DefineScanModeCDB):
// the scan-mode page 0x32 (sides, flatbed, automatic size, batch feeding, separation, colour
// enhancement), the drop-out page 0x36 (edge emphasis, ASC level, drop-out and emphasis colours)
// and the add-on page 0x30 (double-feed, staple, re-sampling and the other add-on functions);
// and its GET SCAN MODE (0xD5) with the imprinter page (0x34).
#pragma once

#include "devicecommands/SDKCmdC.h"

namespace VobCommands {

// Builds the byte layouts of three outgoing mode pages, one six-byte query command and the data
// block that answers it. Each class hands SDKCmdC a name and an ordered field list; the order
// fixes both the place of a value in the block and the index its accessor passes to Field. A
// BitField entry opens one shared byte, and the Bits entries after it name masks within that byte.
// Markers and reserved runs count as fields too, so inserting, removing or reordering an entry
// means renumbering the accessors below it. Accessors return references, so callers change the
// block in place.
class DefineScanModeData : public SDKCmdC {
public:
    // The page length counts the bytes after itself: 1 + 1 + 2 + 1 + 1 + 2 + 1 + 2 + 3 = 14. With
    // the four header bytes, the page-code byte and the length byte the block is 20 bytes. A
    // change in the width of a field must be matched in this number. BATCH and BothScanMode start
    // at 1, so a caller that wants them off has to clear them.
    DefineScanModeData()
        : SDKCmdC("DefineScanModeData", {SDKCmdFieldC::Raw("reserved_1617", 3),
                                         SDKCmdFieldC::Byte("BlockDescriptorLength"),
                                         SDKCmdFieldC::BitField(),
                                         SDKCmdFieldC::Bits("Renewal", 0x80),
                                         SDKCmdFieldC::Bits("PageCode", 0x3F, 0x32),
                                         SDKCmdFieldC::Byte("PageLength", 14),
                                         SDKCmdFieldC::Byte("ScanSide"),
                                         SDKCmdFieldC::Byte("BothScanMode", 1),
                                         SDKCmdFieldC::Raw("reserved_1626", 2),
                                         SDKCmdFieldC::BitField(),
                                         SDKCmdFieldC::Bits("Biz", 0x08),
                                         SDKCmdFieldC::Bits("Platen", 0x10),
                                         SDKCmdFieldC::Bits("AUTO_SIZE", 0x20),
                                         SDKCmdFieldC::Bits("BATCH", 0x40, 1),
                                         SDKCmdFieldC::Bits("MF", 0x80),
                                         SDKCmdFieldC::Raw("reserved_1634", 1),
                                         SDKCmdFieldC::Word("MaximumNumberOfDocumentsInBatchMode"),
                                         SDKCmdFieldC::BitField(),
                                         SDKCmdFieldC::Bits("Separation", 0x80),
                                         SDKCmdFieldC::Bits("EnhancedColor", 0x40),
                                         SDKCmdFieldC::Bits("Mixture", 0x08),
                                         SDKCmdFieldC::Word("AmountOfMargin"),
                                         SDKCmdFieldC::Raw("reserved_1642", 3)}) {}
    // Index 3, because the reserved run, the descriptor length and the BitField marker take 0 to
    // 2. The bit shares its byte with the page code: set, the byte is 0xB2, and clear, it is 0x32.
    SDKCmdFieldC& Renewal() { return Field(3); }
    SDKCmdFieldC& ScanSide() { return Field(6); }
    // Index and byte offset part here. The marker at index 9 opens byte 10, and Biz, Platen,
    // AUTO_SIZE, BATCH and MF (10 to 14) all live in that byte. AUTO_SIZE and BATCH together give
    // 0x20 + 0x40 = 0x60.
    SDKCmdFieldC& Platen() { return Field(11); }
    SDKCmdFieldC& AUTO_SIZE() { return Field(12); }
    SDKCmdFieldC& BATCH() { return Field(13); }
    SDKCmdFieldC& MF() { return Field(14); }
    // Two bytes wide, at offsets 12 and 13, so the count can range from 0 to 65535.
    SDKCmdFieldC& MaximumNumberOfDocumentsInBatchMode() { return Field(16); }
    // Starts a second flag byte, at offset 14; the marker at index 17 keeps these bits apart from
    // the BATCH group.
    SDKCmdFieldC& Separation() { return Field(18); }
    SDKCmdFieldC& EnhancedColor() { return Field(19); }
};

// Has the same 20-byte frame as the scan-mode page, but its own page code and field order, so an
// index from one class must not be carried over to the other.
class DefineScanModeDataDropOut : public SDKCmdC {
public:
    // The 14 bytes counted here are five single bytes from the first reserved one to the last, six
    // colour and filter bytes, one flag byte and two reserved bytes.
    DefineScanModeDataDropOut()
        : SDKCmdC("DefineScanModeDataDropOut", {SDKCmdFieldC::Raw("reserved_1725", 3),
                                                SDKCmdFieldC::Byte("BlockDescriptorLength"),
                                                SDKCmdFieldC::BitField(),
                                                SDKCmdFieldC::Bits("Renewal", 0x80),
                                                SDKCmdFieldC::Bits("DropOutPageCode", 0x3F, 0x36),
                                                SDKCmdFieldC::Byte("DropOutPageLength", 14),
                                                SDKCmdFieldC::Raw("reserved_1732", 1),
                                                SDKCmdFieldC::Byte("EdgeEmphasisIntensity"),
                                                SDKCmdFieldC::Raw("reserved_1734", 1),
                                                SDKCmdFieldC::Byte("AEIntensity"),
                                                SDKCmdFieldC::Raw("reserved_1736", 1),
                                                SDKCmdFieldC::Byte("FrontDropOutColor"),
                                                SDKCmdFieldC::Byte("BackDropOutColor"),
                                                SDKCmdFieldC::Byte("FrontEmphasisColor"),
                                                SDKCmdFieldC::Byte("BackEmphasisColor"),
                                                SDKCmdFieldC::Byte("FrontFilterMode"),
                                                SDKCmdFieldC::Byte("BackFilterMode"),
                                                SDKCmdFieldC::BitField(),
                                                SDKCmdFieldC::Bits("TextEmphasis", 0x10),
                                                SDKCmdFieldC::Bits("ComplementThinLine", 0x08),
                                                SDKCmdFieldC::Bits("EraseNotch", 0x04),
                                                SDKCmdFieldC::Bits("EraseWhiteDot", 0x02),
                                                SDKCmdFieldC::Bits("EraseBlackDot", 0x01),
                                                SDKCmdFieldC::Raw("reserved_1750", 2)}) {}
    SDKCmdFieldC& Renewal() { return Field(3); }
    // The reserved single bytes at 6, 8 and 10 are fields of their own, which is why the two
    // intensities sit at 7 and 9 and the colours start at 11.
    SDKCmdFieldC& EdgeEmphasisIntensity() { return Field(7); }
    SDKCmdFieldC& AEIntensity() { return Field(9); }
    // The colours run front then back for drop-out, then front then back for emphasis. Each side
    // has its own byte, so setting the front leaves the back as it was.
    SDKCmdFieldC& FrontDropOutColor() { return Field(11); }
    SDKCmdFieldC& BackDropOutColor() { return Field(12); }
    SDKCmdFieldC& FrontEmphasisColor() { return Field(13); }
    SDKCmdFieldC& BackEmphasisColor() { return Field(14); }
};

// Nearly all of its content is single-bit switches, packed into four consecutive bytes at offsets
// 6 to 9.
class DefineScanModeDataAddon : public SDKCmdC {
public:
    // This page declares no Renewal bit, so the page code is field 3 and the length field 4, one
    // lower than in the other two pages. The length is four flag bytes plus ten reserved bytes, 14
    // in all.
    DefineScanModeDataAddon()
        : SDKCmdC("DefineScanModeDataAddon", {SDKCmdFieldC::Raw("reserved_3210", 3),
                                              SDKCmdFieldC::Byte("BlockDescriptorLength"),
                                              SDKCmdFieldC::BitField(),
                                              SDKCmdFieldC::Bits("AddOnPageCode", 0x3F, 0x30),
                                              SDKCmdFieldC::Byte("AddOnPageLength", 14),
                                              SDKCmdFieldC::BitField(),
                                              SDKCmdFieldC::Bits("Imprinter", 0x01),
                                              SDKCmdFieldC::Bits("Addon", 0x02),
                                              SDKCmdFieldC::Bits("Endorser", 0x04),
                                              SDKCmdFieldC::BitField(),
                                              SDKCmdFieldC::Bits("DFDlength", 0x01),
                                              SDKCmdFieldC::Bits("DFDthickness", 0x02),
                                              SDKCmdFieldC::Bits("DFDultrasonic", 0x04),
                                              SDKCmdFieldC::Bits("StapleDetect", 0x10),
                                              SDKCmdFieldC::Bits("Deskew", 0x20),
                                              SDKCmdFieldC::BitField(),
                                              SDKCmdFieldC::Bits("Barcode", 0x01),
                                              SDKCmdFieldC::Bits("Patchcode", 0x02),
                                              SDKCmdFieldC::Bits("MICREnable", 0x04),
                                              SDKCmdFieldC::BitField(),
                                              SDKCmdFieldC::Bits("ReSamplingTraditional", 0x01),
                                              SDKCmdFieldC::Bits("VerifyScan", 0x02),
                                              SDKCmdFieldC::Bits("AutoNewFile", 0x04),
                                              SDKCmdFieldC::Bits("ReSampling", 0x08),
                                              SDKCmdFieldC::Bits("ContinueScan", 0x10),
                                              SDKCmdFieldC::Raw("reserved_3230", 10)}) {}
    SDKCmdFieldC& Imprinter() { return Field(6); }
    SDKCmdFieldC& Addon() { return Field(7); }
    SDKCmdFieldC& Endorser() { return Field(8); }
    // The three double-feed methods are independent bits and can be combined: length with
    // ultrasonic gives 0x01 + 0x04 = 0x05, and StapleDetect added to them makes 0x15.
    SDKCmdFieldC& DFDlength() { return Field(10); }
    SDKCmdFieldC& DFDthickness() { return Field(11); }
    SDKCmdFieldC& DFDultrasonic() { return Field(12); }
    SDKCmdFieldC& StapleDetect() { return Field(13); }
    SDKCmdFieldC& Deskew() { return Field(14); }
    // Index 15 is the marker that opens this byte, so the numbering skips from Deskew at 14 to 16
    // here.
    SDKCmdFieldC& Barcode() { return Field(16); }
    SDKCmdFieldC& Patchcode() { return Field(17); }
    SDKCmdFieldC& MICREnable() { return Field(18); }
    // A different bit from ReSampling at index 23: this one is 0x01 and that one 0x08 of the same
    // byte, so setting one does not set the other.
    SDKCmdFieldC& ReSamplingTraditional() { return Field(20); }
    SDKCmdFieldC& VerifyScan() { return Field(21); }
    SDKCmdFieldC& AutoNewFile() { return Field(22); }
    SDKCmdFieldC& ReSampling() { return Field(23); }
    SDKCmdFieldC& ContinueScan() { return Field(24); }
};

// Asks for the page that GetScanModeDataAddonImprinter describes; page code 0x34 appears in both
// and has to agree.
class GetScanModeCDB : public SDKCmdC {
public:
    // The defaults already form a complete command, D5 10 34 00 5A 00, so no accessors are
    // declared. The 90 (0x5A) is the size of the whole reply: 4 header bytes, 2 for page code and
    // length, and 84 of page data.
    GetScanModeCDB()
        : SDKCmdC(
              "GetScanModeCDB",
              {SDKCmdFieldC::Byte("OperationCode", 0xD5), SDKCmdFieldC::BitField(),
               SDKCmdFieldC::Bits("PF", 0x10, 1), SDKCmdFieldC::Bits("LUN", 0xE0),
               SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("PageCode", 0x3F, 0x34),
               SDKCmdFieldC::Raw("reserved_3252", 1), SDKCmdFieldC::Byte("ParameterListLength", 90),
               SDKCmdFieldC::BitField(), SDKCmdFieldC::Bits("Link", 0x01),
               SDKCmdFieldC::Bits("Flag", 0x02), SDKCmdFieldC::Bits("VendorUnique", 0xC0)}) {}
};

class GetScanModeDataAddonImprinter : public SDKCmdC {
public:
    // Changing this size also changes the page length, which is 64 + 20 = 84, and the 90 bytes
    // requested by GetScanModeCDB. Both are written as plain numbers and do not follow this
    // constant.
    static constexpr LONG TextBytes = 64;

    // After the text come 20 bytes: two offsets of 2 each, the timing, one byte shared by
    // rotation, format and font, the print order, four counter bytes, a reserved byte, four bytes
    // for the second counter and four reserved.
    GetScanModeDataAddonImprinter()
        : SDKCmdC("GetScanModeDataAddonImprinter",
                  {SDKCmdFieldC::Raw("reserved_3262", 3),
                   SDKCmdFieldC::Byte("BlockDescriptorLength"),
                   SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("ImprinterPageCode", 0x3F, 0x34),
                   SDKCmdFieldC::Byte("ImprinterPageLength", 84),
                   SDKCmdFieldC::Raw("String", TextBytes),
                   SDKCmdFieldC::Word("XoffsetPrintPosition"),
                   SDKCmdFieldC::Word("YoffsetPrintPosition"),
                   SDKCmdFieldC::Byte("PrintTiming"),
                   SDKCmdFieldC::BitField(),
                   SDKCmdFieldC::Bits("CharacterRotation", 0x0F),
                   SDKCmdFieldC::Bits("Format", 0x30),
                   SDKCmdFieldC::Bits("Font", 0xC0),
                   SDKCmdFieldC::Byte("PrintOrderStrings"),
                   SDKCmdFieldC::Byte("CountupTimingCounter"),
                   SDKCmdFieldC::Byte("CountupAmountCounter"),
                   SDKCmdFieldC::Byte("ResetTimingCounter"),
                   SDKCmdFieldC::Byte("ResetValueCounter"),
                   SDKCmdFieldC::Raw("reserved_3290", 1),
                   SDKCmdFieldC::Byte("CountupTimingCounter2"),
                   SDKCmdFieldC::Byte("CountupAmountCounter2"),
                   SDKCmdFieldC::Byte("ResetTimingCounter2"),
                   SDKCmdFieldC::Byte("ResetValueCounter2"),
                   SDKCmdFieldC::Raw("reserved_3295", 4)}) {}
    // The text occupies offsets 6 to 69 of the reply as a fixed raw run, so a reader should take
    // TextBytes as its upper bound.
    SDKCmdFieldC& String() { return Field(5); }
};

}  // namespace VobCommands
