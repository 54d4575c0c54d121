// Packing SCSI commands into still-image escape buffers and reading the replies.
#include "devicecommands/StiRequest.h"

#include <cstring>
#include <limits>

#include "IsisErrorCodes.h"
#include "base/ByteFields.h"
#include "base/CheckedArithmetic.h"

namespace stipacking {

namespace {

// Builds the two escape buffers of a SCSI command and reads the reply back into the request. Pack
// sizes and marks both buffers, then writes the fields over the marks; Unpack accepts a reply only
// when it fills the output buffer Pack sized, so the pair must stay together with the same
// request.
void Mark(std::vector<BYTE>& buffer) {
    if (buffer.empty())
        return;
    buffer.front() = Marker;
    buffer.back() = Marker;
    // A buffer of 1000 bytes is marked at 0, 256, 768 and 999.
    for (size_t position = 256; position < buffer.size(); position += 512)
        buffer[position] = Marker;
}

size_t CheckedEscapeSize(size_t fixed, DWORD dataLength) {
    // The sum travels as a DWORD; a wrapped one would allocate too little for the copy that
    // follows.
    const std::optional<DWORD> size = tovex::base::TryAdd<DWORD>(fixed, dataLength);
    if (!size)
        throw PIX_ERR_PARAM;
    return *size;
}

}  // namespace

PackedRequest Pack(const StiRequest& request) {
    PackedRequest packed;
    const bool dataIn = request.direction == StiRequest::DataIn;
    packed.input.resize(dataIn ? ReadInputSize
                               : CheckedEscapeSize(InputHeaderSize, request.dataLength));
    packed.output.resize(dataIn ? CheckedEscapeSize(StiStatusBlock::PackedSize, request.dataLength)
                                : PlainOutputSize);
    // Marking must come before the fields and data, which it would otherwise overwrite. A read's
    // last input byte, at 27, lies past the fields and keeps its mark.
    Mark(packed.input);
    Mark(packed.output);
    std::span<BYTE> input(packed.input);
    tovex::base::WriteLittle32(input, 0, request.direction);
    std::memcpy(packed.input.data() + 4, request.cdb, StiRequest::CdbSize);
    tovex::base::WriteLittle16(input, 14, request.cdbLength);
    tovex::base::WriteLittle32(input, 16, request.reserved);
    tovex::base::WriteLittle32(input, 20, request.dataLength);
    if (!dataIn && request.dataLength > 0 && request.data != nullptr)
        std::memcpy(packed.input.data() + InputHeaderSize, request.data, request.dataLength);
    return packed;
}

bool Unpack(const PackedRequest& packed, DWORD returned, StiRequest& request) {
    // The exact length also guarantees that the data copy below stays inside the output.
    if (returned != packed.output.size() || request.statusBlock == nullptr)
        return false;
    std::span<const BYTE> output(packed.output);
    request.statusBlock->status = tovex::base::ReadLittle32(output, 0);
    std::memcpy(request.statusBlock->sense, packed.output.data() + 4, StiStatusBlock::SenseSize);
    if (request.direction == StiRequest::DataIn && request.dataLength > 0 &&
        request.data != nullptr)
        std::memcpy(request.data, packed.output.data() + StiStatusBlock::PackedSize,
                    request.dataLength);
    return true;
}

}  // namespace stipacking
