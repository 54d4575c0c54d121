// Memory surfaces and the objects selected into them: a fresh surface holds a 1 x 1 bitmap and
// the system font; SelectObject hands back what it replaced; a bitmap lives in one surface at
// a time; an object in a surface cannot be deleted; deleted and made-up handles are refused;
// bitmaps are monochrome and describe themselves through GetObjectA.
#include "DrawingTestMachine.h"

namespace {

// Calls the Win32 drawing functions directly and judges them by return value, last error and what
// GetObjectA or Pixels reads back. Surfaces come from the inherited Surface() and bitmaps go to
// KeepObject, except where a test deletes the handle itself. Before each check of an error code
// the last error is set to 0, so a code left by an earlier call cannot pass for the expected one.
// Selection is the state most of this turns on: it decides whether a bitmap can be deleted or go
// into another surface.
class MemorySurfaces : public DrawingTestMachine {};

// The number goes through UINT_PTR so that it has a pointer's width before the cast. It came from
// no creating call, so a function must look it up and refuse it.
HGDIOBJ MadeUp() {
    return reinterpret_cast<HGDIOBJ>(static_cast<UINT_PTR>(0x7654320));
}

TEST_F(MemorySurfaces, ABitmapDescribesItselfAsMonochrome) {
    HDC surface = Surface();
    HBITMAP bitmap = CreateCompatibleBitmap(surface, 20, 5);
    ASSERT_NE(bitmap, nullptr);
    KeepObject(bitmap);
    BITMAP description{};
    EXPECT_EQ(GetObjectA(bitmap, sizeof description, &description),
              static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(description.bmType, 0);
    EXPECT_EQ(description.bmWidth, 20);
    EXPECT_EQ(description.bmHeight, 5);
    // Twenty one-bit pixels fill 2.5 bytes, which round up to two 16-bit words: 4 bytes, not 3.
    EXPECT_EQ(description.bmWidthBytes, 4);  // whole 16-bit words
    EXPECT_EQ(description.bmPlanes, 1);
    EXPECT_EQ(description.bmBitsPixel, 1);
    EXPECT_EQ(description.bmBits, nullptr);
    EXPECT_EQ(GetObjectA(bitmap, 0, nullptr), static_cast<int>(sizeof(BITMAP)));
    SetLastError(0);
    EXPECT_EQ(GetObjectA(bitmap, sizeof description - 1, &description), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // A new bitmap is black.
    SelectObject(surface, bitmap);
    for (const auto& row : Pixels(surface, bitmap))
        EXPECT_EQ(row, std::string(20, '#'));
}

TEST_F(MemorySurfaces, BitmapSizesAreCheckedBeforeAnythingIsMade) {
    HDC surface = Surface();
    struct Case {
        int width;
        int height;
        DWORD error;  // 0: made, 1 x 1 when a side is 0
    };
    // 100000 x 100000 takes 12,500 bytes a row and 1,250,000,000 in all. The last case comes to
    // about 2^62 pixels, far past 32 bits, so a size computed in a narrow type could wrap round
    // and look small.
    const Case cases[] = {
        {0, 5, 0},
        {7, 0, 0},
        {-1, 5, ERROR_INVALID_PARAMETER},
        {5, -1, ERROR_INVALID_PARAMETER},
        {100000, 100000, ERROR_NOT_ENOUGH_MEMORY},
        {0x7FFFFFFF, 0x7FFFFFFF, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        HBITMAP bitmap = CreateCompatibleBitmap(surface, c.width, c.height);
        if (c.error != 0) {
            EXPECT_EQ(bitmap, nullptr) << c.width << "x" << c.height;
            EXPECT_EQ(GetLastError(), c.error) << c.width << "x" << c.height;
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        KeepObject(bitmap);
        BITMAP description{};
        ASSERT_NE(GetObjectA(bitmap, sizeof description, &description), 0);
        // The side that was not 0 is dropped too: 0 x 5 gives 1 x 1, not 1 x 5.
        EXPECT_EQ(description.bmWidth, 1);
        EXPECT_EQ(description.bmHeight, 1);
    }
}

TEST_F(MemorySurfaces, SelectingHandsBackWhatItReplaced) {
    HDC surface = Surface();
    HBITMAP first = CreateCompatibleBitmap(surface, 4, 4);
    HBITMAP second = CreateCompatibleBitmap(surface, 8, 8);
    KeepObject(first);
    KeepObject(second);
    const HGDIOBJ original = SelectObject(surface, first);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(SelectObject(surface, second), first);
    EXPECT_EQ(SelectObject(surface, original), second);
    // The surface's own bitmap is 1 x 1 and cannot be deleted.
    BITMAP description{};
    ASSERT_NE(GetObjectA(original, sizeof description, &description), 0);
    EXPECT_EQ(description.bmWidth, 1);
    // The original is selected here, yet the call reports success and deletes nothing; the
    // GetObjectA after it is what shows that the bitmap still exists. A program's own selected
    // bitmap gets ERROR_BUSY instead.
    EXPECT_TRUE(DeleteObject(original));
    EXPECT_NE(GetObjectA(original, sizeof description, &description), 0);
}

TEST_F(MemorySurfaces, ABitmapLivesInOneSurfaceAtATime) {
    HDC one = Surface();
    HDC other = Surface();
    HBITMAP bitmap = CreateCompatibleBitmap(one, 4, 4);
    KeepObject(bitmap);
    const HGDIOBJ original = SelectObject(one, bitmap);
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    SetLastError(0);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    // With the original back in one, the bitmap is free, and the same SelectObject that failed
    // above now succeeds.
    SelectObject(one, original);
    EXPECT_NE(SelectObject(other, bitmap), nullptr);
}

TEST_F(MemorySurfaces, ADeletedSurfaceLetsItsBitmapGo) {
    HDC first = CreateCompatibleDC(nullptr);
    ASSERT_NE(first, nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(first, 4, 4);
    KeepObject(bitmap);
    ASSERT_NE(SelectObject(first, bitmap), nullptr);
    EXPECT_TRUE(DeleteDC(first));
    HDC second = Surface();
    EXPECT_NE(SelectObject(second, bitmap), nullptr);
    // The deleted surface is gone for good.
    SetLastError(0);
    // second was made after first was deleted, so this refusal also shows that second did not get
    // first's handle value.
    EXPECT_FALSE(DeleteDC(first));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(MemorySurfaces, DeletedAndMadeUpHandlesAreRefused) {
    HDC surface = Surface();
    HBITMAP deleted = CreateCompatibleBitmap(surface, 4, 4);
    ASSERT_TRUE(DeleteObject(deleted));
    BITMAP description{};
    struct Case {
        const char* what;
        // Lambdas without captures convert to this pointer type, so the test's handles come in as
        // arguments. Each returns true when its call succeeded, which here is the failure.
        bool (*call)(HDC surface, HGDIOBJ object, BITMAP& description);
    };
    const Case cases[] = {
        {"select a deleted bitmap",
         [](HDC s, HGDIOBJ o, BITMAP&) { return SelectObject(s, o) != nullptr; }},
        {"describe a deleted bitmap",
         [](HDC, HGDIOBJ o, BITMAP& d) { return GetObjectA(o, sizeof d, &d) != 0; }},
        {"delete a deleted bitmap", [](HDC, HGDIOBJ o, BITMAP&) { return DeleteObject(o) != 0; }},
        {"select into no surface",
         [](HDC, HGDIOBJ o, BITMAP&) { return SelectObject(nullptr, o) != nullptr; }},
        {"a surface of a made-up surface",
         [](HDC, HGDIOBJ, BITMAP&) {
             return CreateCompatibleDC(static_cast<HDC>(MadeUp())) != nullptr;
         }},
        {"a bitmap for a made-up surface",
         [](HDC, HGDIOBJ, BITMAP&) {
             return CreateCompatibleBitmap(static_cast<HDC>(MadeUp()), 4, 4) != nullptr;
         }},
        {"delete a surface with DeleteObject",
         [](HDC s, HGDIOBJ, BITMAP&) { return DeleteObject(s) != 0; }},
        {"select a surface", [](HDC s, HGDIOBJ, BITMAP&) { return SelectObject(s, s) != nullptr; }},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        EXPECT_FALSE(c.call(surface, deleted, description)) << c.what;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE)) << c.what;
    }
}

TEST_F(MemorySurfaces, ObjectsInUseCountWhatTheProgramMade) {
    // Only differences from this count are compared, so objects that already exist do not matter.
    const std::size_t before = tovex::platform::DrawingObjectsInUse();
    HDC surface = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(surface, 4, 4);
    // The surface brings its own 1 x 1 bitmap, but that is not counted: the rise is 2, not 3.
    EXPECT_EQ(tovex::platform::DrawingObjectsInUse(), before + 2);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteDC(surface));
    EXPECT_EQ(tovex::platform::DrawingObjectsInUse(), before);
}

}  // namespace
