// Fuzz target: the device command layer's blocks. A command block of eight fields whose kinds,
// masks, sizes and defaults the input declares is filled with the device's bytes, read and written
// field by field, looked up by name and dumped; the INQUIRY data block is read from the device's
// bytes; and a SCSI command is packed into still-image escape buffers whose reply (its length and
// bytes) the input gives, then unpacked. Nothing may be read or written outside a block or a
// request's buffers, and a reply that does not fill the output is never taken.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "devicecommands/InquiryBlocks.h"
#include "devicecommands/SDKCmdC.h"
#include "devicecommands/StiRequest.h"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    DWORD Dword() {
        DWORD value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= DWORD{Byte()} << shift;
        return value;
    }
    void Fill(BYTE* bytes, std::size_t count) {
        for (std::size_t index = 0; index < count; ++index)
            bytes[index] = Byte();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr const char* kNames[] = {"OpCode", "Lun",  "Length", "Flags",
                                  "Page",   "Data", "Mode",   "Bits"};
// Raw fields up to this size: the sizes a block declares are constants of the code.
constexpr LONG kLargestRaw = 300;

SDKCmdFieldC Declaration(Input& input, std::size_t index, const BYTE* defaultBytes) {
    const char* name = kNames[index];
    const std::uint8_t kind = input.Byte();
    const DWORD value = input.Dword();
    switch (kind % 7) {
        case 0:
            return SDKCmdFieldC::Byte(name, value);
        case 1:
            return SDKCmdFieldC::Word(name, value);
        case 2:
            return SDKCmdFieldC::Triple(name, value);
        case 3:
            return SDKCmdFieldC::Dword(name, value);
        case 4:
            return SDKCmdFieldC::BitField();
        case 5:
            return SDKCmdFieldC::Bits(name, input.Byte(), value);
        default:
            return SDKCmdFieldC::Raw(name, static_cast<LONG>(value % (kLargestRaw + 1)),
                                     (kind & 0x80) != 0 ? defaultBytes : nullptr);
    }
}

void ExerciseField(SDKCmdFieldC& field, DWORD value) {
    switch (field.GetKind()) {
        case SDKCmdFieldC::ByteField:
        case SDKCmdFieldC::BitFieldByte:
            if (field.SetByte(value).GetByte() != static_cast<BYTE>(value))
                std::abort();
            break;
        case SDKCmdFieldC::WordField:
            if (field.SetWord(value).GetWord() != (value & 0xFFFF))
                std::abort();
            break;
        case SDKCmdFieldC::TripleField:
            if (field.SetTriple(value).GetTriple() != (value & 0xFFFFFF))
                std::abort();
            break;
        case SDKCmdFieldC::DwordField:
            if (field.SetDword(value).GetDword() != value)
                std::abort();
            break;
        case SDKCmdFieldC::BitsField: {
            const DWORD bits = field.SetBits(value).GetBits();
            if (field.GetMask() != 0 &&
                bits != (value & (field.GetMask() >> SDKCmdFieldC::ShiftOf(field.GetMask()))))
                std::abort();
            break;
        }
        case SDKCmdFieldC::RawField:
        case SDKCmdFieldC::RawFieldAlternative:
            if (field.GetSize() > 0)
                std::memset(field.GetData(), static_cast<int>(value),
                            static_cast<size_t>(field.GetSize()));
            break;
        case SDKCmdFieldC::EndOfFields:
            break;
    }
    field.SetDefault();
}

// A block of eight declared fields.
class FuzzedBlock : public SDKCmdC {
public:
    FuzzedBlock(Input& input, const BYTE* defaultBytes)
        : SDKCmdC("FuzzedBlock",
                  {Declaration(input, 0, defaultBytes), Declaration(input, 1, defaultBytes),
                   Declaration(input, 2, defaultBytes), Declaration(input, 3, defaultBytes),
                   Declaration(input, 4, defaultBytes), Declaration(input, 5, defaultBytes),
                   Declaration(input, 6, defaultBytes), Declaration(input, 7, defaultBytes)}) {}
};

void CommandBlock(Input& input) {
    static const std::array<BYTE, kLargestRaw> defaultBytes = [] {
        std::array<BYTE, kLargestRaw> bytes{};
        for (std::size_t index = 0; index < bytes.size(); ++index)
            bytes[index] = static_cast<BYTE>(index);
        return bytes;
    }();
    FuzzedBlock block(input, defaultBytes.data());
    if (block.GetSize() < 0)
        std::abort();
    // What the device filled in.
    input.Fill(block.GetBuffer(), static_cast<std::size_t>(block.GetSize()));
    LONG offset = 0;
    for (SDKCmdFieldC* field = block.GetFields(); field->GetKind() != SDKCmdFieldC::EndOfFields;
         ++field) {
        if (field->GetSize() < 0 || offset + field->GetSize() > block.GetSize())
            std::abort();
        offset += field->GetSize();
        ExerciseField(*field, input.Dword());
    }
    block.Dump(0xFFFFFFFFu);
    // Names are unique: a declared name finds its own field (a bit-field byte has no name).
    const std::size_t index = input.Byte() % std::size(kNames);
    SDKCmdFieldC& declared = block.GetFields()[index];
    if (declared.GetKind() != SDKCmdFieldC::BitFieldByte &&
        block.FindField(kNames[index]) != &declared)
        std::abort();
}

void Inquiry(Input& input) {
    InquiryData data("reserved1", "reserved2", "reserved3");
    if (data.GetSize() != InquiryData::Size)
        std::abort();
    input.Fill(data.GetBuffer(), static_cast<std::size_t>(data.GetSize()));
    data.Dump(0xFFFFFFFFu);
}

void EscapeBuffers(Input& input) {
    StiRequest request;
    request.direction = input.Byte() % 4;
    input.Fill(request.cdb, StiRequest::CdbSize);
    request.cdbLength = static_cast<WORD>(input.Dword());
    // The data length a caller gives: mostly small, sometimes too large for the escape sizes,
    // which must then be refused before anything is allocated.
    const DWORD length = input.Dword();
    const bool tooLarge = (length & 0x80000000u) != 0;
    request.dataLength = tooLarge ? 0xFFFFFFFFu - (length & 15) : length % 4096;
    std::vector<BYTE> data(tooLarge ? 0 : request.dataLength);
    request.data = data.empty() ? nullptr : data.data();
    StiStatusBlock status;
    request.statusBlock = &status;
    stipacking::PackedRequest packed;
    try {
        packed = stipacking::Pack(request);
    } catch (LONG) {
        if (!tooLarge)
            std::abort();
        return;
    }
    if (tooLarge)
        std::abort();
    const bool dataIn = request.direction == StiRequest::DataIn;
    if (packed.input.size() < stipacking::InputHeaderSize ||
        packed.output.size() < StiStatusBlock::PackedSize ||
        (dataIn && packed.output.size() != StiStatusBlock::PackedSize + request.dataLength))
        std::abort();
    // The device's reply: a byte count and the bytes.
    input.Fill(packed.output.data(), packed.output.size());
    const DWORD returned =
        (input.Byte() & 1) != 0 ? static_cast<DWORD>(packed.output.size()) : input.Dword();
    const bool taken = stipacking::Unpack(packed, returned, request);
    if (taken != (returned == packed.output.size()))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t which = input.Byte();
    try {
        if ((which & 1) != 0)
            CommandBlock(input);
        if ((which & 2) != 0)
            Inquiry(input);
        if ((which & 4) != 0)
            EscapeBuffers(input);
    } catch (LONG) {
        // A block that cannot be built is refused with the command layer's error.
    }
    return 0;
}
