// The program's resource table: bitmap resource 129, the monitor's picture for the scanner's
// display (ReadyPicture.inc), as a one-bit device-independent bitmap of 320 x 32 whose columns
// beyond the rows' 160 are black. Linked into the program (and into the monitor's tests, which
// run the watch inside the test program).
#include <array>
#include <cstddef>
#include <iterator>

#include "tovex/one_bit_pictures.h"
#include "tovex/resources.h"
#include "winuser.h"

namespace {

constexpr std::size_t kWidth = 320;
constexpr std::size_t kHeight = 32;
constexpr std::size_t kDrawnWidth = 160;

constexpr const char* kRows[] = {
#define READY_PICTURE_ROW(row) row,
#include "ReadyPicture.inc"
#undef READY_PICTURE_ROW
};
static_assert(std::size(kRows) == kHeight);

constexpr auto kReadyPicture =
    tovex::PackOneBitPicture<kWidth, kHeight>(std::to_array(kRows), kDrawnWidth);

}  // namespace

extern "C" const TovexResourceEntry TovexResourceTable[] = {
    {RT_BITMAP, MAKEINTRESOURCEA(129), kReadyPicture.data(),
     static_cast<DWORD>(kReadyPicture.size())},
    {nullptr, nullptr, nullptr, 0},
};
