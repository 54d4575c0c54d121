// The drawing objects of the process (memory surfaces, bitmaps, fonts) and the table that
// hands out their handles.
//
// One lock guards the table and every surface's selections, so that selecting, deleting and
// looking up never race; pixels and glyphs have locks of their own, taken after a drawing
// call has looked up what it draws with, so that threads drawing on their own surfaces do not
// wait for each other. Handles are never reused: a deleted or made-up handle is refused.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gdi/ColourSurface.h"
#include "gdi/FontFace.h"
#include "gdi/MonoBitmap.h"
#include "windef.h"

namespace tovex::platform::gdi {

enum class ObjectKind { Bitmap, Brush, Font, Icon, Pen, Surface };

class GdiObject {
public:
    explicit GdiObject(ObjectKind kind) : kind_(kind) {}
    virtual ~GdiObject() = default;
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;

    ObjectKind Kind() const { return kind_; }

    // Guarded by the table's lock.
    HGDIOBJ handle = nullptr;
    bool stock = false;  // made by the system: never deleted, selectable anywhere
    int selections = 0;  // surfaces it is selected into

private:
    ObjectKind kind_;
};

class BitmapObject : public GdiObject {
public:
    explicit BitmapObject(MonoBitmap bitmap)
        : GdiObject(ObjectKind::Bitmap), pixels(std::move(bitmap)) {}
    // A colour bitmap: its pixels are `colour`'s; `pixels` is a 1 x 1 stand-in that the
    // one-bit drawing calls never reach. A DIB section (`isSection`) hands its pixels' memory
    // to the caller; the others are of 32 bits and keep theirs.
    BitmapObject(MonoBitmap standIn, std::shared_ptr<ColourSurface> colourPixels,
                 bool isSection = false)
        : GdiObject(ObjectKind::Bitmap),
          pixels(std::move(standIn)),
          colour(std::move(colourPixels)),
          section(isSection) {}

    std::mutex pixelLock;
    MonoBitmap pixels;  // guarded by pixelLock; its size never changes
    const std::shared_ptr<ColourSurface> colour;
    const bool section = false;
};

// A pen as LOGPEN describes it.
class PenObject : public GdiObject {
public:
    PenObject(UINT penStyle, int penWidth, COLORREF penColour)
        : GdiObject(ObjectKind::Pen), style(penStyle), width(penWidth), colour(penColour) {}

    const UINT style;
    const int width;
    const COLORREF colour;
};

// A brush as LOGBRUSH describes it; its colour never changes.
class BrushObject : public GdiObject {
public:
    BrushObject(UINT brushStyle, COLORREF brushColour, ULONG_PTR brushHatch)
        : GdiObject(ObjectKind::Brush), style(brushStyle), colour(brushColour), hatch(brushHatch) {}

    const UINT style;
    const COLORREF colour;
    const ULONG_PTR hatch;
};

class FontObject : public GdiObject {
public:
    explicit FontObject(FontRequest request)
        : GdiObject(ObjectKind::Font), request_(std::move(request)) {}
    FontObject(FontRequest request, std::unique_ptr<FontFace> face)
        : GdiObject(ObjectKind::Font), request_(std::move(request)), face_(std::move(face)) {}

    // The face, opened on first use for a font made without one (the surfaces' default
    // font); null with the last error set when no font file serves it. Called with
    // glyphLock held.
    FontFace* Face();
    const FontRequest& Request() const { return request_; }

    std::mutex glyphLock;

private:
    FontRequest request_;
    std::unique_ptr<FontFace> face_;
};

// An icon or cursor (user32's, kept in the drawing table so that it is drawn like a bitmap):
// its colour image and its mask, a set mask bit leaving the destination showing. A monochrome
// one (CreateCursor) keeps its XOR plane as black and white colour. Never selected into a DC;
// DeleteObject refuses it, DestroyIcon and DestroyCursor let it go.
class IconObject : public GdiObject {
public:
    IconObject(bool isIcon, POINT hotspot, bool isMonochrome,
               std::shared_ptr<ColourSurface> colourImage, MonoBitmap maskBits)
        : GdiObject(ObjectKind::Icon),
          icon(isIcon),
          hotspotAt(hotspot),
          monochrome(isMonochrome),
          colour(std::move(colourImage)),
          mask(std::move(maskBits)) {}

    const bool icon;
    const POINT hotspotAt;
    const bool monochrome;
    // Neither changes after creation: read without a lock.
    const std::shared_ptr<ColourSurface> colour;  // with alpha bytes when `alpha`
    const MonoBitmap mask;
    bool alpha = false;  // set before the icon is added to the table
};

class SurfaceObject : public GdiObject {
public:
    SurfaceObject() : GdiObject(ObjectKind::Surface) {}

    // Guarded by the table's lock.
    std::shared_ptr<BitmapObject> bitmap;
    std::shared_ptr<FontObject> font;
    int characterExtra = 0;
    // A window's surface (GetDC, BeginPaint): null for a memory surface. The origin is where
    // the DC's (0, 0) lies on it, the clip the rectangles drawing may touch, both in the
    // surface's pixels.
    std::shared_ptr<ColourSurface> colour;
    POINT origin{};
    std::vector<RECT> clip;
    // What colour drawing draws with (Windows' defaults: black pen, white brush, black text
    // on an opaque white background, R2_COPYPEN).
    std::shared_ptr<PenObject> pen;
    std::shared_ptr<BrushObject> brush;
    COLORREF textColour = 0;
    COLORREF backgroundColour = 0x00FFFFFF;
    int backgroundMode = 2;  // OPAQUE
    int mix = 13;            // R2_COPYPEN
    POINT position{};
};

// What a colour drawing call draws on and with, taken from a DC under the table's lock: a
// window's surface, or the 32-bit bitmap selected into a memory DC.
struct ColourTarget {
    std::shared_ptr<ColourSurface> surface;
    std::shared_ptr<FontObject> font;
    int characterExtra = 0;
    POINT origin{};
    std::vector<RECT> clip;
    UINT penStyle = 0;
    int penWidth = 1;
    COLORREF penColour = 0;
    bool hasBrush = true;
    COLORREF brushColour = 0x00FFFFFF;
    int brushHatch = -1;  // HS_ pattern of a hatched brush, -1 for a solid one
    COLORREF textColour = 0;
    COLORREF backgroundColour = 0x00FFFFFF;
    int backgroundMode = 2;
    int mix = 13;
    POINT position{};
};

// What a drawing call draws with, taken from a surface under the table's lock.
struct SurfaceState {
    std::shared_ptr<BitmapObject> bitmap;
    std::shared_ptr<FontObject> font;
    int characterExtra = 0;
};

class GdiTable {
public:
    static GdiTable& Instance();

    // Every other member is called with this held.
    std::mutex& Lock() { return lock_; }

    HGDIOBJ Add(std::shared_ptr<GdiObject> object);
    std::shared_ptr<GdiObject> Find(HGDIOBJ handle) const;
    template <class Object>
    std::shared_ptr<Object> Find(HGDIOBJ handle, ObjectKind kind) const {
        auto object = Find(handle);
        if (!object || object->Kind() != kind)
            return nullptr;
        return std::static_pointer_cast<Object>(object);
    }
    void Remove(HGDIOBJ handle);
    std::size_t CountMadeByProgram() const;

    // What a fresh memory surface holds: a 1 x 1 monochrome bitmap and the system font.
    std::shared_ptr<BitmapObject> DefaultBitmap();
    std::shared_ptr<FontObject> DefaultFont();
    // The stock objects (GetStockObject's indexes); null for an index not offered.
    std::shared_ptr<GdiObject> Stock(int index);
    // Gives a new surface the default bitmap, font, pen and brush.
    void SelectDefaults(SurfaceObject& surface);
    // Lets a surface's objects go.
    void ReleaseSelections(SurfaceObject& surface);

private:
    GdiTable() = default;

    std::mutex lock_;
    std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>> objects_;
    std::uintptr_t nextHandle_ = 0x10000000;
    std::shared_ptr<BitmapObject> defaultBitmap_;
    std::shared_ptr<FontObject> defaultFont_;
    std::unordered_map<int, std::shared_ptr<GdiObject>> stock_;
};

// The surface's bitmap, font and character extra; nothing (with ERROR_INVALID_HANDLE) for a
// handle that is not a live surface, and (with ERROR_NOT_SUPPORTED) for a window's surface,
// which the one-bit drawing calls do not draw on.
std::optional<SurfaceState> StateOfSurface(HDC surface);

// The colour target of a DC: nothing with ERROR_INVALID_HANDLE for a handle that is not a
// live surface, ERROR_NOT_SUPPORTED for a memory surface holding a one-bit bitmap.
std::optional<ColourTarget> ColourTargetOf(HDC surface);

// A DC that draws on a window's surface; ReleaseWindowSurface lets it go (false for a handle
// that is not such a DC).
HDC MakeWindowSurface(std::shared_ptr<ColourSurface> colour, POINT origin, std::vector<RECT> clip);
bool ReleaseWindowSurface(HDC surface);

// The font selected into any DC and its character extra; false with ERROR_INVALID_HANDLE for
// a handle that is not a live surface.
bool FontOfSurface(HDC surface, std::shared_ptr<FontObject>& font, int& characterExtra);

// TextOutA on a colour target (text colour, background mode and colour, the font's
// underline, and the character at `underlined` underlined as a prefix shows it, -1 for none):
// `handled` false (and nothing done) for a one-bit surface.
bool ColourTextOut(HDC hdc, int x, int y, const char* text, int count, int underlined,
                   bool& handled);

// PatBlt on a colour target: `handled` false (and nothing done) for a one-bit surface, which
// the one-bit PatBlt draws on.
bool ColourPatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop, bool& handled);

// BitBlt where either DC draws in colour (SRCCOPY, SRCAND, SRCPAINT, SRCINVERT), converting
// between one bit and colour by the DCs' colours as Windows does: `handled` false (and
// nothing done) when both are one-bit surfaces.
bool ColourBitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop,
                  bool& handled);

// Whether a live DC draws in colour (a window's surface, or a memory DC holding a colour
// bitmap); nothing with ERROR_INVALID_HANDLE for a handle that is not a live surface.
std::optional<bool> DrawsInColour(HDC surface);

// A solid brush that the system owns (never deleted): the system colours' brushes.
HBRUSH MakeSystemBrush(COLORREF colour);

}  // namespace tovex::platform::gdi
