// Memory surfaces and the objects selected into them: CreateCompatibleDC, DeleteDC,
// SelectObject, DeleteObject, GetObjectA.
//
// A bitmap is selected into one surface at a time; an object selected into a surface cannot be
// deleted; a surface deleted with objects in it lets them go (they stay the caller's to
// delete). The system's objects (the 1 x 1 bitmap and the font of a fresh surface) are never
// deleted, and deleting them does no harm.
#include <cstring>

#include "gdi/GdiObjects.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

// Keeps drawing surfaces and the objects in their slots consistent through one handle table, whose
// lock each call takes before looking a handle up. Being selected is a count on the object: Swap
// lowers it for the object leaving a slot and raises it for the one entering. SelectObject reads
// the count to keep a bitmap out of a second surface, and DeleteObject reads it to refuse an
// object in use. DeleteDC must therefore release a surface's selections before removing it.
// GetObjectA changes nothing and only describes an object to the caller.
constexpr LONG kBitsPerPixel = 1;

// Called with the table's lock held.
template <class Object>
HGDIOBJ Swap(std::shared_ptr<Object>& slot, std::shared_ptr<Object> object) {
    // Taken before the slot changes: callers use the returned handle to select the old object
    // back. It is null if the slot was empty.
    HGDIOBJ previous = slot ? slot->handle : nullptr;
    if (slot)
        --slot->selections;
    // Lowering first and raising second leaves the count unchanged when the same font, brush or
    // pen is selected again. The count must be raised before the move below, which empties object.
    ++object->selections;
    slot = std::move(object);
    return previous;
}

}  // namespace

// The handle passed in is only checked; nothing is copied from it to the new surface.
HDC WINAPI CreateCompatibleDC(HDC hdc) try {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    // Every surface draws one bit per pixel, so any surface (and the screen, NULL) will do.
    if (hdc != nullptr && !table.Find<SurfaceObject>(hdc, ObjectKind::Surface))
        return FailWith<HDC>(ERROR_INVALID_HANDLE);
    auto surface = std::make_shared<SurfaceObject>();
    // Done before Add, so the surface has its default objects by the time a handle to it exists.
    table.SelectDefaults(*surface);
    return static_cast<HDC>(table.Add(std::move(surface)));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HDC>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI DeleteDC(HDC hdc) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto surface = table.Find<SurfaceObject>(hdc, ObjectKind::Surface);
    if (!surface)
        return FailWith(ERROR_INVALID_HANDLE);
    // Without this the counts of the selected objects would stay raised, and DeleteObject would
    // answer ERROR_BUSY for them from then on.
    table.ReleaseSelections(*surface);
    table.Remove(hdc);
    return TRUE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ h) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto surface = table.Find<SurfaceObject>(hdc, ObjectKind::Surface);
    // Looked up without a kind, because the kind found decides the slot below.
    const auto object = table.Find(h);
    if (!surface || !object)
        return FailWith<HGDIOBJ>(ERROR_INVALID_HANDLE);
    switch (object->Kind()) {
        case ObjectKind::Bitmap: {
            auto bitmap = std::static_pointer_cast<BitmapObject>(object);
            // Must come before the count test: a bitmap already in this surface has a count above
            // 0 and would be refused as if it were in another one.
            if (bitmap == surface->bitmap)
                return h;
            // Stock bitmaps are exempt, since many surfaces can hold the same default bitmap at
            // once.
            if (!bitmap->stock && bitmap->selections > 0)
                return FailWith<HGDIOBJ>(ERROR_INVALID_PARAMETER);  // in another surface
            return Swap(surface->bitmap, std::move(bitmap));
        }
        case ObjectKind::Font:
            // Fonts, brushes and pens get no count test, so one object may be selected into
            // several surfaces.
            return Swap(surface->font, std::static_pointer_cast<FontObject>(object));
        case ObjectKind::Brush:
            return Swap(surface->brush, std::static_pointer_cast<BrushObject>(object));
        case ObjectKind::Pen:
            return Swap(surface->pen, std::static_pointer_cast<PenObject>(object));
        // These kinds have no slot in a surface and end in the invalid handle error below.
        case ObjectKind::Icon:
        case ObjectKind::Surface:
            break;
    }
    return FailWith<HGDIOBJ>(ERROR_INVALID_HANDLE);
}

BOOL WINAPI DeleteObject(HGDIOBJ ho) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Find(ho);
    // Surfaces go through DeleteDC, which releases their selections, and icons through
    // DestroyIcon, which spares shared ones.
    if (!object || object->Kind() == ObjectKind::Surface || object->Kind() == ObjectKind::Icon)
        return FailWith(ERROR_INVALID_HANDLE);
    // Tested before the count, so deleting a stock object succeeds even while it is selected.
    if (object->stock)
        return TRUE;
    // The object stays valid; the caller has to select another in its place and delete it again.
    if (object->selections > 0)
        return FailWith(ERROR_BUSY);
    table.Remove(ho);
    return TRUE;
}

int WINAPI GetObjectA(HANDLE h, int c, LPVOID pv) {
    std::shared_ptr<BitmapObject> bitmap;
    {
        GdiTable& table = GdiTable::Instance();
        std::lock_guard lock(table.Lock());
        const auto object = table.Find(h);
        if (!object || object->Kind() == ObjectKind::Surface || object->Kind() == ObjectKind::Icon)
            return FailWith<int>(ERROR_INVALID_HANDLE);
        if (object->Kind() == ObjectKind::Brush) {
            const auto& brush = static_cast<const BrushObject&>(*object);
            constexpr int kBrushSize = static_cast<int>(sizeof(LOGBRUSH));
            // A null buffer asks for the size needed, and c is then ignored. A buffer that is too
            // small fails instead of getting part of the structure; the other kinds follow the
            // same rule.
            if (pv == nullptr)
                return kBrushSize;
            if (c < kBrushSize)
                return FailWith<int>(ERROR_INSUFFICIENT_BUFFER);
            const LOGBRUSH description{brush.style, brush.colour, brush.hatch};
            std::memcpy(pv, &description, sizeof description);
            return kBrushSize;
        }
        if (object->Kind() == ObjectKind::Font) {
            const FontRequest& request = static_cast<const FontObject&>(*object).Request();
            constexpr int kFontSize = static_cast<int>(sizeof(LOGFONTA));
            if (pv == nullptr)
                return kFontSize;
            if (c < kFontSize)
                return FailWith<int>(ERROR_INSUFFICIENT_BUFFER);
            LOGFONTA description{};
            description.lfHeight = request.height;
            description.lfWeight = request.weight;
            description.lfItalic = request.italic ? 1 : 0;
            description.lfUnderline = request.underline ? 1 : 0;
            // copy writes no terminator. It takes at most LF_FACESIZE - 1 characters, so the
            // zeroed structure always leaves one at the end of a longer name.
            request.faceName.copy(description.lfFaceName, LF_FACESIZE - 1);
            std::memcpy(pv, &description, sizeof description);
            return kFontSize;
        }
        if (object->Kind() == ObjectKind::Pen) {
            const auto& pen = static_cast<const PenObject&>(*object);
            constexpr int kPenSize = static_cast<int>(sizeof(LOGPEN));
            if (pv == nullptr)
                return kPenSize;
            if (c < kPenSize)
                return FailWith<int>(ERROR_INSUFFICIENT_BUFFER);
            // LOGPEN holds the width as a POINT, of which only x counts.
            const LOGPEN description{pen.style, POINT{pen.width, 0}, pen.colour};
            std::memcpy(pv, &description, sizeof description);
            return kPenSize;
        }
        if (object->Kind() != ObjectKind::Bitmap)
            return FailWith<int>(ERROR_NOT_SUPPORTED);  // fonts come with the window system
        // The shared pointer keeps the bitmap alive once the table's lock is released at the end
        // of this block.
        bitmap = std::static_pointer_cast<BitmapObject>(object);
    }
    constexpr int kSize = static_cast<int>(sizeof(BITMAP));
    // This is the size of BITMAP even for a DIB section; the larger structure is given only to a
    // caller whose c has room for it.
    if (pv == nullptr)
        return kSize;
    if (c < kSize)
        return FailWith<int>(ERROR_INSUFFICIENT_BUFFER);
    BITMAP description{};
    description.bmPlanes = 1;
    if (bitmap->colour) {
        // Its size, depth and memory never change.
        const ColourSurface& colour = *bitmap->colour;
        description.bmWidth = colour.Width();
        description.bmHeight = colour.Height();
        description.bmBitsPixel = colour.BitCount();
        // bmBits stays null here, so the caller gets no direct pointer to the pixels. A width of
        // 10 gives 40 bytes a row.
        if (!bitmap->section) {
            // A device-dependent bitmap: 32 bits, its memory its own.
            description.bmWidthBytes = description.bmWidth * 4;
            std::memcpy(pv, &description, sizeof description);
            return kSize;
        }
        description.bmWidthBytes = static_cast<LONG>(colour.RowBytes());
        // For a section the caller gets the address of the pixels themselves, not of a copy.
        description.bmBits = bitmap->colour->Bits();
        constexpr int kSectionSize = static_cast<int>(sizeof(DIBSECTION));
        // The value of c picks the answer: from sizeof(BITMAP) up to just below sizeof(DIBSECTION)
        // it is the BITMAP alone, and the return value tells which was written.
        if (c < kSectionSize) {
            std::memcpy(pv, &description, sizeof description);
            return kSize;
        }
        // The whole DIBSECTION: the header as the section describes itself.
        DIBSECTION section{};
        section.dsBm = description;
        section.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        section.dsBmih.biWidth = colour.Width();
        // The sign carries the row order: a section 20 rows high reports 20 when stored bottom
        // first and -20 when stored top first.
        section.dsBmih.biHeight = colour.BottomUp() ? colour.Height() : -colour.Height();
        section.dsBmih.biPlanes = 1;
        section.dsBmih.biBitCount = colour.BitCount();
        section.dsBmih.biCompression = BI_RGB;
        section.dsBmih.biSizeImage =
            static_cast<DWORD>(colour.RowBytes() * static_cast<std::size_t>(colour.Height()));
        section.dsBmih.biClrUsed = static_cast<DWORD>(colour.Table().size());
        std::memcpy(pv, &section, sizeof section);
        return kSectionSize;
    }
    {
        // The size never changes; the lock only keeps the reads apart from drawing.
        std::lock_guard lock(bitmap->pixelLock);
        description.bmWidth = bitmap->pixels.Width();
        description.bmHeight = bitmap->pixels.Height();
        description.bmWidthBytes = bitmap->pixels.RowBytes();
    }
    // Only bitmaps without a colour surface get here. Their bmBits stays null, as for a
    // device-dependent colour bitmap.
    description.bmBitsPixel = kBitsPerPixel;
    std::memcpy(pv, &description, sizeof description);
    return kSize;
}
