// CImageInfo: writing the image to a Windows bitmap file or to an uncompressed TIFF file, as the
// debug dumps and several page filters do for every page image.
#include "image/CImageInfo.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "base/ByteFields.h"
#include "tovex/ScopedWin32Handle.h"

namespace {

using tovex::base::ReadLittle16;
using tovex::base::WriteLittle16;
using tovex::base::WriteLittle32;

constexpr DWORD kBitmapHeadersSize = 54;  // file header 14 + information header 40
// The directory starts at byte 8 and takes 2 + 12 * 12 + 4 bytes, so it ends at 158, before the
// first resolution at 160. A longer directory would run into these fixed offsets. The pixels begin
// right after these 256 bytes.
constexpr DWORD kTiffHeaderSize = 256;
constexpr DWORD kTiffColourBitsOffset = 224;
constexpr DWORD kTiffXResolutionOffset = 160;
constexpr DWORD kTiffYResolutionOffset = 168;

enum TiffType : WORD { kTiffShort = 3, kTiffLong = 4, kTiffRational = 5 };

// CREATE_ALWAYS empties an existing file at once, so a save that fails later has already lost the
// earlier contents.
HANDLE CreateForWriting(LPCSTR fileName) {
    return CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// A short write counts as failure. A count beyond the DWORD range fails too, because written can't
// equal it.
bool WriteAll(HANDLE file, const BYTE* bytes, size_t count) {
    DWORD written = 0;
    return WriteFile(file, bytes, static_cast<DWORD>(count), &written, nullptr) && written == count;
}

// One directory entry: tag, type, count, value (or offset of the value).
void StoreTiffEntry(std::span<BYTE> header, int index, WORD tag, WORD type, DWORD count,
                    DWORD value) {
    const size_t entry = 10 + 12 * static_cast<size_t>(index);
    WriteLittle16(header, entry, tag);
    WriteLittle16(header, entry + 2, type);
    WriteLittle32(header, entry + 4, count);
    // A SHORT value sits in the first two bytes of the value field.
    if (type == kTiffShort && count == 1) {
        WriteLittle16(header, entry + 8, static_cast<WORD>(value));
    } else {
        WriteLittle32(header, entry + 8, value);
    }
}

}  // namespace

int CImageInfo::SaveBitmap(LPCSTR fileName) const {
    if (GetSize() <= 0 || GetPtr() == nullptr || !LinesHoldWidth()) {
        return 0;
    }
    tovex::base::ScopedWin32Handle file(CreateForWriting(fileName));
    if (!file.IsValid()) {
        return 0;
    }
    LONG bitsPerPixel = BitsPerPixel();
    bool colour = bitsPerPixel == 24 && Bps() == 8 && Spp() == 3;
    bool grey = (bitsPerPixel == 1 || bitsPerPixel == 8) && Spp() == 1;
    if (!colour && !grey) {
        // The file stays, empty.
        return 0;
    }
    // Only images of 1 and 8 bits have a colour table, so the pixels start at byte 62, 1078 or 54
    // for 1, 8 and 24 bits.
    DWORD colours = bitsPerPixel == 1 ? 2 : bitsPerPixel == 8 ? 256 : 0;
    DWORD pixelOffset = kBitmapHeadersSize + 4 * colours;
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels of 24 bits make 120 bits,
    // rounded up to 128, or 16 bytes.
    DWORD rowBytes =
        static_cast<DWORD>(((static_cast<LONGLONG>(Width()) * bitsPerPixel + 31) & ~31LL) / 8);
    DWORD imageSize = rowBytes * static_cast<DWORD>(Height());

    std::vector<BYTE> headers(pixelOffset, 0);
    headers[0] = 'B';
    headers[1] = 'M';
    WriteLittle32(headers, 2, pixelOffset + imageSize);
    WriteLittle32(headers, 10, pixelOffset);
    WriteLittle32(headers, 14, 40);
    WriteLittle32(headers, 18, static_cast<DWORD>(Width()));
    WriteLittle32(headers, 22, static_cast<DWORD>(Height()));
    WriteLittle16(headers, 26, 1);
    WriteLittle16(headers, 28, static_cast<WORD>(bitsPerPixel));
    WriteLittle32(headers, 34, imageSize);
    WriteLittle32(headers, 46, colours);
    WriteLittle32(headers, 50, colours);
    const std::span<BYTE> table = std::span(headers).subspan(kBitmapHeadersSize);
    if (colours == 2) {
        // Entry 0 is the colour of a 0 bit: black for positive images, white for negative ones.
        WriteLittle32(table, 0, IsNegative() ? 0xFFFFFF : 0);
        WriteLittle32(table, 4, IsNegative() ? 0 : 0xFFFFFF);
    } else {
        // Each grey level gets equal blue, green and red, so 128 becomes 0x808080. With 24 bits
        // the table is empty and the loop doesn't run.
        for (DWORD entry = 0; entry < colours; ++entry) {
            WriteLittle32(table, 4 * entry, entry * 0x010101);
        }
    }
    if (!WriteAll(file.Get(), headers.data(), headers.size())) {
        return 0;
    }

    std::vector<BYTE> source(static_cast<size_t>(LineSync()));
    std::vector<BYTE> row(rowBytes);
    for (LONG line = Height(); line-- > 0;) {
        ReadBounded(static_cast<LONGLONG>(line) * LineSync(), source.data(), source.size());
        std::fill(row.begin(), row.end(), 0);
        if (grey) {
            // LineSync may be shorter or longer than the padded row; the smaller length keeps the
            // copy inside both buffers.
            std::memcpy(row.data(), source.data(), std::min<size_t>(source.size(), rowBytes));
        } else {
            for (LONG x = 0; x < Width(); ++x) {
                BYTE* pixel = &row[3 * static_cast<size_t>(x)];
                // Bitmap pixels are stored blue, green, red, the reverse of the image's sample
                // order, so the third plane or sample goes first.
                if (RGBOrder() == LINE_ORDER) {
                    pixel[0] = source[2 * static_cast<size_t>(Sync()) + x];
                    pixel[1] = source[static_cast<size_t>(Sync()) + x];
                    pixel[2] = source[static_cast<size_t>(x)];
                } else {
                    pixel[0] = source[3 * static_cast<size_t>(x) + 2];
                    pixel[1] = source[3 * static_cast<size_t>(x) + 1];
                    pixel[2] = source[3 * static_cast<size_t>(x)];
                }
            }
        }
        if (!WriteAll(file.Get(), row.data(), row.size())) {
            return 0;
        }
    }
    return 1;
}

int CImageInfo::SaveTiff(LPCSTR fileName) const {
    if (GetSize() <= 0 || GetPtr() == nullptr || !LinesHoldWidth()) {
        return 0;
    }
    tovex::base::ScopedWin32Handle file(CreateForWriting(fileName));
    if (!file.IsValid()) {
        return 0;
    }
    // This check comes after the file is created, so a refused layout leaves an empty file behind.
    if ((Spp() != 1 && Spp() != 3) || (Bps() != 8 && Bps() != 16)) {
        ReportUnservedLayout(__LINE__);
        return 0;
    }
    bool colour = Spp() == 3;
    DWORD bytesPerSample = static_cast<DWORD>(Bps()) / 8;
    DWORD rowBytes = static_cast<DWORD>(Width()) * bytesPerSample * static_cast<DWORD>(Spp());

    BYTE header[kTiffHeaderSize] = {};
    header[0] = 'I';
    header[1] = 'I';
    WriteLittle16(header, 2, 42);
    WriteLittle32(header, 4, 8);
    WriteLittle16(header, 8, 12);
    // TIFF wants the entries in ascending tag order, and the 12 written at offset 8 must match the
    // number of entries stored here.
    StoreTiffEntry(header, 0, 254, kTiffLong, 1, 0);
    StoreTiffEntry(header, 1, 256, kTiffLong, 1, static_cast<DWORD>(Width()));
    StoreTiffEntry(header, 2, 257, kTiffLong, 1, static_cast<DWORD>(Height()));
    if (colour) {
        // Three SHORT values need six bytes and don't fit the four-byte value field, so the entry
        // holds the offset where they stand.
        StoreTiffEntry(header, 3, 258, kTiffShort, 3, kTiffColourBitsOffset);
        for (int sample = 0; sample < 3; ++sample) {
            WriteLittle16(header, kTiffColourBitsOffset + 2 * sample, static_cast<WORD>(Bps()));
        }
    } else {
        StoreTiffEntry(header, 3, 258, kTiffShort, 1, static_cast<DWORD>(Bps()));
    }
    StoreTiffEntry(header, 4, 259, kTiffShort, 1, 1);
    StoreTiffEntry(header, 5, 262, kTiffShort, 1, colour ? 2 : 1);
    // All lines form one strip that starts directly behind the header, which is why its byte count
    // is rowBytes times the height.
    StoreTiffEntry(header, 6, 273, kTiffLong, 1, kTiffHeaderSize);
    StoreTiffEntry(header, 7, 277, kTiffShort, 1, static_cast<DWORD>(Spp()));
    StoreTiffEntry(header, 8, 279, kTiffLong, 1, rowBytes * static_cast<DWORD>(Height()));
    StoreTiffEntry(header, 9, 282, kTiffRational, 1, kTiffXResolutionOffset);
    StoreTiffEntry(header, 10, 283, kTiffRational, 1, kTiffYResolutionOffset);
    StoreTiffEntry(header, 11, 296, kTiffShort, 1, 2);
    // The four bytes after the twelfth entry, at 10 + 12 * 12 = 154, are the offset of the next
    // directory; zero ends the chain.
    WriteLittle32(header, 154, 0);
    // A rational is a numerator followed by a denominator, so 300 is stored as 300 / 1. Only the
    // low 16 bits of the resolution are kept.
    WriteLittle32(header, kTiffXResolutionOffset, static_cast<DWORD>(XResolution()) & 0xFFFF);
    WriteLittle32(header, kTiffXResolutionOffset + 4, 1);
    WriteLittle32(header, kTiffYResolutionOffset, static_cast<DWORD>(YResolution()) & 0xFFFF);
    WriteLittle32(header, kTiffYResolutionOffset + 4, 1);
    if (!WriteAll(file.Get(), header, sizeof(header))) {
        return 0;
    }

    std::vector<BYTE> source(static_cast<size_t>(LineSync()));
    std::vector<BYTE> row(rowBytes);
    for (LONG line = 0; line < Height(); ++line) {
        ReadBounded(static_cast<LONGLONG>(line) * LineSync(), source.data(), source.size());
        if (colour && RGBOrder() == LINE_ORDER) {
            // The file holds pixels whole: the planes are woven together.
            for (DWORD x = 0; x < static_cast<DWORD>(Width()); ++x) {
                for (DWORD sample = 0; sample < 3; ++sample) {
                    // For 16-bit samples, x = 2 of plane 1 goes from byte Sync() + 4 of the source
                    // to byte (6 + 1) * 2 = 14 of the row.
                    std::memcpy(&row[(3 * x + sample) * bytesPerSample],
                                &source[sample * static_cast<DWORD>(Sync()) + x * bytesPerSample],
                                bytesPerSample);
                }
            }
        } else {
            std::memcpy(row.data(), source.data(), rowBytes);
        }
        if (Bps() == 16) {
            // 12-bit values in 16-bit samples become full 16-bit values.
            for (DWORD offset = 0; offset + 1 < rowBytes; offset += 2) {
                // The shift turns 0x0FFF into 0xFFF0, and the cast drops any bits above the
                // twelfth.
                WriteLittle16(row, offset, static_cast<WORD>(ReadLittle16(row, offset) << 4));
            }
        }
        if (!WriteAll(file.Get(), row.data(), row.size())) {
            return 0;
        }
    }
    return 1;
}
