// Main registers, memory access, packet parity, the image stream and the image buffer.
#include "LLDRegisters.h"

#include <algorithm>
#include <vector>

#include "base/ByteFields.h"
#include "protocol/MemoryBlocks.h"

namespace tovex::lld {
namespace {

// Moves register values, memory blocks and image data between the program and the controller
// through the USB port. Register writes are built from the shadow, and a register leaves the
// change list only once its request has gone through, so a failed batch can be sent again. Bulk
// memory calls announce direction, address and length, move the data, then count its packets;
// outside a scan, odd counts are evened out at once. The image stream uses the same announcement
// but is read block by block asynchronously. The image buffer layout builds on the block count
// that the 1200 dpi set-up leaves behind.
constexpr std::size_t kPairBytes = 2;

// Codes 0 and 7 give 0, which the caller takes as "no size"; code 3, for example, gives 8192. The
// mask keeps the index inside the table.
std::uint32_t MemorySizeForCode(unsigned code) {
    constexpr std::uint32_t kSizes[] = {0, 1024, 4096, 8192, 16384, 32768, 65536, 0};
    return kSizes[code & 7];
}

}  // namespace

LLDRegisters::LLDRegisters(LLDUsbRegisters& usb) : usb_(usb), port_(usb.Port()) {
    RefreshPacketSize();
}

// The result becomes the divisor in TrackParity, so a change of bus speed must be followed by this
// call or packets are miscounted.
void LLDRegisters::RefreshPacketSize() {
    usb_.TestSpeed();
    packetSize_ = usb_.HighSpeed() ? protocol::kHighSpeedPacket : protocol::kFullSpeedPacket;
}

// --- Registers ---

bool LLDRegisters::Read(std::uint8_t reg, std::uint8_t* value) {
    std::uint8_t answer[2] = {0, 0};
    if (!port_.ReadRegisters(protocol::kRequestReadRegister, 2, answer,
                             protocol::MainRegisterReadIndex(reg)))
        return false;
    // The first byte is the value and the second the marker. The check comes before the shadow is
    // touched, so a rejected answer changes nothing.
    if (answer[1] != protocol::kRegisterAnswerMarker)
        return false;
    SetShadow(reg, answer[0]);
    // Shadow and hardware now agree. A change that was marked but not yet sent has just been
    // overwritten and is dropped with this.
    Unmark(reg);
    if (value != nullptr)
        *value = answer[0];
    return true;
}

bool LLDRegisters::ReadRun(std::uint8_t first, unsigned count) {
    // Held until the method returns, so it spans the whole run rather than a single read.
    const UsbScanPort::Turn turn(port_);
    for (unsigned i = 0; i < count && first + i < kCount; ++i) {
        if (!Read(static_cast<std::uint8_t>(first + i)))
            return false;
    }
    return true;
}

// Two registers holding 0x12 and 0x34 give 0x1234. A count of zero gives the value 0 and the
// result false, because no read took place.
bool LLDRegisters::ReadValue(std::uint8_t first, unsigned count, std::uint32_t& value) {
    value = 0;
    bool last = false;
    for (unsigned i = 0; i < std::min(count, 4u) && first + i < kCount; ++i) {
        // A failed read leaves the shadow's value in its place.
        last = Read(static_cast<std::uint8_t>(first + i));
        value = (value << 8) | Shadow(first + i);
    }
    return last;
}

bool LLDRegisters::Write(std::uint8_t reg) {
    const std::uint8_t pair[2] = {reg, Shadow(reg)};
    if (!port_.WriteRegisters(protocol::kRequestWriteRegisters, 2, pair, 0))
        return false;
    // Reached only after the request succeeded; a marked register whose write fails stays marked
    // for BatchWrite.
    Unmark(reg);
    return true;
}

bool LLDRegisters::SetAndWrite(std::uint8_t reg, std::uint8_t value) {
    SetShadow(reg, value);
    return Write(reg);
}

// With shadow 0x0F, shift 4, count 2 and value 3, the mask is 0x30 and 0x3F is sent. A field that
// would run past bit 7 is cut: shift 6 with count 4 covers two bits. Value bits beyond the width
// are dropped. The kept bits come from the shadow, so it must match the hardware beforehand.
bool LLDRegisters::WriteField(std::uint8_t reg, unsigned shift, unsigned count,
                              std::uint32_t value) {
    if (shift >= 8 || count == 0)
        return false;
    const unsigned width = std::min(count, 8 - shift);
    const auto mask = static_cast<std::uint8_t>(((1u << width) - 1) << shift);
    const auto field = static_cast<std::uint8_t>((value << shift) & mask);
    return SetAndWrite(reg, static_cast<std::uint8_t>((Shadow(reg) & ~mask) | field));
}

void LLDRegisters::SetValue(std::uint8_t first, unsigned count, std::uint32_t value) {
    for (unsigned i = 0; i < count && first + i < kCount; ++i) {
        const unsigned shift = 8 * (count - 1 - i);
        // For two registers, 0x1234 puts 0x12 in the first and 0x34 in the second. With more than
        // four registers the leading ones get 0; the test is needed because shifting a 32-bit
        // value by 32 or more is undefined.
        SetShadowMarked(first + i, shift < 32 ? static_cast<std::uint8_t>(value >> shift) : 0);
    }
}

bool LLDRegisters::SetAndWriteValue(std::uint8_t first, unsigned count, std::uint32_t value) {
    SetValue(first, count, value);
    return WriteRun(first, count);
}

// Registers past the end of the set are left out of the run. When given, `bytes` must hold one
// byte for each register that is sent.
bool LLDRegisters::WriteRun(std::uint8_t first, unsigned count, const std::uint8_t* bytes) {
    std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
    for (unsigned i = 0; i < count && first + i < kCount; ++i) {
        const auto reg = static_cast<std::uint8_t>(first + i);
        if (bytes != nullptr)
            SetShadow(reg, bytes[i]);
        pairs.emplace_back(reg, Shadow(reg));
    }
    return WritePairs(pairs);
}

bool LLDRegisters::SendPairs(std::span<const std::uint8_t> bytes) {
    return port_.WriteRegisters(protocol::kRequestWriteRegisters,
                                static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0);
}

// Forty pairs go out as requests of 32 and 8. If the second fails, the first 32 shadows already
// hold the new values and the last 8 are untouched by this method. A register that appears twice
// is sent twice, and its shadow ends with the later value.
bool LLDRegisters::WritePairs(std::span<const std::pair<std::uint8_t, std::uint8_t>> pairs) {
    while (!pairs.empty()) {
        const auto chunk =
            pairs.first(std::min<std::size_t>(pairs.size(), protocol::kMaxRegisterPairs));
        std::vector<std::uint8_t> bytes;
        for (const auto& [reg, value] : chunk) {
            bytes.push_back(reg);
            bytes.push_back(value);
        }
        if (!SendPairs(bytes))
            return false;
        for (const auto& [reg, value] : chunk) {
            SetShadow(reg, value);
            Unmark(reg);
        }
        pairs = pairs.subspan(chunk.size());
    }
    return true;
}

// Each successful round unmarks at least one register, which is what ends the loop. The list is
// copied first, so unmarking does not disturb the walk over it.
bool LLDRegisters::BatchWrite() {
    while (!NothingMarked()) {
        // Registers leave the list only when their request went through.
        const std::vector<std::size_t> regs = Marked(protocol::kMaxRegisterPairs);
        std::vector<std::uint8_t> bytes;
        bytes.reserve(regs.size() * kPairBytes);
        for (std::size_t reg : regs) {
            bytes.push_back(static_cast<std::uint8_t>(reg));
            bytes.push_back(Shadow(reg));
        }
        if (!SendPairs(bytes))
            return false;
        for (std::size_t reg : regs)
            Unmark(reg);
    }
    return true;
}

// Negative or too large register numbers are skipped, and so is a last entry without a partner.
// Values keep their low eight bits. When a register is repeated, only its last value remains to be
// sent.
void LLDRegisters::ApplyPairs(std::span<const std::int32_t> pairs) {
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] >= 0 && static_cast<std::size_t>(pairs[i]) < kCount)
            SetShadowMarked(static_cast<std::size_t>(pairs[i]),
                            static_cast<std::uint8_t>(pairs[i + 1]));
    }
}

// Sends one request per pair in list order, so a register listed twice receives both values in
// turn, unlike with ApplyPairs. Pairs before a failure have already been written.
bool LLDRegisters::ApplyPairsAndWrite(std::span<const std::int32_t> pairs) {
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
        if (pairs[i] < 0 || static_cast<std::size_t>(pairs[i]) >= kCount)
            continue;
        if (!SetAndWrite(static_cast<std::uint8_t>(pairs[i]),
                         static_cast<std::uint8_t>(pairs[i + 1])))
            return false;
    }
    return true;
}

// --- Memory ---

bool LLDRegisters::SetUpTransfer(std::uint16_t direction, std::uint32_t address,
                                 std::uint32_t length) {
    auto setUp = protocol::EncodeMemoryTransferSetUp({address, length});
    return port_.WriteRegisters(protocol::kRequestSetUpMemoryTransfer, setUp.size(), setUp.data(),
                                direction);
}

void LLDRegisters::TrackParity(bool& flag, std::uint32_t bytes) const {
    // A partial packet counts as a whole one: with 512-byte packets, 1300 bytes make 3 and flip
    // the flag, while 1024 make 2 and leave it. Zero bytes change nothing.
    const std::uint32_t packets = bytes / packetSize_ + (bytes % packetSize_ != 0 ? 1 : 0);
    flag = ((flag ? 1u : 0u) + packets) % 2 != 0;
}

bool LLDRegisters::RequestWord(std::uint32_t address, std::uint8_t (&word)[4]) {
    // The address must be set before the read; if that request fails, the read is not attempted.
    auto wordAddress = protocol::EncodeWordAddress(address);
    return port_.WriteRegisters(protocol::kRequestSetWordAddress, wordAddress.size(),
                                wordAddress.data(), protocol::kWordAddressIndex) &&
           port_.ReadRegisters(protocol::kRequestReadInput, sizeof(word), word,
                               protocol::kWordReadIndex);
}

bool LLDRegisters::ReadMemoryWord(std::uint32_t address, std::uint32_t& value) {
    std::uint8_t word[4] = {};
    if (!RequestWord(address, word))
        return false;
    value = base::ReadLittle32(word, 0);  // the controller answers the bytes in address order
    return true;
}

bool LLDRegisters::ReadWords(std::uint32_t address, std::uint8_t* buffer, std::uint32_t length) {
    // An odd length still gets its last byte: from one more word, of which one byte is kept.
    for (std::uint32_t offset = 0; offset < length; offset += 2) {
        std::uint8_t word[4] = {};
        if (!RequestWord(address + offset, word))
            return false;
        // Each answer has four bytes but only the first two are used, hence the step of 2. For
        // length 3, offset 0 fills bytes 0 and 1, and offset 2 fills byte 2 alone; the test below
        // keeps the write inside the buffer.
        buffer[offset] = word[0];
        if (offset + 1 < length)
            buffer[offset + 1] = word[1];
    }
    return true;
}

bool LLDRegisters::MemoryRead(std::uint32_t address, std::uint8_t* buffer, std::uint32_t length) {
    if (buffer == nullptr && length > 0)
        return false;
    // Only the start address selects the path. Word reads use no bulk pipe, so they leave the
    // parity alone.
    if (address >= protocol::kWordPathFirst && address <= protocol::kWordPathLast)
        return ReadWords(address, buffer, length);
    if (!SetUpTransfer(protocol::kMemoryTransferRead, address, length))
        return false;
    // Carries the wanted length in and the moved count out.
    std::uint32_t moved = length;
    const bool transferred = port_.BulkRead(buffer, moved);
    // The parity follows the packets that crossed the bus, however many that were.
    TrackParity(readParity_, moved);
    const bool finished = scanning_ || FinishParity();
    // A short read would leave the end of the buffer stale: it is a failed read.
    return transferred && moved == length && finished;
}

bool LLDRegisters::MemoryWrite(std::uint32_t address, const std::uint8_t* buffer,
                               std::uint32_t length) {
    if (buffer == nullptr && length > 0)
        return false;
    if (!SetUpTransfer(protocol::kMemoryTransferWrite, address, length))
        return false;
    std::uint32_t moved = length;
    const bool transferred = port_.BulkWrite(buffer, moved);
    TrackParity(writeParity_, moved);
    // Runs even after a failed transfer, since the packets that did cross still count. During a
    // scan the flag is only kept.
    const bool finished = scanning_ || FinishParity();
    return transferred && moved == length && finished;
}

bool LLDRegisters::FinishParity() {
    bool succeeded = true;
    if (readParity_) {
        // Cleared before the attempt, so a failed dummy is not repeated by the next call. The
        // dummy goes straight to the port, because MemoryRead would call back into this method.
        readParity_ = false;
        std::uint8_t dummy[protocol::kParityDummyBytes] = {};
        std::uint32_t moved = sizeof(dummy);
        succeeded = SetUpTransfer(protocol::kMemoryTransferRead, protocol::kParityReadAddress,
                                  sizeof(dummy)) &&
                    port_.BulkRead(dummy, moved);
    }
    if (writeParity_) {
        writeParity_ = false;
        const std::uint8_t dummy[protocol::kParityDummyBytes] = {};
        std::uint32_t moved = sizeof(dummy);
        // The earlier result is tested last, so that the write dummy still goes out when the read
        // dummy failed.
        succeeded = SetUpTransfer(protocol::kMemoryTransferWrite, protocol::kParityWriteAddress,
                                  sizeof(dummy)) &&
                    port_.BulkWrite(dummy, moved) && succeeded;
    }
    return succeeded;
}

// --- Image stream ---

bool LLDRegisters::StartImageStream(std::uint32_t bytes) {
    streamExpected_ = bytes;
    return SetUpTransfer(protocol::kMemoryTransferRead, protocol::kImageStream, bytes);
}

bool LLDRegisters::ReadImageBlock(std::uint8_t* buffer, std::uint32_t size) {
    if (!port_.StartAsyncRead(buffer, size))
        return false;
    // Counted when the read starts, not when its data arrives. The minimum stops the unsigned
    // count from wrapping: 1000 expected bytes and a 4096-byte block leave 0.
    streamExpected_ -= std::min(size, streamExpected_);
    return true;
}

std::int32_t LLDRegisters::PollImageBlock(DWORD timeoutMs) {
    return port_.PollAsyncRead(timeoutMs);
}

bool LLDRegisters::EndImageStream() {
    if (streamExpected_ == 0)
        return true;
    const std::uint8_t zero = 0;
    // Cleared before the request, so a second call sends nothing even if this one fails.
    streamExpected_ = 0;
    return port_.WriteRegisters(protocol::kRequestEndImageStream, 1, &zero, 0);
}

// --- Image buffer ---

bool LLDRegisters::SetUpBuffer1200() {
    // Lines of 1200 dpi x 9 inches, 2 bytes, 3 channels, in 256-byte pages of 252 used bytes,
    // counted in kilobytes and then in blocks of four: 17 blocks.
    const std::uint32_t blocks = (1200u * 9 * 2 * 3 * 256 / 252 / 1024) / 4 + 1;
    constexpr std::uint8_t kBufferStartBlock = 10;
    const auto endBlock = static_cast<std::uint8_t>(kBufferStartBlock + blocks);
    const bool written = SetAndWrite(protocol::kRegisterBufferStart, kBufferStartBlock) &&
                         SetAndWrite(protocol::kRegisterBufferEnd, endBlock);
    // With 17 blocks the end block is 27 and this becomes 136. The figures are set even when a
    // register write failed.
    bufferBlocks_ = 8 * blocks;
    bufferAddress_[0] = protocol::kImageStream + 8192u * kBufferStartBlock;
    bufferAddress_[1] = protocol::kImageStream + 8192u * endBlock;
    return written;
}

bool LLDRegisters::WriteImageBufferLayout(bool twoSided) {
    // Works from shadows, so both registers must have been read or set beforehand.
    std::uint32_t size = MemorySizeForCode(Shadow(protocol::kRegisterClock) & 7);
    if (size == 0)
        return false;
    if ((Shadow(protocol::kRegisterMemoryMode) & 0x80) != 0)
        size *= 2;
    const std::uint32_t first = bufferBlocks_ + 40;
    // Also keeps the unsigned subtractions below from wrapping.
    if (size <= first)
        return false;
    std::vector<std::uint32_t> bounds;
    if (!twoSided) {
        // Six consecutive segments. With size 1024 and 136 buffer blocks, the first starts at 176
        // and each is 848 / 6 = 141 long: 176-316, 317-457, up to 881-1021. The remainder of the
        // division stays unused.
        const std::uint32_t segment = (size - bufferBlocks_ - 40) / 6;
        std::uint32_t start = first;
        for (int i = 0; i < 6; ++i) {
            bounds.push_back(start);
            bounds.push_back(start + segment - 1);
            start += segment;
        }
    } else {
        // Two halves, repeated identically for the three channels. The same figures give 176-599
        // and 600-1023.
        const std::uint32_t segment = (size - bufferBlocks_ - 40) >> 1;
        for (int channel = 0; channel < 3; ++channel) {
            bounds.push_back(first);
            bounds.push_back(first + segment - 1);
            bounds.push_back(first + segment);
            bounds.push_back(first + 2 * segment - 1);
        }
    }
    // The bound registers hold 16 bits; a doubled 64 K memory reaches past them.
    std::uint8_t bytes[24];
    // Both branches yield twelve bounds, which fill the 24 bytes exactly.
    for (std::size_t i = 0; i < bounds.size(); ++i)
        base::WriteBig16(bytes, 2 * i,
                         static_cast<std::uint16_t>(std::min<std::uint32_t>(bounds[i], 0xFFFF)));
    return WriteRun(protocol::kRegisterSegmentBounds, 24, bytes);
}

}  // namespace tovex::lld
