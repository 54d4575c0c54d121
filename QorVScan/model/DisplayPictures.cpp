// The model's display pictures: bitmap resources 101-103 of the library (DisplayPictures.inc),
// read as device bits into the low-level driver's display record (LLDBitmapData: 1, 1, 0, 0,
// 160, then 32 rows of 40 bytes, top row first, the leftmost pixel in the highest bit, white a 1
// bit).
#include <cstring>

#include "model/CQorVSTarsin.h"
#include "settings/VSSettings.h"
#include "windows.h"

namespace {

constexpr LONG kPictureWidth = 8 * CQorErrorDisplay::kPitch;  // 320: the record's rows whole
constexpr LONG kPictureHeight = CQorErrorDisplay::kHeight;
constexpr LONG kPictureBytes = CQorErrorDisplay::kPitch * kPictureHeight;

}  // namespace

bool CQorVSTarsin::DisplayPictureRecord(WORD picture, std::vector<BYTE>& record) {
    if (picture < kStandardPicture || picture > kChutePicture)
        return false;
    // The library's own pictures; its code linked into a program (its tests) finds them in the
    // program.
    HMODULE module = qorvs::LibraryModule();
    if (module == nullptr)
        module = GetModuleHandleA(nullptr);
    const HBITMAP bitmap = LoadBitmapA(module, MAKEINTRESOURCEA(picture));
    if (bitmap == nullptr)
        return false;
    record.assign(kDisplayRecordSize, 0);
    std::memcpy(record.data(), CQorErrorDisplay::kRecordHeader,
                sizeof CQorErrorDisplay::kRecordHeader);
    // A monochrome bitmap's device bits are the record's rows: top first, 40 bytes each (whole
    // 16-bit words), white a set bit.
    BITMAP sizes{};
    const bool read =
        GetObjectA(bitmap, sizeof sizes, &sizes) == sizeof sizes &&
        sizes.bmWidth == kPictureWidth && sizes.bmHeight == kPictureHeight &&
        sizes.bmBitsPixel == 1 && sizes.bmPlanes == 1 &&
        GetBitmapBits(bitmap, kPictureBytes,
                      record.data() + sizeof CQorErrorDisplay::kRecordHeader) == kPictureBytes;
    DeleteObject(bitmap);
    if (!read)
        record.clear();
    return read;
}
