// The display record of the monitor's picture: bitmap resource 129 of the program, read as
// device bits (white is 1, which the display shows as ink), 32 rows of 40 bytes, top row first.
#include <cstring>

#include "watch/CScannerMonitor.h"
#include "windows.h"

namespace vellmon {
namespace {

// Turns a 1-bit bitmap resource into a record of leading bytes followed by the picture's rows. The
// bitmap is loaded, checked for size and depth, read into a local buffer with GetDIBits and copied
// over in reverse row order. False means that some step failed; the record then holds its leading
// bytes and zeros, with no picture rows.
struct OneBitInfo {
    BITMAPINFOHEADER header;
    // A 1-bit image has a two-entry colour table, which GetDIBits writes here; BITMAPINFO alone
    // declares room for one.
    RGBQUAD colours[2];
};

}  // namespace

bool BuildDisplayRecord(HINSTANCE instance, DisplayRecord& record) {
    record.fill(0);
    record[0] = 1;
    record[1] = 1;
    record[2] = 0;
    record[3] = 0;
    record[4] = 160;
    const HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(kReadyPictureResource));
    if (bitmap == nullptr)
        return false;
    bool built = false;
    BITMAP sizes{};
    if (GetObjectA(bitmap, sizeof sizes, &sizes) == sizeof sizes &&
        sizes.bmWidth == kReadyPictureWidth && sizes.bmHeight == kReadyPictureHeight &&
        sizes.bmBitsPixel == 1 && sizes.bmPlanes == 1) {
        const HDC surface = CreateCompatibleDC(nullptr);
        if (surface != nullptr) {
            OneBitInfo info{};
            info.header.biSize = sizeof info.header;
            info.header.biWidth = kReadyPictureWidth;
            info.header.biHeight = kReadyPictureHeight;  // bottom row first
            info.header.biPlanes = 1;
            info.header.biBitCount = 1;
            info.header.biCompression = BI_RGB;
            BYTE rows[kReadyPictureHeight * kDisplayRowBytes] = {};
            // GetDIBits needs the bitmap not to be selected into a device context, so the surface
            // is passed without selecting it. A partial line count is a failure.
            if (GetDIBits(surface, bitmap, 0, kReadyPictureHeight, rows,
                          reinterpret_cast<BITMAPINFO*>(&info),
                          DIB_RGB_COLORS) == kReadyPictureHeight) {
                // Row 0 of the record comes from buffer row 31, at byte 1240, and row 31 from byte
                // 0.
                for (int row = 0; row < kReadyPictureHeight; ++row)
                    std::memcpy(record.data() + kDisplayRecordHeader + row * kDisplayRowBytes,
                                rows + (kReadyPictureHeight - 1 - row) * kDisplayRowBytes,
                                kDisplayRowBytes);
                built = true;
            }
            DeleteDC(surface);
        }
    }
    DeleteObject(bitmap);
    return built;
}

}  // namespace vellmon
