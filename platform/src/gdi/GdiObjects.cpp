// The drawing objects of the process and their handles.
#include "gdi/GdiObjects.h"

#include "system/CallFailure.h"
#include "tovex/drawing.h"
#include "winerror.h"
#include "wingdi.h"

namespace tovex::platform::gdi {
namespace {

// Keeps the process's drawing objects in one table keyed by handle and turns a DC handle into what
// a drawing call needs. Add numbers and stores an object, Find and Remove go by that number, and
// default and stock objects are made on first request, then shared. The functions that work from a
// DC take the table's lock themselves, while the table's own members expect it to be held already.
// Lookups copy shared pointers and plain values out under the lock, so a drawing call can go on
// without it and its objects stay alive even if their handles are removed meanwhile.
constexpr std::uintptr_t kHandleStep = 4;
// The system font a fresh surface draws with.
constexpr const char* kSystemFontFace = "System";

}  // namespace

// A failed Open leaves face_ null, so the next call tries again and sets the last error anew. The
// returned pointer still belongs to this object.
FontFace* FontObject::Face() {
    if (!face_)
        face_ = FontFace::Open(request_);
    return face_.get();
}

GdiTable& GdiTable::Instance() {
    static GdiTable* table = new GdiTable;  // outlives every static destructor
    return *table;
}

// The first object gets 0x10000000, the next 0x10000004. The number only rises and Remove does not
// give it back, so a stale handle cannot come to name a newer object.
HGDIOBJ GdiTable::Add(std::shared_ptr<GdiObject> object) {
    const std::uintptr_t value = nextHandle_;
    nextHandle_ += kHandleStep;
    auto* handle = reinterpret_cast<HGDIOBJ>(value);
    // Must come before the move into the map, which leaves this pointer empty.
    object->handle = handle;
    objects_.emplace(value, std::move(object));
    return handle;
}

std::shared_ptr<GdiObject> GdiTable::Find(HGDIOBJ handle) const {
    const auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    return found != objects_.end() ? found->second : nullptr;
}

// Drops only the table's own reference: an object still selected into a surface, or held by a
// running call, lives on until that holder lets go. An unknown handle is ignored.
void GdiTable::Remove(HGDIOBJ handle) {
    objects_.erase(reinterpret_cast<std::uintptr_t>(handle));
}

// Counts surfaces as well as bitmaps, fonts and the rest, so a window DC counts from
// MakeWindowSurface until ReleaseWindowSurface.
std::size_t GdiTable::CountMadeByProgram() const {
    std::size_t count = 0;
    for (const auto& [value, object] : objects_) {
        if (!object->stock)
            ++count;
    }
    return count;
}

std::shared_ptr<BitmapObject> GdiTable::DefaultBitmap() {
    if (!defaultBitmap_) {
        defaultBitmap_ = std::make_shared<BitmapObject>(*MonoBitmap::Create(1, 1));
        defaultBitmap_->stock = true;
        Add(defaultBitmap_);
    }
    return defaultBitmap_;
}

std::shared_ptr<FontObject> GdiTable::DefaultFont() {
    if (!defaultFont_) {
        defaultFont_ = std::make_shared<FontObject>(
            FontRequest{FontFace::kDefaultCellHeight, FW_NORMAL, false, false, kSystemFontFace});
        // Set before Add so that CountMadeByProgram leaves the shared font out. No font file is
        // opened here; FontObject::Face does that on first use.
        defaultFont_->stock = true;
        Add(defaultFont_);
    }
    return defaultFont_;
}

namespace {

// Swaps what one slot of a surface holds and keeps both objects' selections counts in step. An
// empty slot or an empty new object is allowed, so the same code selects for the first time,
// replaces and releases. Putting back the object already held leaves its count unchanged: one
// down, then one up.
template <class Object>
void Hold(std::shared_ptr<Object>& slot, std::shared_ptr<Object> object) {
    if (slot)
        --slot->selections;
    if (object)
        ++object->selections;
    slot = std::move(object);
}

}  // namespace

std::shared_ptr<GdiObject> GdiTable::Stock(int index) {
    // Repeated requests for an index get the same object and so the same handle.
    if (auto it = stock_.find(index); it != stock_.end())
        return it->second;
    std::shared_ptr<GdiObject> object;
    const auto brush = [](UINT style, COLORREF colour) {
        return std::make_shared<BrushObject>(style, colour, 0);
    };
    switch (index) {
        case WHITE_BRUSH:
            object = brush(BS_SOLID, 0x00FFFFFF);
            break;
        case LTGRAY_BRUSH:
            object = brush(BS_SOLID, 0x00C0C0C0);
            break;
        case GRAY_BRUSH:
            object = brush(BS_SOLID, 0x00808080);
            break;
        case DKGRAY_BRUSH:
            object = brush(BS_SOLID, 0x00404040);
            break;
        case BLACK_BRUSH:
            object = brush(BS_SOLID, 0);
            break;
        case NULL_BRUSH:
            object = brush(BS_NULL, 0);
            break;
        case WHITE_PEN:
            object = std::make_shared<PenObject>(PS_SOLID, 1, 0x00FFFFFF);
            break;
        case BLACK_PEN:
            object = std::make_shared<PenObject>(PS_SOLID, 1, 0);
            break;
        case NULL_PEN:
            object = std::make_shared<PenObject>(PS_NULL, 1, 0);
            break;
        case SYSTEM_FONT:
            // Returned directly, without an entry in stock_: DefaultFont keeps its own single
            // copy, so SYSTEM_FONT is the very object a new surface starts with.
            return DefaultFont();
        case ANSI_VAR_FONT:
        case DEFAULT_GUI_FONT:
            // The dialogs' 8-point face; not installed, it is served as the slice says.
            object = std::make_shared<FontObject>(
                FontRequest{-11, FW_NORMAL, false, false, "MS Sans Serif"});
            break;
        default:
            // Leaves before the shared steps below, which need an object; nothing is stored for an
            // unknown index.
            return nullptr;
    }
    object->stock = true;
    Add(object);
    stock_.emplace(index, object);
    return object;
}

// Fills all four slots, which the functions below rely on when they read the bitmap, pen and brush
// without a null check. The casts hold because Stock makes a PenObject for BLACK_PEN and a
// BrushObject for WHITE_BRUSH.
void GdiTable::SelectDefaults(SurfaceObject& surface) {
    Hold(surface.bitmap, DefaultBitmap());
    Hold(surface.font, DefaultFont());
    Hold(surface.pen, std::static_pointer_cast<PenObject>(Stock(BLACK_PEN)));
    Hold(surface.brush, std::static_pointer_cast<BrushObject>(Stock(WHITE_BRUSH)));
}

void GdiTable::ReleaseSelections(SurfaceObject& surface) {
    Hold(surface.bitmap, std::shared_ptr<BitmapObject>{});
    Hold(surface.font, std::shared_ptr<FontObject>{});
    Hold(surface.pen, std::shared_ptr<PenObject>{});
    Hold(surface.brush, std::shared_ptr<BrushObject>{});
}

std::optional<SurfaceState> StateOfSurface(HDC surface) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    // The kind is checked too, so a live handle of a bitmap or font is refused just like an
    // unknown one.
    const auto object = table.Find<SurfaceObject>(surface, ObjectKind::Surface);
    if (!object)
        return FailWith<std::optional<SurfaceState>>(ERROR_INVALID_HANDLE);
    // A window's surface also holds the one-bit default bitmap, so testing the bitmap alone would
    // let a window through.
    if (object->colour || object->bitmap->colour)
        return FailWith<std::optional<SurfaceState>>(ERROR_NOT_SUPPORTED);
    return SurfaceState{object->bitmap, object->font, object->characterExtra};
}

std::optional<ColourTarget> ColourTargetOf(HDC surface) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Find<SurfaceObject>(surface, ObjectKind::Surface);
    if (!object)
        return FailWith<std::optional<ColourTarget>>(ERROR_INVALID_HANDLE);
    ColourTarget target;
    // A window's surface goes first, since its selected bitmap is only the default one. The memory
    // case below leaves origin at (0, 0) and clips to the whole bitmap.
    if (object->colour) {
        target.surface = object->colour;
        target.origin = object->origin;
        target.clip = object->clip;
    } else if (object->bitmap->colour) {
        target.surface = object->bitmap->colour;
        // The size of a bitmap never changes.
        target.clip = {RECT{0, 0, target.surface->Width(), target.surface->Height()}};
    } else {
        return FailWith<std::optional<ColourTarget>>(ERROR_NOT_SUPPORTED);
    }
    target.font = object->font;
    target.characterExtra = object->characterExtra;
    target.penStyle = object->pen->style;
    target.penWidth = object->pen->width;
    target.penColour = object->pen->colour;
    target.hasBrush = object->brush->style != BS_NULL;
    target.brushColour = object->brush->colour;
    // For other styles brushHatch keeps its -1, which marks a brush without a pattern.
    if (object->brush->style == BS_HATCHED)
        target.brushHatch = static_cast<int>(object->brush->hatch);
    target.textColour = object->textColour;
    target.backgroundColour = object->backgroundColour;
    target.backgroundMode = object->backgroundMode;
    target.mix = object->mix;
    target.position = object->position;
    return target;
}

std::optional<bool> DrawsInColour(HDC surface) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Find<SurfaceObject>(surface, ObjectKind::Surface);
    if (!object)
        return FailWith<std::optional<bool>>(ERROR_INVALID_HANDLE);
    return object->colour != nullptr || object->bitmap->colour != nullptr;
}

// Unlike StateOfSurface this accepts window and colour surfaces too, as it needs only the font. On
// failure both outputs are left untouched.
bool FontOfSurface(HDC surface, std::shared_ptr<FontObject>& font, int& characterExtra) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Find<SurfaceObject>(surface, ObjectKind::Surface);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, false);
    font = object->font;
    characterExtra = object->characterExtra;
    return true;
}

HDC MakeWindowSurface(std::shared_ptr<ColourSurface> colour, POINT origin, std::vector<RECT> clip) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    auto surface = std::make_shared<SurfaceObject>();
    // Done for a window's surface as well, although it draws on `colour`, so that its selections
    // are never null.
    table.SelectDefaults(*surface);
    surface->colour = std::move(colour);
    surface->origin = origin;
    surface->clip = std::move(clip);
    return static_cast<HDC>(table.Add(std::move(surface)));
}

bool ReleaseWindowSurface(HDC handle) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto surface = table.Find<SurfaceObject>(handle, ObjectKind::Surface);
    // A memory DC has no `colour` of its own and is refused here, even with a colour bitmap
    // selected. No last error is set.
    if (!surface || !surface->colour)
        return false;
    // Lowers the selections counts first; destroying the surface would free its references but
    // leave those counts too high.
    table.ReleaseSelections(*surface);
    table.Remove(handle);
    return true;
}

}  // namespace tovex::platform::gdi

std::size_t tovex::platform::DrawingObjectsInUse() {
    auto& table = gdi::GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return table.CountMadeByProgram();
}
