// The renderer behind GlyphbitsIndirect.
//
// Every drawing object a call makes is owned by a holder (DrawingObjects.h) and released on
// every path, and the caller's buffer is written only after everything that can fail has
// succeeded, so a failed call leaves it as it was.
#include "GlyphbitsRenderer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "DrawingObjects.h"

namespace glyphbits {
namespace {

constexpr DWORD kSuccess = 0;
constexpr DWORD kFailure = 1;  // a character that does not fit, a failed measurement, no pixels
constexpr DWORD kLowByte = 0xFF;
constexpr int kCharExtraFailure = std::numeric_limits<int>::min();

// The failing drawing call's error; never 0, which would read as success.
DWORD LastErrorOr(DWORD fallback) {
    const DWORD error = GetLastError();
    return error != 0 ? error : fallback;
}

bool IsKnownSize(DWORD size) {
    return size == GLYPHBITS_PARAMS_SIZE_TO_BITMAPSPACE ||
           size == GLYPHBITS_PARAMS_SIZE_TO_CHAREXTRA || size == GLYPHBITS_PARAMS_SIZE_FULL;
}

// What the caller's record holds within its declared size; the fields beyond it are 0.
GlyphbitsParams PrivateCopy(const GlyphbitsParams* caller, DWORD size) {
    GlyphbitsParams copy{};
    std::memcpy(static_cast<void*>(&copy), caller, size);
    return copy;
}

// Requests that cannot be drawn without writing where the caller did not mean: no buffer or
// text, or a row pitch or canvas of no size (a negative pitch would make a huge copy).
bool IsDrawable(const GlyphbitsParams& request) {
    return request.lpBits != nullptr && request.lpszText != nullptr && request.nBytesPerLine > 0 &&
           request.nWidth > 0 && request.nHeight > 0;
}

// Coordinates beyond the reach of the platform's 32-bit ones lie far off the canvas.
bool FitsDrawingCoordinates(std::int64_t value) {
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

// The request's picture as a monochrome bitmap; null when there is none or it does not load.
HBITMAP LoadPicture(const GlyphbitsParams& request, HMODULE ownModule) {
    if (request.lpszBitmap == nullptr)
        return nullptr;
    const HINSTANCE module = request.hInstance != nullptr ? request.hInstance : ownModule;
    return static_cast<HBITMAP>(
        LoadImageA(module, request.lpszBitmap, IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
}

// Copies the picture onto the canvas at (nLeft, nTop); the width it takes with its gap, or 0
// when it is left out (not loaded, not sized, not copied).
std::int64_t PlacePicture(HDC canvas, const GlyphbitsParams& request, HBITMAP picture) {
    if (picture == nullptr)
        return 0;
    BITMAP size{};
    if (GetObjectA(picture, sizeof size, &size) != static_cast<int>(sizeof size))
        return 0;
    MemorySurface pictureSurface(CreateCompatibleDC(canvas));
    if (!pictureSurface)
        return 0;
    Selection selected(pictureSurface.Get(), picture);
    if (selected.Failed())
        return 0;
    if (!BitBlt(canvas, request.nLeft, request.nTop, size.bmWidth, size.bmHeight,
                pictureSurface.Get(), 0, 0, SRCCOPY))
        return 0;
    return std::int64_t{size.bmWidth} + request.nBitmapSpace;
}

struct TextLayout {
    DWORD error = kSuccess;
    bool truncated = false;
    std::int64_t neededHeight = 0;  // the bottom of the last line, nTop included
};

// The longest line from `start` whose width is at most `available`, grown one character at a
// time (never splitting a double-byte character); its end and its height. The end is `start`
// when not even one character fits.
struct Line {
    LPCSTR end = nullptr;
    LONG height = 0;
    bool measured = true;
};

Line MeasureLine(HDC canvas, LPCSTR start, std::int64_t available) {
    Line line{start, 0, true};
    while (*line.end != '\0') {
        const LPCSTR next = CharNextA(line.end);
        if (next == line.end)
            break;
        const std::ptrdiff_t length = next - start;
        if (length > std::numeric_limits<int>::max())
            break;
        SIZE extent{};
        if (!GetTextExtentPoint32A(canvas, start, static_cast<int>(length), &extent)) {
            line.measured = false;
            return line;
        }
        if (extent.cx > available)
            break;
        line.end = next;
        line.height = extent.cy;
    }
    return line;
}

// Breaks the text into lines character by character (line ends are characters like any
// other) and draws those that end within the canvas; lines below it are left out.
TextLayout LayOutText(HDC canvas, const GlyphbitsParams& request, std::int64_t x,
                      std::int64_t available) {
    TextLayout layout;
    std::int64_t y = request.nTop;
    for (LPCSTR rest = request.lpszText; *rest != '\0';) {
        const Line line = MeasureLine(canvas, rest, available);
        if (!line.measured || line.end == rest) {
            layout.error = kFailure;
            return layout;
        }
        if (y + line.height > request.nHeight) {
            layout.truncated = true;
        } else if (FitsDrawingCoordinates(x) && FitsDrawingCoordinates(y) &&
                   !TextOutA(canvas, static_cast<int>(x), static_cast<int>(y), rest,
                             static_cast<int>(line.end - rest))) {
            layout.error = LastErrorOr(kFailure);
            return layout;
        }
        layout.neededHeight = y + line.height;
        y += line.height + std::int64_t{request.nLineSpace};
        rest = line.end;
    }
    return layout;
}

// Selects the request's font into the canvas for the layout, then lets it go.
TextLayout DrawText(HDC canvas, const GlyphbitsParams& request, std::int64_t x,
                    std::int64_t available) {
    TextLayout layout;
    OwnedObject<HFONT> font(CreateFontA(request.nFontHeight, 0, 0, 0, FW_NORMAL, FALSE, FALSE,
                                        FALSE, static_cast<DWORD>(request.nCharSet),
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, request.lpszFace));
    if (!font) {
        layout.error = LastErrorOr(kFailure);
        return layout;
    }
    Selection selected(canvas, font.Get());
    if (selected.Failed()) {
        layout.error = ERROR_INVALID_HANDLE;
        return layout;
    }
    if (SetTextCharacterExtra(canvas, request.nCharExtra) == kCharExtraFailure) {
        layout.error = LastErrorOr(kFailure);
        return layout;
    }
    return LayOutText(canvas, request, x, available);
}

// The canvas read back as rows top first with ink as 1, padding bits included.
struct CanvasRows {
    DWORD error = kSuccess;
    std::size_t rowBytes = 0;
    std::vector<BYTE> rows;
};

CanvasRows ReadCanvas(HDC canvas, HBITMAP bitmap, const GlyphbitsParams& request) {
    CanvasRows result;
    BITMAPINFO query{};
    query.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    if (GetDIBits(canvas, bitmap, 0, static_cast<UINT>(request.nHeight), nullptr, &query,
                  DIB_RGB_COLORS) == 0) {
        result.error = LastErrorOr(kFailure);
        return result;
    }
    const WORD depth = query.bmiHeader.biBitCount;
    const std::size_t colours = depth <= 8 ? std::size_t{1} << depth : 0;
    const auto height = static_cast<std::size_t>(request.nHeight);
    // In 64 bits: at most 32 bits per pixel times a 31-bit width.
    result.rowBytes =
        ((std::uint64_t{depth} * static_cast<std::uint64_t>(request.nWidth) + 7) / 8 + 3) / 4 * 4;
    const std::size_t imageSize =
        query.bmiHeader.biSizeImage != 0 ? query.bmiHeader.biSizeImage : result.rowBytes * height;
    if (depth == 0 || imageSize / height < result.rowBytes) {
        result.error = kFailure;
        return result;
    }
    // The header with its colour table, in whole double words for its alignment.
    std::vector<DWORD> info((sizeof(BITMAPINFOHEADER) + colours * sizeof(RGBQUAD)) / sizeof(DWORD));
    std::memcpy(info.data(), &query.bmiHeader, sizeof(BITMAPINFOHEADER));
    std::vector<BYTE> pixels(imageSize);
    if (GetDIBits(canvas, bitmap, 0, static_cast<UINT>(request.nHeight), pixels.data(),
                  reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == 0) {
        result.error = kFailure;
        return result;
    }
    // White was 1 and black 0; ink becomes 1, the padding bits at the row ends too.
    for (BYTE& byte : pixels)
        byte = static_cast<BYTE>(~byte);
    // The read-back is bottom row first.
    result.rows.resize(result.rowBytes * height);
    for (std::size_t row = 0; row < height; ++row)
        std::memcpy(&result.rows[row * result.rowBytes],
                    &pixels[(height - 1 - row) * result.rowBytes], result.rowBytes);
    return result;
}

void WriteOutput(const CanvasRows& canvas, const GlyphbitsParams& request) {
    const auto pitch = static_cast<std::size_t>(request.nBytesPerLine);
    const std::size_t copied = std::min(canvas.rowBytes, pitch);
    for (std::size_t row = 0; row < static_cast<std::size_t>(request.nHeight); ++row)
        std::memcpy(request.lpBits + row * pitch, &canvas.rows[row * canvas.rowBytes], copied);
}

}  // namespace

DWORD Render(GlyphbitsParams* callerRecord, HMODULE ownModule) {
    if (callerRecord == nullptr || !IsKnownSize(callerRecord->cbSize))
        return ERROR_INVALID_PARAMETER;
    const GlyphbitsParams request = PrivateCopy(callerRecord, callerRecord->cbSize);
    if (!IsDrawable(request))
        return ERROR_INVALID_PARAMETER;

    OwnedObject<HBITMAP> picture(LoadPicture(request, ownModule));

    MemorySurface canvas(CreateCompatibleDC(nullptr));
    if (!canvas)
        return LastErrorOr(kFailure);
    OwnedObject<HBITMAP> canvasBitmap(
        CreateCompatibleBitmap(canvas.Get(), request.nWidth, request.nHeight));
    if (!canvasBitmap)
        return LastErrorOr(kFailure);
    CanvasRows rows;
    TextLayout layout;
    {
        Selection selected(canvas.Get(), canvasBitmap.Get());
        if (selected.Failed())
            return ERROR_INVALID_HANDLE;
        if (!PatBlt(canvas.Get(), 0, 0, request.nWidth, request.nHeight, WHITENESS))
            return LastErrorOr(kFailure);

        std::int64_t x = request.nLeft;
        std::int64_t available = std::int64_t{request.nWidth} - request.nLeft - request.nRight;
        const std::int64_t pictureTakes = PlacePicture(canvas.Get(), request, picture.Get());
        x += pictureTakes;
        available -= pictureTakes;

        layout = DrawText(canvas.Get(), request, x, available);
        if (layout.error != kSuccess)
            return layout.error;
        rows = ReadCanvas(canvas.Get(), canvasBitmap.Get(), request);
        if (rows.error != kSuccess)
            return rows.error;
    }
    WriteOutput(rows, request);
    if (!layout.truncated)
        return kSuccess;
    if ((request.bUpdateHeight & kLowByte) != 0)
        callerRecord->nHeight = static_cast<LONG>(
            std::clamp<std::int64_t>(layout.neededHeight, std::numeric_limits<LONG>::min(),
                                     std::numeric_limits<LONG>::max()));
    return GLYPHBITS_TEXT_TRUNCATED;
}

}  // namespace glyphbits
