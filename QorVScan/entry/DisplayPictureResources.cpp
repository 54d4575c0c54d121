// The library's resource table: bitmap resources 101 (standard), 102 (spare) and 103 (the open
// business-card chute), the model's pictures for the scanner's display (model/DisplayPictures.inc),
// as one-bit device-independent bitmaps of 320 x 32 whose columns beyond the rows' 160 are black.
// Linked into the library on Linux (and into its tests, which run the model inside the test
// program); the Windows build carries the same bits as bitmap resources of the library's file.
#include <array>
#include <cstddef>
#include <iterator>

#include "tovex/one_bit_pictures.h"
#include "tovex/resources.h"
#include "winuser.h"

namespace {

constexpr std::size_t kDisplayPictureWidth = 320;
constexpr std::size_t kDisplayPictureHeight = 32;
constexpr std::size_t kDisplayDrawnWidth = 160;

constexpr const char* kDisplayPictureRows[] = {
#define DISPLAY_PICTURE(number, name)
#define DISPLAY_PICTURE_ROW(row) row,
#include "model/DisplayPictures.inc"
#undef DISPLAY_PICTURE_ROW
#undef DISPLAY_PICTURE
};
constexpr unsigned kDisplayPictureNumbers[] = {
#define DISPLAY_PICTURE(number, name) number,
#define DISPLAY_PICTURE_ROW(row)
#include "model/DisplayPictures.inc"
#undef DISPLAY_PICTURE_ROW
#undef DISPLAY_PICTURE
};
static_assert(std::size(kDisplayPictureNumbers) == 3 &&
                  std::size(kDisplayPictureRows) == 3 * kDisplayPictureHeight,
              "three pictures of 32 rows");

constexpr auto PackedDisplayPicture(std::size_t index) {
    std::array<const char*, kDisplayPictureHeight> rows{};
    for (std::size_t row = 0; row < kDisplayPictureHeight; ++row)
        rows[row] = kDisplayPictureRows[index * kDisplayPictureHeight + row];
    return tovex::PackOneBitPicture<kDisplayPictureWidth, kDisplayPictureHeight>(
        rows, kDisplayDrawnWidth);
}

constexpr auto kStandardDisplayPicture = PackedDisplayPicture(0);
constexpr auto kSpareDisplayPicture = PackedDisplayPicture(1);
constexpr auto kChuteDisplayPicture = PackedDisplayPicture(2);

}  // namespace

extern "C" const TovexResourceEntry TovexResourceTable[] = {
    {RT_BITMAP, MAKEINTRESOURCEA(kDisplayPictureNumbers[0]), kStandardDisplayPicture.data(),
     static_cast<DWORD>(kStandardDisplayPicture.size())},
    {RT_BITMAP, MAKEINTRESOURCEA(kDisplayPictureNumbers[1]), kSpareDisplayPicture.data(),
     static_cast<DWORD>(kSpareDisplayPicture.size())},
    {RT_BITMAP, MAKEINTRESOURCEA(kDisplayPictureNumbers[2]), kChuteDisplayPicture.data(),
     static_cast<DWORD>(kChuteDisplayPicture.size())},
    {nullptr, nullptr, nullptr, 0},
};
