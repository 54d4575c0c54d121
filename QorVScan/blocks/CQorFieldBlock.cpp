// Reading and writing one field of a block by its descriptor, through the byte-field helpers.
#include "blocks/CQorFieldBlock.h"

#include <bit>
#include <span>

#include "base/ByteFields.h"
#include "trace/CQorTrace.h"

namespace {

using tovex::base::ByteFieldOutOfRange;
using tovex::base::FieldFits;

// A view of the block's own memory, not a copy: writes go straight into the block, and a resize or
// free invalidates it.
std::span<std::uint8_t> Bytes(CQorMemoryBlock& block) {
    return {block.GetBuffer(), block.GetSize()};
}

// The negative test must come before the cast, which would turn -1 into a huge index.
const QorFieldDescriptor* Descriptor(QorFieldTable table, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= table.size())
        return nullptr;
    return &table[static_cast<std::size_t>(index)];
}

std::size_t WidthOf(BYTE kind) {
    switch (kind) {
        case QOR_FIELD_DWORD:
            return 4;
        case QOR_FIELD_TRIPLE:
            return 3;
        case QOR_FIELD_WORD:
            return 2;
        default:
            return 1;
    }
}

// For fields that start inside the block but may end outside it. Span indexing checks nothing
// itself, so this runs before a byte of a multi-byte field is touched directly.
void CheckFits(std::size_t size, std::size_t offset, std::size_t width) {
    if (!FieldFits(size, offset, width))
        throw ByteFieldOutOfRange(size, offset, width);
}

}  // namespace

DWORD GetFieldContent(CQorMemoryBlock& block, QorFieldTable table, int index) {
    const QorFieldDescriptor* field = Descriptor(table, index);
    // The offset test also catches an empty block, since every offset is at least its size of 0.
    if (field == nullptr || block.GetBuffer() == nullptr || field->offset >= block.GetSize()) {
        CQorTrace::Get().WriteLine("GetDataContent assert");
        return 0;
    }
    const auto bytes = Bytes(block);
    switch (field->kind) {
        case QOR_FIELD_DWORD:
            return tovex::base::ReadBig32(bytes, field->offset);
        case QOR_FIELD_TRIPLE:
            // In an 8-byte block a triple at offset 6 would need byte 8, so it throws here.
            CheckFits(bytes.size(), field->offset, 3);
            // The first byte is the highest: 01 02 03 reads as 0x010203.
            return (DWORD{bytes[field->offset]} << 16) |
                   tovex::base::ReadBig16(bytes, field->offset + 1u);
        case QOR_FIELD_WORD:
            return tovex::base::ReadBig16(bytes, field->offset);
        case QOR_FIELD_BYTE:
            return bytes[field->offset];
        case QOR_FIELD_BITS:
            // An empty mask has no lowest set bit; countr_zero would return 32, and shifting by
            // that is undefined.
            if (field->mask == 0)
                return 0;
            // Byte 0xA5 under mask 0xF0 gives 0xA0, shifted right by 4 to 0x0A.
            return static_cast<DWORD>(bytes[field->offset] & field->mask) >>
                   std::countr_zero(static_cast<unsigned>(field->mask));
        default:
            return 0;
    }
}

// False means the block is unchanged: each refusal comes before the first byte is stored.
bool SetFieldContent(CQorMemoryBlock& block, QorFieldTable table, int index, DWORD value) {
    const QorFieldDescriptor* field = Descriptor(table, index);
    if (field == nullptr || block.GetBuffer() == nullptr || field->offset >= block.GetSize())
        return false;
    const auto bytes = Bytes(block);
    switch (field->kind) {
        case QOR_FIELD_DWORD:
            tovex::base::WriteBig32(bytes, field->offset, value);
            return true;
        case QOR_FIELD_TRIPLE:
            // Checked before the value, so a field running past the end throws even when the value
            // is too large as well.
            CheckFits(bytes.size(), field->offset, WidthOf(field->kind));
            if (value > 0xFFFFFF)
                return false;
            bytes[field->offset] = static_cast<BYTE>(value >> 16);
            tovex::base::WriteBig16(bytes, field->offset + 1u, static_cast<WORD>(value));
            return true;
        case QOR_FIELD_WORD:
            CheckFits(bytes.size(), field->offset, WidthOf(field->kind));
            if (value > 0xFFFF)
                return false;
            tovex::base::WriteBig16(bytes, field->offset, static_cast<WORD>(value));
            return true;
        case QOR_FIELD_BYTE:
            if (value > 0xFF)
                return false;
            bytes[field->offset] = static_cast<BYTE>(value);
            return true;
        case QOR_FIELD_BITS: {
            // The limit is a whole byte, not the mask's width; bits that do not fit the mask are
            // dropped below, so 9 under mask 0x07 stores 1.
            if (value > 0xFF)
                return false;
            if (field->mask == 0)
                return true;
            const int shift = std::countr_zero(static_cast<unsigned>(field->mask));
            BYTE& target = bytes[field->offset];
            // Clears the field, then inserts the shifted value and keeps the neighbouring bits:
            // value 3 under mask 0x70 turns 0x85 into 0xB5.
            target = static_cast<BYTE>((target & ~field->mask) | ((value << shift) & field->mask));
            return true;
        }
        default:
            return false;
    }
}
