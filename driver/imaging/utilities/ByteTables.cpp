// The byte, bit and line routines.
#include "imaging/utilities/ByteTables.h"

#include <cstring>
#include <new>
#include <vector>

#include "logs/DriverLog.h"

// These stateless helpers work on buffers the caller has sized; they check neither pointers nor
// lengths. The bit routines address a bit as byte bit / 8 and mask 0x80 >> (bit % 8), while the
// two line routines share one template that differs only in the sample type.
void RepeatBytes(BYTE* out, const BYTE* in, DWORD count, DWORD step) {
    for (DWORD index = 0; index < count; ++index) {
        std::memset(out + static_cast<size_t>(index) * step, in[index], step);
    }
}

LONG IntPower(LONG base, LONG exponent) {
    LONG result = 1;
    for (LONG step = 0; step < exponent; ++step) {
        // Multiplying as unsigned makes an overflow wrap modulo 2^32, where signed overflow would
        // be undefined. An exponent of 0 skips the loop and gives 1.
        result = static_cast<LONG>(static_cast<ULONG>(result) * static_cast<ULONG>(base));
    }
    return result;
}

void CopyBitRun(BYTE* destination, DWORD firstBit, const BYTE* source, DWORD count) {
    for (DWORD bit = 0; bit < count; ++bit) {
        const bool on = (source[bit / 8] & (0x80u >> (bit % 8))) != 0;
        const DWORD to = firstBit + bit;
        const BYTE mask = static_cast<BYTE>(0x80u >> (to % 8));
        // Bits are cleared as well as set, so old run contents do not matter and neighbouring bits
        // survive: firstBit 6 with count 4 changes the last two bits of byte 0 and the first two
        // of byte 1.
        destination[to / 8] =
            static_cast<BYTE>(on ? destination[to / 8] | mask : destination[to / 8] & ~mask);
    }
}

void SetBitRun(BYTE* buffer, DWORD firstBit, DWORD count) {
    DWORD bit = firstBit;
    const DWORD end = firstBit + count;
    for (; bit < end && bit % 8 != 0; ++bit) {
        buffer[bit / 8] |= static_cast<BYTE>(0x80u >> (bit % 8));
    }
    // With firstBit 5 and count 14, the first loop sets bits 5 to 7, this step fills byte 1 whole,
    // and the last loop sets bits 16 to 18.
    if (end - bit >= 8) {
        std::memset(buffer + bit / 8, 0xFF, (end - bit) / 8);
        bit += (end - bit) / 8 * 8;
    }
    for (; bit < end; ++bit) {
        buffer[bit / 8] |= static_cast<BYTE>(0x80u >> (bit % 8));
    }
}

namespace {

template <class Sample>
bool DeinterleaveSamples(Sample* buffer, DWORD samplesPerLine, DWORD lines) {
    const DWORD half = samplesPerLine / 2;
    std::vector<Sample> work;
    try {
        // One half-line buffer serves all lines and is obtained before any sample moves, so a
        // failure leaves the data as it was.
        work.resize(half);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (DWORD line = 0; line < lines; ++line) {
        Sample* samples = buffer + static_cast<size_t>(line) * samplesPerLine;
        for (DWORD i = 0; i < half; ++i) {
            // The odd sample must be saved before the even ones close up over it. Writing at i
            // never overtakes reading at 2 * i, so a b c d e f becomes a c e, then b d f from the
            // work buffer.
            work[i] = samples[2 * i + 1];
            samples[i] = samples[2 * i];
        }
        std::memcpy(samples + half, work.data(), half * sizeof(Sample));
    }
    DriverLogPrintf("FilterProcess\\FilterProcess(116) : delete [] lpTemp 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(work.data())));
    return true;
}

}  // namespace

bool DeinterleaveLines8(BYTE* buffer, DWORD lineBytes, DWORD lines) {
    return DeinterleaveSamples(buffer, lineBytes, lines);
}

bool DeinterleaveLines16(WORD* buffer, DWORD samplesPerLine, DWORD lines) {
    return DeinterleaveSamples(buffer, samplesPerLine, lines);
}
