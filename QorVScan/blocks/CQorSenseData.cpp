// Sense data: the 14-byte record, its fields and the key-and-code helpers.
#include "blocks/CQorSenseData.h"

#include <cstring>
#include <vector>

namespace {

// The rows stand in the order of the Field enum, whose values pick them: row 5 is ILI (byte 2,
// mask 0x20), row 10 is ASC (byte 12). A row added or moved here needs the same change in the
// enum.
constexpr QorFieldDescriptor kSenseData[] = {
    {QOR_FIELD_BITS, 0, 0x80}, {QOR_FIELD_BITS, 0, 0x7F}, {QOR_FIELD_BYTE, 1, 0},
    {QOR_FIELD_BITS, 2, 0x80}, {QOR_FIELD_BITS, 2, 0x40}, {QOR_FIELD_BITS, 2, 0x20},
    {QOR_FIELD_BITS, 2, 0x0F}, {QOR_FIELD_DWORD, 3, 0},   {QOR_FIELD_BYTE, 7, 0},
    {QOR_FIELD_DWORD, 8, 0},   {QOR_FIELD_BYTE, 12, 0},   {QOR_FIELD_BYTE, 13, 0}};

// F0 gives Valid = 1 and ErrorCode = 0x70; the 13 bytes not listed are zero.
constexpr BYTE kStartSense[CQorSenseData::kLength] = {0xF0};

}  // namespace

CQorSenseData::CQorSenseData() : CQorFieldBlock(kSenseData) {
    Assign(kStartSense, sizeof kStartSense);
}

// Each field is written before the results are combined, so one failure does not keep the others
// from being set. Code 0x2900 gives ASC 0x29 and ASCQ 0x00.
bool CQorSenseData::SetSenseKeyAndCode(DWORD senseKey, WORD code) {
    const bool ili = SetDataContent(ILI, 0);
    const bool key = SetDataContent(SenseKey, senseKey);
    const bool asc = SetDataContent(ASC, code >> 8);
    const bool ascq = SetDataContent(ASCQ, code & 0xFF);
    return ili && key && asc && ascq;
}

bool CQorSenseData::GetSenseKeyAndCode(DWORD* senseKey, WORD* code) {
    if (senseKey != nullptr)
        *senseKey = GetDataContent(SenseKey);
    if (code != nullptr)
        *code = static_cast<WORD>((GetDataContent(ASC) << 8) | GetDataContent(ASCQ));
    return true;
}

bool CQorSenseData::IsSenseCode(DWORD senseKey, WORD code) {
    DWORD key = 0;
    WORD found = 0;
    GetSenseKeyAndCode(&key, &found);
    return key == senseKey && found == code;
}

bool CQorSenseData::IsUnitAttentionReset() {
    return IsSenseCode(6, 0x2900);
}

bool CQorSenseData::AssignSense(const BYTE* data, DWORD count) {
    if (data == nullptr || count == 0)
        return false;
    // Longer data are kept whole, not cut to 14 bytes.
    if (count >= kLength)
        return Assign(data, count);
    BYTE padded[kLength] = {};
    std::memcpy(padded, data, count);
    return Assign(padded, kLength);
}
