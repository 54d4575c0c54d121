// From device-independent bitmaps to CImageInfo, and from any image to a one-bit image.
//
// The bytes of a bitmap come from outside: every size and offset read from them is checked
// against the length before a byte is read.
#include "image/BitmapConversion.h"

#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <vector>

#include "base/ByteFields.h"
#include "base/CheckedArithmetic.h"
#include "files/CQorFile.h"

namespace {

// Turns the bytes of an uncompressed bitmap into an image, and 8-bit images into one-bit ones. A
// file is read whole into memory, its headers decide the depth, samples and line count of a new
// image, and the stored rows are then converted into it from the bottom up. If one bit is asked
// for, that image goes through the black-and-white step and is freed when a new one replaces it.
// Failures come back as null or false, and a returned image belongs to the caller.
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInformationHeaderSize = 40;

// Width and height keep the header's sign, so callers must refuse negative values themselves. The
// row size includes the padding to a multiple of 4 bytes.
struct BitmapGeometry {
    LONG width = 0;
    LONG height = 0;
    WORD bitCount = 0;
    DWORD rowBytes = 0;
};

// The geometry of the information header; nothing when a stored row would not fit 32 bits.
std::optional<BitmapGeometry> ReadGeometry(const BYTE* header) {
    const std::span<const BYTE> fields(header, kInformationHeaderSize);
    BitmapGeometry geometry;
    geometry.width = static_cast<LONG>(tovex::base::ReadLittle32(fields, 4));
    geometry.height = static_cast<LONG>(tovex::base::ReadLittle32(fields, 8));
    geometry.bitCount = tovex::base::ReadLittle16(fields, 14);
    // A 16-bit depth times a 32-bit width stays below 2^48 bits; only the row's byte count
    // may not fit its 32 bits.
    const ULONGLONG rowBits =
        static_cast<ULONGLONG>(geometry.bitCount) * static_cast<DWORD>(geometry.width);
    // Bits are rounded up to bytes, then to 4-byte units: 5 pixels of 24 bits are 120 bits, 15
    // bytes, and so a stored row of 16.
    const std::optional<DWORD> rowBytes =
        tovex::base::TryConvert<DWORD>(((rowBits + 7) / 8 + 3) / 4 * 4);
    if (!rowBytes) {
        return std::nullopt;
    }
    geometry.rowBytes = *rowBytes;
    return geometry;
}

// Colour table entries are blue, green, red, reserved.
void EntryColour(const BYTE* colourTable, DWORD index, BYTE* rgb) {
    const BYTE* entry = colourTable + 4 * index;
    rgb[0] = entry[2];
    rgb[1] = entry[1];
    rgb[2] = entry[0];
}

// The whole table counts, including entries that no pixel uses: one coloured entry is enough to
// make the image three-sample.
bool TableIsGrey(const BYTE* colourTable, DWORD colourCount) {
    for (DWORD index = 0; index < colourCount; ++index) {
        BYTE rgb[3];
        EntryColour(colourTable, index, rgb);
        if (rgb[0] != rgb[1] || rgb[1] != rgb[2]) {
            return false;
        }
    }
    return true;
}

// Writes one indexed pixel: a grey byte, or the table entry's three samples.
void PutIndexedPixel(LPBYTE line, LONG x, DWORD index, bool greyTarget, const BYTE* colourTable,
                     DWORD colourCount, const std::vector<BYTE>& greyTable) {
    // A pixel value beyond the table takes the first entry, which keeps the lookups below inside
    // both tables.
    if (index >= colourCount) {
        index = 0;
    }
    if (greyTarget) {
        line[x] = greyTable[index];
    } else {
        EntryColour(colourTable, index, line + 3 * static_cast<LONGLONG>(x));
    }
}

}  // namespace

BYTE RGBToGrey(BYTE red, BYTE green, BYTE blue) {
    // The weights add up to 256, so white stays 255 and the result always fits a byte; pure red
    // gives 77 * 255 / 256 = 76.
    return static_cast<BYTE>((77 * red + 150 * green + 29 * blue) / 256);
}

// No length is passed, so the caller must make sure that pixelBits holds one stored row for each
// line of the image. The line count comes from the image and not from the header, which lets a
// shortened image use only the rows that are there.
bool ConvertBitmapBits(CImageInfo* image, const BYTE* pixelBits, const BYTE* header,
                       const BYTE* colourTable, DWORD colourCount) {
    if (image == nullptr || pixelBits == nullptr || header == nullptr) {
        return false;
    }
    const std::optional<BitmapGeometry> read = ReadGeometry(header);
    if (!read) {
        return false;
    }
    const BitmapGeometry& geometry = *read;
    WORD bits = geometry.bitCount;
    bool indexed = bits == 4 || bits == 8;
    bool greyTarget = image->Spp() == 1;
    if (bits != 1 && !indexed && bits != 16 && bits != 24 && bits != 32) {
        return false;
    }
    // The loop below writes three samples side by side, so a colour target must be in pixel order;
    // indexed depths cannot be resolved without a table.
    if ((indexed && colourTable == nullptr) ||
        (!greyTarget && (image->Spp() != 3 || image->RGBOrder() != PIXEL_ORDER))) {
        return false;
    }
    std::vector<BYTE> greyTable;
    // Each table entry is turned to grey once here, so that a pixel costs only a lookup.
    if (indexed && greyTarget) {
        try {
            greyTable.resize(colourCount);
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (DWORD index = 0; index < colourCount; ++index) {
            BYTE rgb[3];
            EntryColour(colourTable, index, rgb);
            greyTable[index] = RGBToGrey(rgb[0], rgb[1], rgb[2]);
        }
    }
    LONG width = image->Width();
    for (LONG y = 0; y < image->Height(); ++y) {
        // The last stored row is the top line.
        const std::span<const BYTE> row(
            pixelBits + static_cast<LONGLONG>(image->Height() - 1 - y) * geometry.rowBytes,
            geometry.rowBytes);
        LPBYTE line = image->GetPtr() + static_cast<LONGLONG>(y) * image->LineSync();
        if (bits == 1) {
            // The two line sizes may differ by padding: 10 one-bit pixels need 2 bytes, but their
            // stored row has 4. Copying the smaller size stays inside both.
            std::memcpy(line, row.data(), std::min<size_t>(image->Sync(), geometry.rowBytes));
            continue;
        }
        for (LONG x = 0; x < width; ++x) {
            if (bits == 4) {
                BYTE pair = row[x / 2];
                // The left pixel sits in the high half: 0x3A gives index 3, then 10.
                DWORD index = x % 2 == 0 ? pair >> 4 : pair & 0x0F;
                PutIndexedPixel(line, x, index, greyTarget, colourTable, colourCount, greyTable);
            } else if (bits == 8) {
                PutIndexedPixel(line, x, row[x], greyTarget, colourTable, colourCount, greyTable);
            } else {
                BYTE* pixel = line + 3 * static_cast<LONGLONG>(x);
                if (bits == 16) {
                    WORD packed = tovex::base::ReadLittle16(row, 2 * static_cast<size_t>(x));
                    pixel[0] = static_cast<BYTE>(((packed >> 11) & 0x1F) << 3);
                    pixel[1] = static_cast<BYTE>(((packed >> 5) & 0x3F) << 2);
                    pixel[2] = static_cast<BYTE>((packed & 0x1F) << 3);
                } else {
                    // The step is 3 or 4 bytes; the fourth byte of a 32-bit pixel is ignored.
                    // Stored order is blue, green, red, hence the swap.
                    const BYTE* stored = &row[static_cast<size_t>(x) * (bits / 8)];
                    pixel[0] = stored[2];
                    pixel[1] = stored[1];
                    pixel[2] = stored[0];
                }
            }
        }
    }
    return true;
}

CImageInfo* CreateImageFromBitmap(const BYTE* bytes, DWORD length, bool oneBit) {
    if (bytes == nullptr || length < kFileHeaderSize + kInformationHeaderSize || bytes[0] != 'B' ||
        bytes[1] != 'M') {
        return nullptr;
    }
    const std::span<const BYTE> file(bytes, length);
    const BYTE* header = bytes + kFileHeaderSize;
    // This is the header's compression field. Rows are addressed by a fixed size, which only holds
    // for uncompressed data, so any value but 0 is refused.
    if (tovex::base::ReadLittle32(file, kFileHeaderSize + 16) != 0) {
        return nullptr;
    }
    const std::optional<BitmapGeometry> read = ReadGeometry(header);
    if (!read) {
        return nullptr;
    }
    const BitmapGeometry& geometry = *read;
    WORD bits = geometry.bitCount;
    // A negative height, which marks a bitmap stored from the top down, is refused here too. A
    // depth of 0 gives a row size of 0, which would be a division by zero further down.
    if (geometry.width <= 0 || geometry.height <= 0 || geometry.rowBytes == 0) {
        return nullptr;
    }
    DWORD colourCount = bits <= 8 ? DWORD{1} << bits : 0;
    const BYTE* colourTable = bytes + kFileHeaderSize + kInformationHeaderSize;
    // A full table is required whatever number of colours the header claims: 8 bits need 54 + 4 *
    // 256 = 1078 bytes.
    if (kFileHeaderSize + kInformationHeaderSize + 4ull * colourCount > length) {
        return nullptr;
    }
    DWORD pixelOffset = tovex::base::ReadLittle32(file, 10);
    // Checked before the subtraction below, which is unsigned and would wrap around.
    if (pixelOffset >= length) {
        return nullptr;
    }
    // A file cut short loses its top lines: only whole stored rows are used.
    ULONGLONG rowsPresent = (length - pixelOffset) / geometry.rowBytes;
    // With 16-byte rows, 100 bytes of pixel data and a header height of 10, 6 rows are whole and
    // the image gets 6 lines.
    LONG height = static_cast<LONG>(
        std::min<ULONGLONG>(rowsPresent, static_cast<ULONGLONG>(geometry.height)));
    if (height == 0) {
        return nullptr;
    }

    LONG targetBits = 8;
    LONG targetSamples = 3;
    if (bits == 1) {
        targetBits = 1;
        targetSamples = 1;
    } else if (bits == 4 || bits == 8) {
        targetSamples = TableIsGrey(colourTable, colourCount) ? 1 : 3;
    } else if (bits != 16 && bits != 24 && bits != 32) {
        return nullptr;
    }
    // Lines of the image: a width whose line would not fit a LONG gives no image.
    const std::optional<LONG> sync = tovex::base::TryConvert<LONG>(
        (static_cast<LONGLONG>(geometry.width) * targetBits * targetSamples + 7) / 8);
    if (!sync) {
        return nullptr;
    }
    CImageInfo* image = nullptr;
    // Both a thrown error code and a failed allocation become null, so the caller has one kind of
    // failure to handle.
    try {
        image =
            new CImageInfo(geometry.width, *sync, height, targetBits, targetSamples, PIXEL_ORDER);
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!ConvertBitmapBits(image, bytes + pixelOffset, header, colourTable, colourCount)) {
        delete image;
        return nullptr;
    }
    if (bits == 1) {
        // A set bit means black when the first colour is not black.
        image->MarkNegative(colourTable[2] != 0);
    }
    if (!oneBit) {
        return image;
    }
    CImageInfo* binary = ToBinary(image);
    // A one-bit image comes back as the same pointer; deleting it would free the result.
    if (binary == image) {
        return image;
    }
    delete image;
    if (binary != nullptr) {
        // ToBinary sets the bits of dark pixels, so a set bit means black here as well.
        binary->MarkNegative(true);
    }
    return binary;
}

// The file's bytes live only for this call; the image returned holds its own converted pixels.
CImageInfo* LoadBitmapFile(LPCSTR fileName, bool oneBit) {
    CQorFile file;
    file.SetReadAccess().SetOpenExisting();
    if (file.Open(fileName) == nullptr) {
        return nullptr;
    }
    DWORD length = file.GetSize();
    if (length == 0) {
        return nullptr;
    }
    std::vector<BYTE> bytes;
    try {
        bytes.resize(length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // A short read is a failure, unlike a file that is itself cut short, whose whole rows are
    // still used.
    if (file.Read(bytes.data(), length) != length) {
        return nullptr;
    }
    return CreateImageFromBitmap(bytes.data(), length, oneBit);
}

// The result may be the argument itself, so compare the pointers before freeing either. A new
// image leaves the source unchanged and still owned by the caller.
CImageInfo* ToBinary(CImageInfo* image) {
    if (image == nullptr || image->GetPtr() == nullptr) {
        return nullptr;
    }
    if (image->BitsPerPixel() == 1) {
        return image;
    }
    if (image->Bps() != 8 || (image->Spp() != 1 && image->Spp() != 3) || !image->LinesHoldWidth()) {
        return nullptr;
    }
    CImageInfo* binary = nullptr;
    try {
        binary = new CImageInfo(image->Width(), image->Height(), 1, 1, LINE_ORDER);
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // In line order a line holds all its red samples, then the green, then the blue, Sync() bytes
    // apart: with a Sync() of 100, pixel 5 is read at 5, 105 and 205.
    bool lineOrder = image->RGBOrder() == LINE_ORDER;
    for (LONG y = 0; y < image->Height(); ++y) {
        const BYTE* source = image->GetPtr() + static_cast<LONGLONG>(y) * image->LineSync();
        LPBYTE target = binary->GetPtr() + static_cast<LONGLONG>(y) * binary->LineSync();
        // Only real pixels are read; the padding bits of the new line stay 0.
        for (LONG x = 0; x < image->Width(); ++x) {
            BYTE grey = 0;
            if (image->Spp() == 1) {
                grey = source[x];
            } else if (lineOrder) {
                grey =
                    RGBToGrey(source[x], source[image->Sync() + x], source[2 * image->Sync() + x]);
            } else {
                const BYTE* pixel = source + 3 * static_cast<LONGLONG>(x);
                grey = RGBToGrey(pixel[0], pixel[1], pixel[2]);
            }
            // Grey 127 becomes a set bit and 128 stays clear. The leftmost pixel is the highest
            // bit: pixel 10 is bit 0x20 of byte 1.
            if (grey < 128) {
                target[x / 8] = static_cast<BYTE>(target[x / 8] | (0x80 >> (x % 8)));
            }
        }
    }
    return binary;
}
