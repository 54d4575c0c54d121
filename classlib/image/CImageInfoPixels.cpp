// CImageInfo: reading and writing single pixels, lines, columns and blocks. Positions outside
// the image read as 0 and are not written.
#include "image/CImageInfo.h"

#include <span>

#include "base/ByteFields.h"
#include "buffers/ByteHelpers.h"

namespace {

// Reads and writes image samples by position, after testing the position against the image's size,
// the buffer pointer and the buffer's byte count. Single bits, bytes and words are reached
// directly through offsets built from Sync, while lines, columns and blocks compute an offset and
// leave the copying to ReadBounded. Layouts that a bulk reader does not serve go to
// ReportUnservedLayout and copy nothing.
bool IsInside(LONG x, LONG y, LONG width, LONG height) {
    return x >= 0 && y >= 0 && x < width && y < height;
}

}  // namespace

// The leftmost pixel is the highest bit of its byte. For x = 10 the byte is 10 / 8 = 1 and the
// mask is 0x80 >> 2 = 0x20.
BOOL CImageInfo::GetBit(LONG x, LONG y) const {
    if (!IsInside(x, y, Width(), Height()) || GetPtr() == nullptr) {
        return FALSE;
    }
    LONGLONG offset = static_cast<LONGLONG>(y) * Sync() + x / 8;
    // The described height can reach beyond the bytes in the buffer, so the offset is tested as
    // well as the position.
    if (offset >= GetSize()) {
        return FALSE;
    }
    return (GetPtr()[offset] & (0x80 >> (x % 8))) != 0;
}

void CImageInfo::SetBit(LONG x, LONG y, bool on) {
    if (!IsInside(x, y, Width(), Height()) || GetPtr() == nullptr) {
        return;
    }
    LONGLONG offset = static_cast<LONGLONG>(y) * Sync() + x / 8;
    if (offset >= GetSize()) {
        return;
    }
    BYTE mask = static_cast<BYTE>(0x80 >> (x % 8));
    BYTE& target = GetPtr()[offset];
    target = static_cast<BYTE>(on ? target | mask : target & ~mask);
}

// Here x counts bytes within a line, so its limit is Sync and not Width; padding bytes at the
// line's end can be read too.
BYTE CImageInfo::GetByte(LONG x, LONG y) const {
    LONGLONG offset = static_cast<LONGLONG>(y) * Sync() + x;
    if (!IsInside(x, y, Sync(), Height()) || GetPtr() == nullptr || offset >= GetSize()) {
        return 0;
    }
    return GetPtr()[offset];
}

void CImageInfo::SetByte(LONG x, LONG y, BYTE value) {
    LONGLONG offset = static_cast<LONGLONG>(y) * Sync() + x;
    if (!IsInside(x, y, Sync(), Height()) || GetPtr() == nullptr || offset >= GetSize()) {
        return;
    }
    GetPtr()[offset] = value;
}

WORD CImageInfo::GetWord(LONG x, LONG y) const {
    LONGLONG offset = static_cast<LONGLONG>(y) * Sync() + 2LL * x;
    // Both bytes of the word must lie in the buffer, hence the test of offset + 1. The limit for x
    // is the number of whole words in Sync.
    if (!IsInside(x, y, Sync() / 2, Height()) || GetPtr() == nullptr || offset + 1 >= GetSize()) {
        return 0;
    }
    // Samples of 16 bits are little-endian words.
    return tovex::base::ReadLittle16(std::span(GetPtr(), static_cast<size_t>(GetSize())),
                                     static_cast<size_t>(offset));
}

void CImageInfo::SetWord(LONG x, LONG y, WORD value) {
    LONGLONG offset = static_cast<LONGLONG>(y) * Sync() + 2LL * x;
    if (!IsInside(x, y, Sync() / 2, Height()) || GetPtr() == nullptr || offset + 1 >= GetSize()) {
        return;
    }
    tovex::base::WriteLittle16(std::span(GetPtr(), static_cast<size_t>(GetSize())),
                               static_cast<size_t>(offset), value);
}

// The destination must hold Sync bytes, or three times that for 24 bits in line order, where the
// red, green and blue planes of the line follow each other.
void CImageInfo::GetLine(LPBYTE destination, LONG y) const {
    if (destination == nullptr || y < 0 || y >= Height() || GetPtr() == nullptr) {
        return;
    }
    LONG bitsPerPixel = BitsPerPixel();
    if (bitsPerPixel == 8 || bitsPerPixel == 16) {
        ReadBounded(static_cast<LONGLONG>(y) * LineSync(), destination,
                    static_cast<SIZE_T>(Sync()));
    } else if (bitsPerPixel == 24 && RGBOrder() == LINE_ORDER) {
        ReadBounded(static_cast<LONGLONG>(y) * LineSync(), destination,
                    static_cast<SIZE_T>(Sync()) * 3);
    } else {
        ReportUnservedLayout(__LINE__);
    }
}

// The samples are packed without gaps, so the destination needs Height times bytesPerPixel bytes.
// With 16 bits, Sync = 100, x = 3 and y = 2, the bytes at 206 go to destination + 4.
void CImageInfo::GetColumn(LPBYTE destination, LONG x) const {
    if (destination == nullptr || x < 0 || x >= Width() || GetPtr() == nullptr) {
        return;
    }
    LONG bytesPerPixel = BitsPerPixel() / 8;
    if (BitsPerPixel() != 8 && BitsPerPixel() != 16) {
        ReportUnservedLayout(__LINE__);
        return;
    }
    for (LONG y = 0; y < Height(); ++y) {
        ReadBounded(static_cast<LONGLONG>(y) * Sync() + static_cast<LONGLONG>(x) * bytesPerPixel,
                    destination + static_cast<LONGLONG>(y) * bytesPerPixel,
                    static_cast<SIZE_T>(bytesPerPixel));
    }
}

// The runs are placed Sync bytes apart in the destination, however short they are.
void CImageInfo::GetBlock(LPBYTE destination, LONG x, LONG y, LONG bytes, LONG count) const {
    GetBlock(destination, x, y, bytes, Sync(), count);
}

// x and y count pixels and lines, but the run length and the pitch are in bytes: a run of 10
// pixels at 16 bits needs bytes = 20.
void CImageInfo::GetBlock(LPBYTE destination, LONG x, LONG y, LONG bytes, LONG destinationPitch,
                          LONG count) const {
    if (destination == nullptr || GetPtr() == nullptr || bytes <= 0 || count <= 0 ||
        destinationPitch < 0) {
        return;
    }
    if (BitsPerPixel() != 8 && BitsPerPixel() != 16) {
        ReportUnservedLayout(__LINE__);
        return;
    }
    LONG bytesPerPixel = BitsPerPixel() / 8;
    // Run i is the block's line i: it starts at pixel (x, y + i).
    for (LONG run = 0; run < count; ++run) {
        LONGLONG offset =
            (static_cast<LONGLONG>(y) + run) * Sync() + static_cast<LONGLONG>(x) * bytesPerPixel;
        ReadBounded(offset, destination + static_cast<LONGLONG>(run) * destinationPitch,
                    static_cast<SIZE_T>(bytes));
    }
}
