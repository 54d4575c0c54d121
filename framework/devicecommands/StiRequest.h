// The request record of a SCSI command sent as a still-image escape, its status block, and
// the packed escape buffers that carry them to the device object: the input (the request's
// fields, then the data for a write) and the output (the status block, then the data for a
// read). The records are in memory with pointer-sized pointers; the escape buffers are written
// and read field by field, little-endian.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct StiStatusBlock {
    static constexpr size_t SenseSize = 64;
    static constexpr size_t PackedSize = 68;

    DWORD status = 0;  // in the values of the ASPI status byte
    BYTE sense[SenseSize] = {};
};

struct StiRequest {
    static constexpr size_t CdbSize = 10;

    enum Direction : DWORD { NoData = 0, DataIn = 1, DataOut = 2, SenseLengthNotice = 3 };

    DWORD direction = NoData;
    BYTE cdb[CdbSize] = {};
    WORD cdbLength = 0;
    DWORD dataLength = 0;
    void* data = nullptr;
    StiStatusBlock* statusBlock = nullptr;
    DWORD reserved = 0;
};

namespace stipacking {

// The escape code of one SCSI command.
constexpr DWORD CommandEscape = 1;
// The packed input's fixed part: a read sends these 28 bytes, others 24 and their data.
constexpr size_t ReadInputSize = 28;
constexpr size_t InputHeaderSize = 24;
// The output of a command without data in: the status block in the first 68 of 72 bytes.
constexpr size_t PlainOutputSize = 72;
// The byte that marks the escape buffers before they are filled.
constexpr BYTE Marker = 0x62;

struct PackedRequest {
    std::vector<BYTE> input;
    std::vector<BYTE> output;
};

// The buffers of one command. Throws -4501 when the sizes do not fit 32 bits.
PackedRequest Pack(const StiRequest& request);

// When the reply filled the whole output, copies the status block and, for a read, the data
// into the request's buffers and gives true; otherwise copies nothing.
bool Unpack(const PackedRequest& packed, DWORD returned, StiRequest& request);

}  // namespace stipacking
