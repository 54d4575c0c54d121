// The field tables of the declared blocks, their templates and helpers.
#include "blocks/CQorBlocks.h"

#include <iterator>

namespace {

constexpr QorFieldDescriptor Dword(BYTE offset) {
    return {QOR_FIELD_DWORD, offset, 0};
}
constexpr QorFieldDescriptor Triple(BYTE offset) {
    return {QOR_FIELD_TRIPLE, offset, 0};
}
constexpr QorFieldDescriptor Word(BYTE offset) {
    return {QOR_FIELD_WORD, offset, 0};
}
constexpr QorFieldDescriptor Byte(BYTE offset) {
    return {QOR_FIELD_BYTE, offset, 0};
}
// The mask also fixes the shift: its lowest set bit becomes bit 0 of the value, so 0x40 yields 0
// or 1 and 0x70 yields 0 to 7.
constexpr QorFieldDescriptor Bits(BYTE offset, BYTE mask) {
    return {QOR_FIELD_BITS, offset, mask};
}

// Entry order must match the class's Field enum, because the enum value is the table index; this
// holds for every table here. Kind 5 is no QorFieldKind and offset 32 lies past the six-byte
// command, so Reserved32 reads 0 and refuses writes.
constexpr QorFieldDescriptor kInquiryCDB[] = {Byte(4), {5, 32, 0}};
// Also the table of CQorSendCDB. The last entry covers bytes 4 and 5 and so overlaps the three bit
// fields of byte 4: writing the qualifier 0x8001 makes Byte4Bit7 read 1, and setting a bit field
// afterwards changes the qualifier.
constexpr QorFieldDescriptor kReadCDB[] = {Byte(2),       Bits(4, 0x80), Bits(4, 0x40),
                                           Bits(4, 0x3F), Triple(6),     Word(4)};
constexpr QorFieldDescriptor kReadCDBEx[] = {Byte(0),       Byte(2),   Bits(4, 0x80), Bits(4, 0x40),
                                             Bits(4, 0x3F), Triple(6), Word(4)};
constexpr QorFieldDescriptor kObjectPositionCDB[] = {Bits(1, 0x07)};
// Offsets count from the start of the data, header included, so offset 8 is the first byte of the
// window descriptor. Byte 37 holds two fields, which can be set independently because a bit write
// keeps the bits outside its mask.
constexpr QorFieldDescriptor kWindowData[] = {
    Byte(8),        Word(10), Word(12), Dword(14), Dword(18),     Dword(22), Dword(26),
    Byte(30),       Byte(31), Byte(32), Byte(33),  Byte(34),      Word(35),  Bits(37, 0x70),
    Bits(37, 0x07), Word(38), Byte(40), Byte(41),  Bits(50, 0x08)};
constexpr QorFieldDescriptor kUnitsPage[] = {Word(8)};
constexpr QorFieldDescriptor kScanData[] = {Byte(0), Byte(1)};
constexpr QorFieldDescriptor kRescanData[] = {Byte(0)};
constexpr QorFieldDescriptor kGammaData[] = {Dword(0), Byte(7)};
// Entries 1-4 and 5-8 name the same 16 bytes, so the block holds either a size-detect or a margin
// result. Nothing in the bytes tells which; the caller must know what it asked for.
constexpr QorFieldDescriptor kAreaData[] = {Dword(0), Dword(0), Dword(4), Dword(8), Dword(12),
                                            Dword(0), Dword(4), Dword(8), Dword(12)};
// Byte 9 packs both resolution steps, the high half first: 0x21 reads as 2 and 1.
constexpr QorFieldDescriptor kInquiryPageData[] = {
    Word(5),    Word(7),        Bits(9, 0xF0), Bits(9, 0x0F), Word(10),  Word(12),
    Word(14),   Word(16),       Word(18),      Dword(20),     Dword(24), Byte(28),
    Triple(29), Bits(31, 0x40), Dword(40),     Dword(44)};
// The mask 0x0A of ScanSide belongs to a byte field and is not used.
constexpr QorFieldDescriptor kScanModeData[] = {
    Bits(4, 0x3F),  Bits(6, 0x01),  Bits(6, 0x10),  Bits(7, 0x01),  Bits(7, 0x04),
    Bits(8, 0x04),  Bits(9, 0x08),  Bits(9, 0x10),  Bits(4, 0x80),  {QOR_FIELD_BYTE, 6, 0x0A},
    Byte(7),        Bits(10, 0x80), Bits(10, 0x40), Bits(10, 0x20), Bits(10, 0x10),
    Bits(10, 0x08), Word(12),       Bits(14, 0x80), Bits(14, 0x40), Byte(7),
    Byte(9),        Byte(11),       Byte(12),       Byte(13),       Byte(14),
    Byte(15),       Byte(16),       Bits(17, 0x80), Bits(18, 0x80), Bits(17, 0x40),
    Bits(18, 0x40), Bits(16, 0x01), Byte(19),       Bits(20, 0x80), Bits(22, 0x80),
    Byte(21),       Byte(23)};
// Guards only the number of entries (37), not their order, so a new field must go to the same
// position in the enum and the table. Some entries share a byte, such as 10 and 19 at byte 7:
// which one applies depends on the page in the buffer.
static_assert(std::size(kScanModeData) == SM_LastField + 1);
constexpr QorFieldDescriptor kScanModeCDB[] = {Bits(2, 0x3F), Byte(4)};

constexpr BYTE kInquiryTemplate[] = {0x12, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr BYTE kInquiryVitalTemplate[] = {0x12, 0x01, 0xF0, 0x00, 0x00, 0x00};
// The nine bytes after the operation code are zero-filled by the array's declared size.
constexpr BYTE kReadTemplate[10] = {0x28};
constexpr BYTE kGetScanModeTemplate[] = {0xD5, 0x00, 0x00, 0x00, 0x00, 0x00};

}  // namespace

CQorInquiryCDB::CQorInquiryCDB() : CQorFieldBlock(kInquiryCDB) {
    Assign(kInquiryTemplate, sizeof kInquiryTemplate);
}

// The size test comes first because At throws on an index past the end; a block too short to hold
// the flag counts as a plain inquiry.
bool CQorInquiryCDB::IsEVPD() {
    if (GetSize() < 2)
        return false;
    return (*At(1) & 0x01) != 0;
}

// Replaces the whole command, dropping an allocation length set earlier. IsEVPD is true
// afterwards, as byte 1 becomes 0x01.
bool CQorInquiryCDB::LoadVitalProductForm() {
    return Assign(kInquiryVitalTemplate, sizeof kInquiryVitalTemplate);
}

CQorReadCDB::CQorReadCDB() : CQorFieldBlock(kReadCDB) {}

// Assign resets all ten bytes, so nothing from an earlier command remains. Data type 0x80 with
// qualifier 1 gives 28 00 80 00 00 01 00 00 10 00. A failed write ends the chain and leaves the
// command partly filled.
bool CQorReadCDB::BuildReadCDB(BYTE dataType, WORD qualifier) {
    if (!Assign(kReadTemplate, sizeof kReadTemplate))
        return false;
    DWORD length = 0;
    if (dataType == 0x80)
        length = 16;
    else if (dataType == 0x8C)
        length = 128;
    return SetDataContent(TransferLength, length) && SetDataContent(DataTypeCode, dataType) &&
           SetDataContent(DataTypeQualifier, qualifier);
}

CQorReadCDBEx::CQorReadCDBEx() : CQorFieldBlock(kReadCDBEx) {}
CQorSendCDB::CQorSendCDB() : CQorFieldBlock(kReadCDB) {}
CQorObjectPositionCDB::CQorObjectPositionCDB() : CQorFieldBlock(kObjectPositionCDB) {}
CQorWindowData::CQorWindowData() : CQorFieldBlock(kWindowData) {}

// Identifiers 0 and 1 are the scan windows, 2 and 3 the rescan windows, the front side being the
// even one. An empty block also answers true, since its identifier reads 0.
bool CQorWindowData::IsFrontWindow() {
    const DWORD identifier = GetDataContent(WindowIdentifier);
    return identifier == 0 || identifier == 2;
}

bool CQorWindowData::IsRescanWindow() {
    const DWORD identifier = GetDataContent(WindowIdentifier);
    return identifier == 2 || identifier == 3;
}

bool CQorWindowData::IsHalftone() {
    return GetDataContent(ImageComposition) == 1;
}

bool CQorWindowData::IsColor() {
    return GetDataContent(ImageComposition) == 5;
}

DWORD CQorWindowData::SamplesPerPixel() {
    return IsColor() ? 3 : 1;
}

// The field as stored, not multiplied by SamplesPerPixel.
DWORD CQorWindowData::BitsPerPixelValue() {
    return GetDataContent(BitsPerPixel);
}

// The colour test must precede the writes, which replace the composition. A halftone window does
// not stay halftone: 1 bit turns composition 1 into 0, and 8 bits turn it into 2.
bool CQorWindowData::SetImageKind(DWORD bits) {
    if (IsColor())
        return SetDataContent(BitsPerPixel, bits);
    if (bits == 1)
        return SetDataContent(ImageComposition, 0) && SetDataContent(BitsPerPixel, 1);
    return SetDataContent(ImageComposition, 2) && SetDataContent(BitsPerPixel, bits);
}

// Makes IsColor true, so a later SetImageKind changes only the bit depth.
bool CQorWindowData::SetColor(DWORD bits) {
    return SetDataContent(ImageComposition, 5) && SetDataContent(BitsPerPixel, bits);
}

CQorUnitsPage::CQorUnitsPage() : CQorFieldBlock(kUnitsPage) {}
CQorScanData::CQorScanData() : CQorFieldBlock(kScanData) {}
CQorRescanData::CQorRescanData() : CQorFieldBlock(kRescanData) {}

// An identity table maps each level to itself until the caller overwrites it. FirstWord then reads
// 0x00010203 and Byte7 reads 7.
CQorGammaData::CQorGammaData() : CQorFieldBlock(kGammaData) {
    BYTE identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<BYTE>(i);
    Assign(identity, sizeof identity);
}

CQorAreaData::CQorAreaData() : CQorFieldBlock(kAreaData) {}
CQorInquiryPageData::CQorInquiryPageData() : CQorFieldBlock(kInquiryPageData) {}

// Works on a plain memory block, so scan-mode data needs no class of its own; the table is
// supplied here.
DWORD GetScanModeField(CQorMemoryBlock& block, int index) {
    return GetFieldContent(block, kScanModeData, index);
}

bool SetScanModeField(CQorMemoryBlock& block, int index, DWORD value) {
    return SetFieldContent(block, kScanModeData, index, value);
}

// Side 0 is the front; any other value selects the back.
DWORD GetDropOutColor(CQorMemoryBlock& block, int side) {
    return GetScanModeField(block, side == 0 ? SM_FrontDropOutColor : SM_BackDropOutColor);
}

DWORD GetEmphasisColor(CQorMemoryBlock& block, int side) {
    return GetScanModeField(block, side == 0 ? SM_FrontEmphasisColor : SM_BackEmphasisColor);
}

// Looks at bytes 11 to 14 without checking the page code. Other pages use these bytes too (the
// batch document count is at 12 and 13), so call it only for the page that carries the colours.
bool IsColorProcessingRequested(CQorMemoryBlock& block) {
    return GetScanModeField(block, SM_FrontDropOutColor) != 0 ||
           GetScanModeField(block, SM_BackDropOutColor) != 0 ||
           GetScanModeField(block, SM_FrontEmphasisColor) != 0 ||
           GetScanModeField(block, SM_BackEmphasisColor) != 0;
}

// Call this before setting fields: it sizes the block to six bytes, and an empty block refuses
// every field write.
bool LoadGetScanModeCDB(CQorMemoryBlock& block) {
    return block.Assign(kGetScanModeTemplate, sizeof kGetScanModeTemplate);
}

DWORD GetScanModeCDBField(CQorMemoryBlock& block, int index) {
    return GetFieldContent(block, kScanModeCDB, index);
}

// The page code fills only the low six bits of byte 2; the upper two keep their value.
bool SetScanModeCDBField(CQorMemoryBlock& block, int index, DWORD value) {
    return SetFieldContent(block, kScanModeCDB, index, value);
}
