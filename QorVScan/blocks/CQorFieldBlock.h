// Blocks read and written field by field: a field descriptor names a kind (0 32-bit, 1 24-bit,
// 2 16-bit big-endian, 3 byte, 4 bits of a byte under a mask) and a place; a block class owns
// one table and addresses its fields by index. A field that starts outside the block reads 0
// (with the trace line "GetDataContent assert") and refuses writes; one that starts inside but
// runs past the end throws tovex::base::ByteFieldOutOfRange, which the command dispatcher
// turns into "not supported". Values too large for their field are refused, not cut.
#pragma once

#include <cstddef>
#include <span>

#include "blocks/CQorMemoryBlock.h"

enum QorFieldKind : BYTE {
    QOR_FIELD_DWORD = 0,
    QOR_FIELD_TRIPLE = 1,
    QOR_FIELD_WORD = 2,
    QOR_FIELD_BYTE = 3,
    QOR_FIELD_BITS = 4,
};

struct QorFieldDescriptor {
    BYTE kind;
    BYTE offset;
    BYTE mask;  // bit fields only
};

using QorFieldTable = std::span<const QorFieldDescriptor>;

// Any object a pipeline tag message carries and owns (the batch's filter, a result block).
class CQorTagObject {
public:
    virtual ~CQorTagObject() = default;
};

// A field of a plain block through a table; an index outside the table reads as a field
// outside the block.
DWORD GetFieldContent(CQorMemoryBlock& block, QorFieldTable table, int index);
bool SetFieldContent(CQorMemoryBlock& block, QorFieldTable table, int index, DWORD value);

class CQorFieldBlock : public CQorMemoryBlock {
public:
    DWORD GetDataContent(int index) { return GetFieldContent(*this, m_fields, index); }
    bool SetDataContent(int index, DWORD value) {
        return SetFieldContent(*this, m_fields, index, value);
    }

protected:
    explicit CQorFieldBlock(QorFieldTable fields) : m_fields(fields) {}

private:
    QorFieldTable m_fields;
};
