// Command block fields: big-endian numbers, bit runs and raw bytes read and written in place.
#include "devicecommands/SDKCmdFieldC.h"

#include <array>
#include <cstring>

namespace {

// The shift table: for each mask the position of its lowest set bit when the set bits form one
// unbroken run, else the invalid mark.
constexpr std::array<BYTE, 256> MakeShiftTable() {
    std::array<BYTE, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        // Stays for 0, for which the search below would find no set bit to stop at, and for broken
        // runs.
        table[mask] = SDKCmdFieldC::InvalidMask;
        if (mask == 0)
            continue;
        unsigned shift = 0;
        while (((mask >> shift) & 1u) == 0)
            ++shift;
        // Mask 0x38 gives shift 3 and run 7, and 7 & 8 is 0, so 3 is stored; mask 0x28 gives run
        // 5, and 5 & 6 is 4, so it stays invalid.
        const unsigned run = mask >> shift;
        if ((run & (run + 1)) == 0)  // 0b0..01..1
            table[mask] = static_cast<BYTE>(shift);
    }
    return table;
}

constexpr std::array<BYTE, 256> ShiftTable = MakeShiftTable();

}  // namespace

// data_ is left to SDKCmdC::Initialize, which points it into the block's buffer; no getter or
// setter may run before that. Name and default bytes are kept as pointers and have to stay valid.
SDKCmdFieldC::SDKCmdFieldC(Kind kind, LONG size, BYTE mask, const char* name, DWORD defaultValue,
                           const BYTE* defaultBytes)
    : kind_(kind),
      size_(size),
      mask_(mask),
      name_(name),
      default_(defaultValue),
      defaultBytes_(defaultBytes) {}

SDKCmdFieldC SDKCmdFieldC::Byte(const char* name, DWORD defaultValue) {
    return SDKCmdFieldC(ByteField, 1, 0, name, defaultValue, nullptr);
}

SDKCmdFieldC SDKCmdFieldC::Word(const char* name, DWORD defaultValue) {
    return SDKCmdFieldC(WordField, 2, 0, name, defaultValue, nullptr);
}

SDKCmdFieldC SDKCmdFieldC::Triple(const char* name, DWORD defaultValue) {
    return SDKCmdFieldC(TripleField, 3, 0, name, defaultValue, nullptr);
}

SDKCmdFieldC SDKCmdFieldC::Dword(const char* name, DWORD defaultValue) {
    return SDKCmdFieldC(DwordField, 4, 0, name, defaultValue, nullptr);
}

SDKCmdFieldC SDKCmdFieldC::BitField() {
    return SDKCmdFieldC(BitFieldByte, 1, 0, "bitfield", 0, nullptr);
}

// Size 0 makes the run share the byte declared before it, and several runs can follow one
// BitField().
SDKCmdFieldC SDKCmdFieldC::Bits(const char* name, BYTE mask, DWORD defaultValue) {
    return SDKCmdFieldC(BitsField, 0, mask, name, defaultValue, nullptr);
}

// defaultBytes must hold at least size bytes; null stands for zeros.
SDKCmdFieldC SDKCmdFieldC::Raw(const char* name, LONG size, const BYTE* defaultBytes) {
    return SDKCmdFieldC(RawField, size, 0, name, 0, defaultBytes);
}

SDKCmdFieldC SDKCmdFieldC::End() {
    return SDKCmdFieldC(EndOfFields, 0, 0, "", 0, nullptr);
}

BYTE SDKCmdFieldC::ShiftOf(BYTE mask) {
    return ShiftTable[mask];
}

BYTE SDKCmdFieldC::GetByte() const {
    return data_[0];
}

// Higher bits are dropped: 0x1FF stores 0xFF.
SDKCmdFieldC& SDKCmdFieldC::SetByte(DWORD value) {
    data_[0] = static_cast<BYTE>(value);
    return *this;
}

// The high byte comes first whatever the host's order: 0x12, 0x34 read as 0x1234.
DWORD SDKCmdFieldC::GetWord() const {
    return (DWORD{data_[0]} << 8) | data_[1];
}

SDKCmdFieldC& SDKCmdFieldC::SetWord(DWORD value) {
    data_[0] = static_cast<BYTE>(value >> 8);
    data_[1] = static_cast<BYTE>(value);
    return *this;
}

DWORD SDKCmdFieldC::GetTriple() const {
    return (DWORD{data_[0]} << 16) | (DWORD{data_[1]} << 8) | data_[2];
}

// Keeps the low 24 bits: 0x01020304 stores 02 03 04.
SDKCmdFieldC& SDKCmdFieldC::SetTriple(DWORD value) {
    data_[0] = static_cast<BYTE>(value >> 16);
    data_[1] = static_cast<BYTE>(value >> 8);
    data_[2] = static_cast<BYTE>(value);
    return *this;
}

DWORD SDKCmdFieldC::GetDword() const {
    // Without the widening to DWORD a first byte of 0x80 or more would be shifted into the sign
    // bit of an int.
    return (DWORD{data_[0]} << 24) | (DWORD{data_[1]} << 16) | (DWORD{data_[2]} << 8) | data_[3];
}

SDKCmdFieldC& SDKCmdFieldC::SetDword(DWORD value) {
    data_[0] = static_cast<BYTE>(value >> 24);
    data_[1] = static_cast<BYTE>(value >> 16);
    data_[2] = static_cast<BYTE>(value >> 8);
    data_[3] = static_cast<BYTE>(value);
    return *this;
}

// An invalid mask was set to 0 at initialisation: the field reads 0 and ignores writes.
DWORD SDKCmdFieldC::GetBits() const {
    if (mask_ == 0)
        return 0;
    // Byte 0xB6 under mask 0x38 leaves 0x30, shifted by 3 to 6.
    return static_cast<DWORD>(data_[0] & mask_) >> ShiftOf(mask_);
}

SDKCmdFieldC& SDKCmdFieldC::SetBits(DWORD value) {
    if (mask_ == 0)
        return *this;
    // Value 5 under mask 0x38 becomes 0x28 and turns byte 0xB6 into 0xAE, the other bits
    // unchanged. A value too wide for the run loses its upper bits: 9 is stored as 1.
    const BYTE bits = static_cast<BYTE>((value << ShiftOf(mask_)) & mask_);
    data_[0] = static_cast<BYTE>((data_[0] & ~mask_) | bits);
    return *this;
}

SDKCmdFieldC& SDKCmdFieldC::SetDefault() {
    switch (kind_) {
        case ByteField:
            return SetByte(default_);
        case WordField:
            return SetWord(default_);
        case TripleField:
            return SetTriple(default_);
        case DwordField:
            return SetDword(default_);
        case BitFieldByte:
            // Clears the runs that share this byte too, so their own defaults have to be set
            // afterwards, as the declaration order does.
            return SetByte(0);
        case BitsField:
            return SetBits(default_);
        case RawField:
        case RawFieldAlternative:
            if (defaultBytes_ != nullptr)
                std::memcpy(data_, defaultBytes_, static_cast<size_t>(size_));
            else
                std::memset(data_, 0, static_cast<size_t>(size_));
            return *this;
        case EndOfFields:
            break;
    }
    return *this;
}
