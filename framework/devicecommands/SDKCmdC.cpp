// Command blocks: buffer layout, defaults and the field-by-field dump.
#include "devicecommands/SDKCmdC.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "debuglog/SDKDebugLogC.h"

namespace {

// Turns a list of field declarations into one byte buffer that the fields read and write in place,
// and prints such a block field by field. The constructor appends an end marker, at which the
// loops over the fields stop; Initialize then adds up the sizes, allocates the buffer, points each
// field at its bytes and sets its default. The fields therefore hold addresses inside the buffer
// and are usable only after that. Dump recomputes the offsets from the same sizes.
constexpr const char* Rule = "--- ----- ------------------------- ---------- ----------- -----\n";
constexpr size_t BytesPerLine = 4;
// Where the bytes column starts: continuation lines begin with this many spaces.
constexpr size_t BytesColumn = 47;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    char text[160];
    va_list arguments;
    va_start(arguments, format);
    // Longer results are cut to 159 characters.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);
    return text;
}

// The start of a field's line, as far as the bytes column.
std::string FieldColumns(const SDKCmdFieldC& field, int offset) {
    // Each format fills 47 characters when name and number fit their columns: 3 + 1 + 5 + 1 + 25 +
    // 1 + 10 + 1. This must agree with BytesColumn.
    switch (field.GetKind()) {
        case SDKCmdFieldC::ByteField:
            return Format("%-3d byte  %-25s %-10d ", offset, field.GetName(), field.GetByte());
        case SDKCmdFieldC::WordField:
            return Format("%-3d word  %-25s %-10d ", offset, field.GetName(),
                          static_cast<int>(field.GetWord()));
        case SDKCmdFieldC::TripleField:
            return Format("%-3d 3     %-25s %-10d ", offset, field.GetName(),
                          static_cast<int>(field.GetTriple()));
        case SDKCmdFieldC::DwordField:
            return Format("%-3d dword %-25s %-10d ", offset, field.GetName(),
                          static_cast<int>(field.GetDword()));
        case SDKCmdFieldC::BitFieldByte:
            return Format("%-3d btfld %-25s %-10s ", offset, "", "");
        case SDKCmdFieldC::BitsField:
            // A bit run takes no bytes of its own, so offset already stands behind its byte: after
            // a bit field byte at offset 1 it is 2, and 1 is printed.
            return Format("%-3d bit   %-25s %-10d ", offset - 1, field.GetName(),
                          static_cast<int>(field.GetBits()));
        case SDKCmdFieldC::RawField:
        case SDKCmdFieldC::RawFieldAlternative:
            return Format("%-3d %-3d   %-25s %10s ", offset, static_cast<int>(field.GetSize()),
                          field.GetName(), "");
        case SDKCmdFieldC::EndOfFields:
            break;
    }
    return "Warning: CMDType not recognized";
}

// Writes a field's line and, four bytes to a line, its bytes in hex and as characters.
void DumpField(DWORD category, const SDKCmdFieldC& field, LONG offset) {
    std::string line = FieldColumns(field, offset);
    if (field.GetKind() == SDKCmdFieldC::BitsField) {
        SDKDebugPrint(category, "%s\n", line.c_str());
        return;
    }
    const BYTE* bytes = field.GetData();
    const size_t count = static_cast<size_t>(field.GetSize());
    size_t done = 0;
    // Runs at least once, so a field of size 0 still gets its line. Ten bytes make three lines of
    // 4, 4 and 2, the last padded to keep the characters aligned.
    do {
        const size_t onLine = std::min(BytesPerLine, count - done);
        std::string characters;
        for (size_t index = 0; index < BytesPerLine; ++index) {
            if (index < onLine) {
                const BYTE byte = bytes[done + index];
                line += Format("%02x ", byte);
                characters += (byte >= 0x20 && byte <= 0x7F) ? static_cast<char>(byte) : '.';
            } else {
                line += "   ";
            }
        }
        done += onLine;
        SDKDebugPrint(category, "%s%s\n", line.c_str(), characters.c_str());
        line.assign(BytesColumn, ' ');
    } while (done < count);
}

}  // namespace

SDKCmdC::SDKCmdC(const char* name, std::initializer_list<SDKCmdFieldC> fields) : fields_(fields) {
    fields_.push_back(SDKCmdFieldC::End());
    initializeResult_ = Initialize(name);
    if (initializeResult_ != 0)
        SDKDebugPrint(0, "WARNING: Problem initializing CMD %s\n", name_);
}

LONG SDKCmdC::Initialize(const char* name) {
    // Only the pointer is kept, so the name has to outlive the block.
    name_ = name;
    // The total size must fit the 32-bit size member.
    LONG total = 0;
    for (const SDKCmdFieldC& field : fields_) {
        if (field.kind_ == SDKCmdFieldC::EndOfFields)
            break;
        const std::optional<LONG> sum = tovex::base::TryAdd<LONG>(total, field.size_);
        if (field.size_ < 0 || !sum)
            throw PIX_ERR_PARAM;
        total = *sum;
    }
    // One byte is allocated even for an empty block, so the buffer pointer is not null then
    // either. The memory starts uninitialised; the fields cover it without gaps and their defaults
    // fill it.
    buffer_.reset(new (std::nothrow) BYTE[total == 0 ? 1 : static_cast<size_t>(total)]);
    if (!buffer_)
        throw PIX_ERR_NOMEM;
    LONG result = 0;
    BYTE* position = buffer_.get();
    for (SDKCmdFieldC& field : fields_) {
        if (field.kind_ == SDKCmdFieldC::EndOfFields)
            break;
        if (field.kind_ == SDKCmdFieldC::BitsField) {
            if (field.mask_ == 0 ||
                SDKCmdFieldC::ShiftOf(field.mask_) == SDKCmdFieldC::InvalidMask) {
                // A mask of 0 is what makes GetBits return 0 and SetBits do nothing.
                field.mask_ = 0;
                result = SDKCmdFieldC::InvalidMask;
            }
            // A bit field lives in the byte before it; one declared first has none.
            field.data_ = position == buffer_.get() ? position : position - 1;
            if (position == buffer_.get())
                field.mask_ = 0;
        } else {
            field.data_ = position;
        }
        // Needs data_ to be set. Declaration order matters: a bit field byte is cleared first,
        // then its runs add their defaults, so a run with mask 0xF0 and default 3 leaves 0x30.
        field.SetDefault();
        position += field.size_;
    }
    size_ = total;
    return result;
}

SDKCmdFieldC* SDKCmdC::FindField(const char* name) {
    for (SDKCmdFieldC& field : fields_) {
        if (field.kind_ == SDKCmdFieldC::EndOfFields)
            break;
        // The first match wins; bit field bytes made by BitField() share the name "bitfield", so
        // that name finds the first one.
        if (std::strcmp(field.name_, name) == 0)
            return &field;
    }
    return nullptr;
}

void SDKCmdC::Dump(DWORD category) const {
    SDKDebugPrint(category, "Dump of \"%s\" (%d bytes):\n", name_, static_cast<int>(size_));
    SDKDebugPrint(category, "Off Size  Name                      Decimal    Bytes       Ascii\n");
    SDKDebugPrint(category, "%s", Rule);
    LONG offset = 0;
    for (const SDKCmdFieldC& field : fields_) {
        if (field.kind_ == SDKCmdFieldC::EndOfFields)
            break;
        DumpField(category, field, offset);
        // Bit runs add 0, which keeps the next field's offset right.
        offset += field.size_;
    }
    SDKDebugPrint(category, "%s", Rule);
}
