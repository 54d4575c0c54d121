// CImageInfo: operations that re-lay the lines of the buffer: packing and aligning the line
// length, dropping pixels at the left, deleting lines and columns, and pasting another image.
//
// Lines may be re-laid from a start column, so a line's bytes can reach past the described
// buffer at the last line. Every such read goes through ReadBounded: bytes past the described
// size read as zero, and a caller's buffer without a spare line is never read past its end.
#include "image/CImageInfo.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "buffers/BitHelpers.h"
#include "IsisErrorCodes.h"

namespace {

// The bits of one line of all samples that lie together in memory.
LONGLONG LineBits(LONG width, LONG bitsPerSample, LONG samplesPerPixel, LONG order) {
    LONGLONG bits = static_cast<LONGLONG>(width) * bitsPerSample;
    return order == LINE_ORDER ? bits : bits * samplesPerPixel;
}

}  // namespace

void CImageInfo::RemovePadding(LONG x) {
    if (Height() == 0 || GetPtr() == nullptr || x < 0) {
        return;
    }
    LONGLONG newSync = (LineBits(Width(), Bps(), Spp(), RGBOrder()) + 7) / 8;
    // In pixel order the start column counts whole pixels of all samples.
    LONGLONG startColumn = RGBOrder() == LINE_ORDER ? x : static_cast<LONGLONG>(x) * Spp();
    // Packing can only shorten lines; a longer packed line would overwrite lines not yet read.
    if (newSync <= 0 || newSync >= Sync()) {
        return;
    }
    LONGLONG planeLines = static_cast<LONGLONG>(Height()) * Planes();
    LONGLONG startOffset = startColumn * Bps() / 8;
    for (LONGLONG line = 0; line < planeLines; ++line) {
        ReadBounded(line * Sync() + startOffset, GetPtr() + line * newSync,
                    static_cast<SIZE_T>(newSync));
    }
    SetSync(static_cast<LONG>(newSync));
}

void CImageInfo::AlignSync(LONG alignment, LONG x) {
    if (Height() == 0 || GetPtr() == nullptr || alignment <= 0 || x < 0) {
        return;
    }
    LONGLONG alignmentBits = 8LL * alignment;
    LONGLONG newSync = (LineBits(Width(), Bps(), Spp(), RGBOrder()) + alignmentBits - 1) /
                       alignmentBits * alignment;
    LONGLONG oldSync = Sync();
    if (newSync == oldSync || newSync <= 0 || newSync > INT32_MAX / std::max<LONG>(Planes(), 1)) {
        return;
    }
    LONGLONG startColumn = RGBOrder() == LINE_ORDER ? x : static_cast<LONGLONG>(x) * Spp();
    LONGLONG startOffset = startColumn * Bps() / 8;
    LONGLONG planeLines = static_cast<LONGLONG>(Height()) * Planes();
    if (newSync < oldSync) {
        for (LONGLONG line = 0; line < planeLines; ++line) {
            ReadBounded(line * oldSync + startOffset, GetPtr() + line * newSync,
                        static_cast<SIZE_T>(newSync));
        }
    } else {
        // The wider buffer keeps a spare line like every buffer the image allocates.
        SIZE_T newSize = static_cast<SIZE_T>(newSync * (planeLines + Planes()));
        LPBYTE wider = AllocateLikeBuffer(newSize);
        if (wider == nullptr) {
            throw static_cast<int>(PIX_ERR_NOMEM);
        }
        for (LONGLONG line = planeLines; line-- > 0;) {
            LPBYTE target = wider + line * newSync;
            ReadBounded(line * oldSync + startOffset, target, static_cast<SIZE_T>(oldSync));
            std::memset(target + oldSync, 0, static_cast<size_t>(newSync - oldSync));
        }
        // The image owns the wider buffer whoever owned the old one, so it is never lost.
        AdoptBuffer(wider, IsVirtualBuffer());
    }
    SetSync(static_cast<LONG>(newSync));
}

void CImageInfo::ShiftLeft(LONG n) {
    if (n < 0 || n > Width() || GetPtr() == nullptr) {
        return;
    }
    if (Bps() == 1) {
        size_t usedBytes = (static_cast<size_t>(Width()) + 7) / 8;
        for (LONG line = 0; line < Height(); ++line) {
            ShiftBits(GetPtr() + static_cast<LONGLONG>(line) * LineSync(), -n, usedBytes);
        }
        SetWidth(Width() - n);
        return;
    }
    if (Bps() != 8 && Bps() != 12 && Bps() != 16) {
        return;
    }
    bool pixelOrderColour = RGBOrder() != LINE_ORDER && Spp() > 1;
    if ((Bps() == 8 && Spp() != 1 && Spp() != 3) || (Bps() == 12 && n % 2 != 0)) {
        ReportUnservedLayout(__LINE__);
        return;
    }
    // The distance in bytes that drops n pixels from the front of every line.
    LONGLONG distance = static_cast<LONGLONG>(n) * Bps() * (pixelOrderColour ? Spp() : 1) / 8;
    LONGLONG size = GetSize();
    if (distance > 0 && distance < size) {
        // Every line's last bytes take the first bytes of the line below; the last line's
        // tail has no line below inside the buffer and becomes zero.
        std::memmove(GetPtr(), GetPtr() + distance, static_cast<size_t>(size - distance));
        std::memset(GetPtr() + size - distance, 0, static_cast<size_t>(distance));
    } else if (distance >= size && size > 0) {
        std::memset(GetPtr(), 0, static_cast<size_t>(size));
    }
    SetWidth(Width() - n);
}

void CImageInfo::ShiftRight(LONG /*n*/) {
    ReportUnservedLayout(__LINE__);
}

void CImageInfo::Shift(LONG n) {
    if (n < 0) {
        ShiftLeft(-n);
    } else if (n > 0) {
        ShiftRight(n);
    }
}

void CImageInfo::DeleteLines(LONG first, LONG count) {
    LONGLONG height = Height();
    LONGLONG last = static_cast<LONGLONG>(first) + count - 1;
    auto clamp = [height](LONGLONG line) {
        if (line >= height - 1) {
            line = height - 1;
        }
        if (line <= 0) {
            line = 0;
        }
        return line;
    };
    LONGLONG clampedFirst = clamp(first);
    LONGLONG clampedLast = clamp(last);
    if (clampedLast <= clampedFirst || GetPtr() == nullptr) {
        return;
    }
    LONGLONG lineSync = LineSync();
    LONGLONG linesAfter = height - 1 - clampedLast;
    std::memmove(GetPtr() + clampedFirst * lineSync, GetPtr() + (clampedLast + 1) * lineSync,
                 static_cast<size_t>(linesAfter * lineSync));
    SetHeight(static_cast<LONG>(height - (clampedLast - clampedFirst + 1)));
}

void CImageInfo::DeleteColumns(LONG start, LONG count) {
    if (count < 1) {
        return;
    }
    ShiftLeft(start);
    SetWidth(static_cast<LONG>(std::max<LONGLONG>(static_cast<LONGLONG>(Width()) - count, 0)));
}

void CImageInfo::Paste(LONG x, LONG y, const CImageInfo& source) {
    if (source.Spp() != Spp() || source.Bps() != Bps() || x < -Width() || x > Width() ||
        y < -Height() || y > Height() || GetPtr() == nullptr || source.GetPtr() == nullptr) {
        return;
    }
    LONGLONG firstColumn = std::max<LONG>(x, 0);
    LONGLONG endColumn = std::min<LONGLONG>(Width(), static_cast<LONGLONG>(x) + source.Width());
    LONGLONG firstLine = std::max<LONG>(y, 0);
    LONGLONG endLine = std::min<LONGLONG>(Height(), static_cast<LONGLONG>(y) + source.Height());
    LONGLONG sourceColumn = -std::min<LONG>(x, 0);
    LONGLONG sourceLine = -std::min<LONG>(y, 0);
    if (endColumn <= firstColumn || endLine <= firstLine) {
        return;
    }
    LONGLONG columns = endColumn - firstColumn;
    LONG bitsPerPixel = BitsPerPixel();
    bool lineOrderColour = bitsPerPixel == 24 && RGBOrder() == LINE_ORDER;
    if ((bitsPerPixel == 1 && x != 0) ||
        (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 16 && !lineOrderColour)) {
        ReportUnservedLayout(__LINE__);
        return;
    }
    for (LONGLONG line = firstLine; line < endLine; ++line) {
        LPBYTE target = GetPtr() + line * LineSync();
        const BYTE* from = source.GetPtr() + (sourceLine + line - firstLine) * source.LineSync();
        if (bitsPerPixel == 1) {
            size_t wholeBytes = static_cast<size_t>(columns / 8);
            std::memcpy(target, from, wholeBytes);
            if (columns % 8 != 0) {
                BYTE mask = HighBitsMask(static_cast<unsigned>(columns % 8));
                target[wholeBytes] =
                    static_cast<BYTE>((target[wholeBytes] & ~mask) | (from[wholeBytes] & mask));
            }
        } else if (lineOrderColour) {
            for (LONG plane = 0; plane < 3; ++plane) {
                std::memcpy(target + plane * Sync() + firstColumn,
                            from + plane * source.Sync() + sourceColumn,
                            static_cast<size_t>(columns));
            }
        } else {
            LONGLONG bytesPerPixel = bitsPerPixel / 8;
            std::memcpy(target + firstColumn * bytesPerPixel, from + sourceColumn * bytesPerPixel,
                        static_cast<size_t>(columns * bytesPerPixel));
        }
    }
}
