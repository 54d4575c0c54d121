// The driver's own page rotation. One-bit quarter turns transpose blocks of 8 x 8 pixels through
// a bit-spreading table and mirror the lines before (270) or after (90); 8-bit quarter turns
// walk the page in square tiles, so that neither the source nor the destination is read or
// written a whole line apart for every pixel; colour pages turn plane by plane (line order) or
// pixel by pixel (samples together).
#include "imaging/steps/ImageRotation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "imaging/steps/StepLog.h"

using tovex::base::TryMultiply;
using tovex::imaging::DeleteStepImages;
using tovex::imaging::LogStepDelete;
using tovex::imaging::LogStepLine;
using tovex::imaging::NewStepImage;
using tovex::imaging::ThrowStepError;

namespace {

constexpr const char* kRotationSource = "ImageRotation";

// Entry v: v with its eight bits in reverse order.
constexpr std::array<BYTE, 256> MakeBitReversal() {
    std::array<BYTE, 256> table{};
    for (unsigned value = 0; value < 256; ++value) {
        unsigned reversed = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            reversed |= ((value >> bit) & 1u) << (7 - bit);
        }
        table[value] = static_cast<BYTE>(reversed);
    }
    return table;
}
constexpr std::array<BYTE, 256> kBitReversal = MakeBitReversal();

// Entry n: bit j of n moved to bit 8 x (3 - j), so that pixel p of a half byte (p = 0 the most
// significant of its four bits) lands in the lowest bit of byte p.
constexpr std::array<std::uint32_t, 16> MakeBitSpreading() {
    std::array<std::uint32_t, 16> table{};
    for (unsigned value = 0; value < 16; ++value) {
        std::uint32_t spread = 0;
        for (unsigned bit = 0; bit < 4; ++bit) {
            spread |= static_cast<std::uint32_t>((value >> bit) & 1u) << (8 * (3 - bit));
        }
        table[value] = spread;
    }
    return table;
}
constexpr std::array<std::uint32_t, 16> kBitSpreading = MakeBitSpreading();

LONG NormaliseAngle(LONG angle) {
    LONG turned = angle % 360;
    if (turned < 0) {
        turned += 360;
    }
    return turned % 360;
}

// True when the image has a buffer that holds `lines` lines of `planes` planes of its sync, and
// each plane line holds `lineBytes` bytes.
bool RotationHolds(const CImageInfo& image, LONG lines, LONG planes, LONG lineBytes) {
    if (image.GetPtr() == nullptr || lines < 0 || lineBytes < 0 || image.Sync() < lineBytes) {
        return false;
    }
    const auto bytes = TryMultiply<LONGLONG>(image.Sync(), planes, lines);
    return bytes && *bytes <= image.GetSize();
}

// Bytes of a line of `pixels` pixels of `bits` bits each.
LONG RotationLineBytes(LONG pixels, LONG bits) {
    const auto total = TryMultiply<LONGLONG>(pixels, bits);
    return total ? static_cast<LONG>((*total + 7) / 8) : -1;
}

BYTE* RotationLine(BYTE* buffer, LONG sync, LONG line) {
    return buffer + static_cast<std::ptrdiff_t>(sync) * line;
}

// One-bit quarter turn: destination (x, y) = source (y, x), for the source's width in lines.
// Every destination byte that holds pixels is written whole (a short last group of lines gives
// zero bits), and the bytes of a destination line behind them are cleared.
void TransposeBits(const CImageInfo& source, CImageInfo& destination) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    const LONG sourceSync = source.Sync();
    const LONG destinationSync = destination.Sync();
    const LONG columns = (width + 7) / 8;
    const LONG groups = (height + 7) / 8;
    BYTE* const from = source.GetPtr();
    BYTE* const to = destination.GetPtr();
    for (LONG line = 0; line < width; ++line) {
        std::memset(RotationLine(to, destinationSync, line) + groups, 0,
                    static_cast<std::size_t>(destinationSync - groups));
    }
    for (LONG group = 0; group < groups; ++group) {
        const LONG first = group * 8;
        const LONG count = std::min<LONG>(8, height - first);
        for (LONG column = 0; column < columns; ++column) {
            std::uint32_t high = 0;
            std::uint32_t low = 0;
            for (LONG row = 0; row < count; ++row) {
                const BYTE value = RotationLine(from, sourceSync, first + row)[column];
                high |= kBitSpreading[value >> 4] << (7 - row);
                low |= kBitSpreading[value & 0x0F] << (7 - row);
            }
            for (LONG pixel = 0; pixel < 8; ++pixel) {
                const LONG line = column * 8 + pixel;
                if (line >= width) {
                    break;
                }
                const std::uint32_t half = pixel < 4 ? high : low;
                RotationLine(to, destinationSync, line)[group] =
                    static_cast<BYTE>(half >> (8 * (pixel % 4)));
            }
        }
    }
}

// Mirrors `lines` one-bit lines and moves them back so that each starts with its first pixel.
void MirrorWholeBitLines(CImageInfo& image, LONG lines) {
    MirrorBitLines(image.GetPtr(), image.Sync(), lines);
    ShiftBitLinesLeft(image.GetPtr(), image.Sync() * 8 - image.Width(), image.Sync(), lines);
}

void TurnBitsQuarter(CImageInfo& destination, CImageInfo& source, bool clockwise) {
    if (!clockwise) {
        MirrorWholeBitLines(source, source.Height());
    }
    TransposeBits(source, destination);
    destination.SetHeight(source.Width());
    if (clockwise) {
        MirrorWholeBitLines(destination, source.Width());
    }
}

std::uint64_t LoadBytes(const BYTE* from) {
    std::uint64_t value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

void StoreBytes(BYTE* to, std::uint64_t value) {
    std::memcpy(to, &value, sizeof value);
}

// Transposes 8 x 8 bytes held as 8 little-endian words, byte k of word r being element (r, k):
// afterwards byte k of word r is the former element (k, r). Three exchanges, of single bytes,
// byte pairs and byte quadruples.
void TransposeBytes(std::array<std::uint64_t, 8>& rows) {
    const auto exchange = [&rows](int first, int second, int shift, std::uint64_t mask) {
        std::uint64_t& low = rows[static_cast<std::size_t>(first)];
        std::uint64_t& high = rows[static_cast<std::size_t>(second)];
        const std::uint64_t swapped = ((low >> shift) ^ high) & mask;
        high ^= swapped;
        low ^= swapped << shift;
    };
    for (int row = 0; row < 8; row += 2) {
        exchange(row, row + 1, 8, 0x00FF00FF00FF00FFull);
    }
    for (int row : {0, 1, 4, 5}) {
        exchange(row, row + 2, 16, 0x0000FFFF0000FFFFull);
    }
    for (int row = 0; row < 4; ++row) {
        exchange(row, row + 4, 32, 0x00000000FFFFFFFFull);
    }
}

// 8-bit quarter turn of one plane: clockwise, destination line i is source column i read from
// the bottom up; otherwise source column W - 1 - i read from the top down. Whole blocks of 8 x 8
// samples are read as 8 words and transposed in registers (on little-endian machines, which
// every build of the driver is for; elsewhere every sample goes alone); the edges are turned
// sample by sample.
void TurnBytesQuarter(const BYTE* from, LONG sourceSync, LONG width, LONG height, BYTE* to,
                      LONG destinationSync, bool clockwise) {
    const auto sourceAt = [&](LONG line, LONG column) {
        return from + static_cast<std::ptrdiff_t>(sourceSync) * line + column;
    };
    const auto destinationAt = [&](LONG line, LONG column) {
        return to + static_cast<std::ptrdiff_t>(destinationSync) * line + column;
    };
    const LONG blockLines = std::endian::native == std::endian::little ? width / 8 * 8 : 0;
    const LONG blockColumns = height / 8 * 8;
    std::array<std::uint64_t, 8> rows{};
    for (LONG line = 0; line < blockLines; line += 8) {
        for (LONG column = 0; column < blockColumns; column += 8) {
            for (LONG b = 0; b < 8; ++b) {
                rows[static_cast<std::size_t>(b)] =
                    clockwise
                        ? LoadBytes(sourceAt(height - 1 - column - b, line))
                        : __builtin_bswap64(LoadBytes(sourceAt(column + b, width - 8 - line)));
            }
            TransposeBytes(rows);
            for (LONG a = 0; a < 8; ++a) {
                StoreBytes(destinationAt(line + a, column), rows[static_cast<std::size_t>(a)]);
            }
        }
    }
    const auto turnOne = [&](LONG line, LONG column) {
        *destinationAt(line, column) =
            clockwise ? *sourceAt(height - 1 - column, line) : *sourceAt(column, width - 1 - line);
    };
    for (LONG line = 0; line < blockLines; ++line) {
        for (LONG column = blockColumns; column < height; ++column) {
            turnOne(line, column);
        }
    }
    for (LONG line = blockLines; line < width; ++line) {
        for (LONG column = 0; column < height; ++column) {
            turnOne(line, column);
        }
    }
}

// Colour quarter turn with the samples of a pixel together: source line y goes down destination
// column W' - 1 - y (clockwise) or up destination column y from the last line.
void TurnPixelsQuarter(const CImageInfo& source, CImageInfo& destination, bool clockwise) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    for (LONG line = 0; line < height; ++line) {
        const BYTE* in = RotationLine(source.GetPtr(), source.Sync(), line);
        const LONG column = clockwise ? height - 1 - line : line;
        for (LONG pixel = 0; pixel < width; ++pixel) {
            const LONG target = clockwise ? pixel : width - 1 - pixel;
            std::memcpy(RotationLine(destination.GetPtr(), destination.Sync(), target) + 3 * column,
                        in + 3 * pixel, 3);
        }
    }
}

void TurnQuarter(CImageInfo& destination, CImageInfo& source, bool clockwise) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    const LONG bits = source.Bps();
    const LONG samples = source.Spp();
    const bool known = (samples == 1 && (bits == 1 || bits == 8)) || (samples == 3 && bits == 8);
    if (!known || destination.Width() != height || destination.Bps() != bits ||
        destination.Spp() != samples) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const bool planes = samples == 3 && source.RGBOrder() == LINE_ORDER;
    if (samples == 3 && destination.RGBOrder() != source.RGBOrder()) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const LONG planeCount = planes ? 3 : 1;
    const LONG pixelBits = planes ? bits : bits * samples;
    if (!RotationHolds(source, height, planeCount, RotationLineBytes(width, pixelBits)) ||
        !RotationHolds(destination, width, planeCount, RotationLineBytes(height, pixelBits))) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    if (bits == 1) {
        TurnBitsQuarter(destination, source, clockwise);
    } else if (samples == 1 || planes) {
        for (LONG plane = 0; plane < planeCount; ++plane) {
            TurnBytesQuarter(
                source.GetPtr() + static_cast<std::ptrdiff_t>(plane) * source.Sync(),
                source.Sync() * planeCount, width, height,
                destination.GetPtr() + static_cast<std::ptrdiff_t>(plane) * destination.Sync(),
                destination.Sync() * planeCount, clockwise);
        }
    } else {
        TurnPixelsQuarter(source, destination, clockwise);
    }
}

// `count` bytes of `from` in reverse order into `to`, eight at a time where it can.
void ReverseBytes(const BYTE* from, BYTE* to, LONG count) {
    LONG done = 0;
    for (; done + 8 <= count; done += 8) {
        StoreBytes(to + count - 8 - done, __builtin_bswap64(LoadBytes(from + done)));
    }
    for (; done < count; ++done) {
        to[count - 1 - done] = from[done];
    }
}

void TurnHalf(CImageInfo& destination, const CImageInfo& source) {
    const LONG width = source.Width();
    const LONG height = source.Height();
    const LONG bits = source.Bps();
    const LONG samples = source.Spp();
    if (samples != 1 && samples != 3) {
        return;  // nothing is written for other sample counts
    }
    const bool known = (samples == 1 && (bits == 1 || bits == 8)) || (samples == 3 && bits == 8);
    if (!known || destination.Width() != width || destination.Bps() != bits ||
        destination.Spp() != samples ||
        (samples == 3 && destination.RGBOrder() != source.RGBOrder())) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const bool planes = samples == 3 && source.RGBOrder() == LINE_ORDER;
    const LONG planeCount = planes ? 3 : 1;
    const LONG lineBytes = RotationLineBytes(width, planes ? bits : bits * samples);
    if (!RotationHolds(source, height, planeCount, lineBytes) ||
        !RotationHolds(destination, height, planeCount, lineBytes)) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    const LONG sourceLine = source.Sync() * planeCount;
    const LONG destinationLine = destination.Sync() * planeCount;
    for (LONG line = 0; line < height; ++line) {
        const BYTE* in = RotationLine(source.GetPtr(), sourceLine, line);
        BYTE* out = RotationLine(destination.GetPtr(), destinationLine, height - 1 - line);
        if (bits == 1) {
            std::memcpy(out, in, static_cast<std::size_t>(lineBytes));
            std::memset(out + lineBytes, 0,
                        static_cast<std::size_t>(destination.Sync() - lineBytes));
        } else if (samples == 3 && !planes) {
            for (LONG pixel = 0; pixel < width; ++pixel) {
                std::memcpy(out + 3 * (width - 1 - pixel), in + 3 * pixel, 3);
            }
        } else {
            for (LONG plane = 0; plane < planeCount; ++plane) {
                const BYTE* from = in + static_cast<std::ptrdiff_t>(plane) * source.Sync();
                BYTE* to = out + static_cast<std::ptrdiff_t>(plane) * destination.Sync();
                ReverseBytes(from, to, width);
            }
        }
    }
    if (bits == 1) {
        MirrorWholeBitLines(destination, height);
    }
}

}  // namespace

void MirrorBitLines(LPBYTE buffer, LONG sync, LONG lines) {
    if (buffer == nullptr || sync <= 0) {
        return;
    }
    for (LONG line = 0; line < lines; ++line) {
        BYTE* const start = RotationLine(buffer, sync, line);
        std::reverse(start, start + sync);
        for (LONG index = 0; index < sync; ++index) {
            start[index] = kBitReversal[start[index]];
        }
    }
}

void ShiftBitLinesLeft(LPBYTE buffer, LONG bits, LONG sync, LONG lines) {
    if (buffer == nullptr || bits <= 0 || sync <= 0 || bits >= sync * 8) {
        return;
    }
    const LONG bytes = bits / 8;
    const int rest = static_cast<int>(bits % 8);
    for (LONG line = 0; line < lines; ++line) {
        BYTE* const start = RotationLine(buffer, sync, line);
        if (bytes > 0) {
            std::memmove(start, start + bytes, static_cast<std::size_t>(sync - bytes));
        }
        if (rest != 0) {
            for (LONG index = 0; index + 1 < sync; ++index) {
                start[index] =
                    static_cast<BYTE>((start[index] << rest) | (start[index + 1] >> (8 - rest)));
            }
            start[sync - 1] = static_cast<BYTE>(start[sync - 1] << rest);
        }
    }
}

void RotateImage(CImageInfo& destination, CImageInfo& source, LONG angle) {
    switch (NormaliseAngle(angle)) {
        case 90:
            TurnQuarter(destination, source, true);
            return;
        case 270:
            TurnQuarter(destination, source, false);
            return;
        case 180:
            TurnHalf(destination, source);
            return;
        default:
            ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
}

CImageInfo* TurnPageQuarter(CImageInfo* page, const ForwardTagsC& block) {
    if (page == nullptr || !block.IsRotationPage()) {
        return page;
    }
    if (page->Spp() != 1) {
        ThrowStepError(kRotationSource, __LINE__, PIX_ERR_SOFTWARE);
    }
    CImageInfo* turned = nullptr;
    try {
        const LONG lines = page->Bps() == 1 ? (page->Width() + 7) / 8 * 8 : page->Width();
        turned = NewStepImage(kRotationSource, __LINE__, page->Height(), 0, lines, page->Bps(), 1,
                              LINE_ORDER);
        turned->SetResolution(page->XResolution(), page->YResolution());
        turned->MarkNegative(page->IsNegative());
        RotateImage(*turned, *page, block.IsFront() ? 90 : -90);
        turned->SetHeight(page->Width());
        LogStepDelete(kRotationSource, __LINE__, "pImg", page);
        delete page;
        return turned;
    } catch (LONG) {
        DeleteStepImages(kRotationSource, __LINE__, page, turned);
        LogStepLine(kRotationSource, __LINE__, "nErr");
        throw;
    }
}
