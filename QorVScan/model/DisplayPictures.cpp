// The model's display pictures: the rows of DisplayPictures.inc packed into the low-level
// driver's display record (LLDBitmapData: 1, 1, 0, 0, 160, then 32 rows of 40 bytes, top row
// first, the leftmost pixel in the highest bit, '.' a 1 bit).
#include <cstring>
#include <iterator>

#include "model/CQorVSTarsin.h"

namespace {

constexpr const char* kRows[] = {
#define DISPLAY_PICTURE(name)
#define DISPLAY_PICTURE_ROW(row) row,
#include "model/DisplayPictures.inc"
#undef DISPLAY_PICTURE_ROW
#undef DISPLAY_PICTURE
};

constexpr std::size_t kPictureRows = CQorErrorDisplay::kHeight;
constexpr std::size_t kRowBytes = CQorErrorDisplay::kPitch;
constexpr std::size_t kDrawnColumns = CQorErrorDisplay::kWidth;
static_assert(std::size(kRows) == 3 * kPictureRows, "three pictures of 32 rows");

}  // namespace

bool CQorVSTarsin::DisplayPictureRecord(WORD picture, std::vector<BYTE>& record) {
    if (picture < kStandardPicture || picture > kChutePicture)
        return false;
    const std::size_t first = (picture - kStandardPicture) * kPictureRows;
    record.assign(kDisplayRecordSize, 0);
    std::memcpy(record.data(), CQorErrorDisplay::kRecordHeader,
                sizeof CQorErrorDisplay::kRecordHeader);
    BYTE* bits = record.data() + sizeof CQorErrorDisplay::kRecordHeader;
    for (std::size_t row = 0; row < kPictureRows; ++row) {
        const char* text = kRows[first + row];
        if (std::strlen(text) != kDrawnColumns)
            return false;
        for (std::size_t column = 0; column < kDrawnColumns; ++column) {
            if (text[column] == '.')
                bits[row * kRowBytes + column / 8] |= static_cast<BYTE>(0x80 >> (column % 8));
        }
    }
    return true;
}
