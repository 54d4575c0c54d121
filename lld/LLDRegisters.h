// The controller's main registers (0x00-0xFF) and everything reached through them: register
// reads (answered with the 0x55 marker) and batch writes of (register, value) pairs, access
// to the controller's memory by bulk transfer or word by word, the packet parity that keeps
// the bulk pipes in step, the image data stream and the image buffer layout.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "protocol/ControllerProtocol.h"
#include "LLDRegisterSet.h"
#include "LLDUsbRegisters.h"

namespace tovex::lld {

class LLDRegisters : public LLDRegisterSet<std::uint8_t, protocol::kMainRegisterCount> {
public:
    // Asks the USB block for its speed to choose the bulk packet size.
    explicit LLDRegisters(LLDUsbRegisters& usb);

    // --- Registers ---
    // Accepted only when the answer carries the marker; then the shadow takes the value and
    // the register leaves the change list. A failed read leaves the shadow alone.
    bool Read(std::uint8_t reg, std::uint8_t* value = nullptr);
    // Reads `count` registers from `first`, stopping at the first failure.
    bool ReadRun(std::uint8_t first, unsigned count);
    // Reads up to four registers from `first` and joins them big-endian (first register =
    // most significant byte); every register is read, the result is that of the last read.
    bool ReadValue(std::uint8_t first, unsigned count, std::uint32_t& value);

    bool Write(std::uint8_t reg);
    bool SetAndWrite(std::uint8_t reg, std::uint8_t value);
    // `count` bits at bit `shift` take `value`; the other bits keep their shadow values.
    bool WriteField(std::uint8_t reg, unsigned shift, unsigned count, std::uint32_t value);
    // A value over `count` registers, big-endian, into the shadow and marked.
    void SetValue(std::uint8_t first, unsigned count, std::uint32_t value);
    bool SetAndWriteValue(std::uint8_t first, unsigned count, std::uint32_t value);
    // Sends a run of registers (after copying `bytes` into their shadow, when given).
    bool WriteRun(std::uint8_t first, unsigned count, const std::uint8_t* bytes = nullptr);
    // Sends every changed register in change order, at most 32 pairs per request. Stops at
    // the first failed request; its registers and those after it stay marked.
    bool BatchWrite();
    // Sends (register, value) pairs as given, at most 32 per request; the shadows follow.
    bool WritePairs(std::span<const std::pair<std::uint8_t, std::uint8_t>> pairs);
    // (register, value) pairs of a profile key into the shadow, marked.
    void ApplyPairs(std::span<const std::int32_t> pairs);
    bool ApplyPairsAndWrite(std::span<const std::int32_t> pairs);

    // --- Memory ---
    // Addresses 0x1000000-0x1000A7F are read word by word, all others by a bulk transfer.
    // The packet parity counts what crossed the bus, also when a transfer ends short (which
    // fails the call: the rest of the buffer would be stale).
    bool MemoryRead(std::uint32_t address, std::uint8_t* buffer, std::uint32_t length);
    bool MemoryWrite(std::uint32_t address, const std::uint8_t* buffer, std::uint32_t length);
    // The 32-bit word at `address` (requests 0x8B and 0x8A), such as the sheet line count at
    // 0x1100000; `value` is set only when both requests went through.
    bool ReadMemoryWord(std::uint32_t address, std::uint32_t& value);
    // During a scan the packet parity is only tracked; after it the dummies go out.
    void SetScanning(bool scanning) { scanning_ = scanning; }
    bool FinishParity();
    bool ReadParity() const { return readParity_; }
    bool WriteParity() const { return writeParity_; }
    unsigned PacketSize() const { return packetSize_; }
    // Re-reads the bus speed (after the controller's clock set-up).
    void RefreshPacketSize();

    // --- Image stream ---
    bool StartImageStream(std::uint32_t bytes);
    // Starts an asynchronous bulk read of the next block; poll it with PollImageBlock.
    bool ReadImageBlock(std::uint8_t* buffer, std::uint32_t size);
    std::int32_t PollImageBlock(DWORD timeoutMs);
    // Ends the stream early when bytes are still expected.
    bool EndImageStream();
    std::uint32_t StreamBytesExpected() const { return streamExpected_; }

    // --- Image buffer ---
    // The 1200 dpi buffer set-up: registers 0xD0 and 0xD1 and the buffer figures.
    bool SetUpBuffer1200();
    // The twelve segment bounds for one-sided or two-sided scans, written to 0xE0-0xF7.
    // False without writing when register 0x0B names no memory size.
    bool WriteImageBufferLayout(bool twoSided);
    std::uint32_t BufferBlocks() const { return bufferBlocks_; }
    std::uint32_t BufferAddress(unsigned which) const { return bufferAddress_[which & 1]; }

    LLDUsbRegisters& Usb() { return usb_; }

private:
    bool SendPairs(std::span<const std::uint8_t> bytes);
    bool SetUpTransfer(std::uint16_t direction, std::uint32_t address, std::uint32_t length);
    // The four bytes the word path answers for `address`, in address order.
    bool RequestWord(std::uint32_t address, std::uint8_t (&word)[4]);
    bool ReadWords(std::uint32_t address, std::uint8_t* buffer, std::uint32_t length);
    void TrackParity(bool& flag, std::uint32_t bytes) const;

    LLDUsbRegisters& usb_;
    UsbScanPort& port_;
    unsigned packetSize_ = protocol::kFullSpeedPacket;
    std::uint32_t streamExpected_ = 0;
    bool readParity_ = false;
    bool writeParity_ = false;
    bool scanning_ = false;
    std::uint32_t bufferBlocks_ = 0;
    std::uint32_t bufferAddress_[2] = {0, 0};
};

}  // namespace tovex::lld
