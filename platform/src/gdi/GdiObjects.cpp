// The drawing objects of the process and their handles.
#include "gdi/GdiObjects.h"

#include "system/CallFailure.h"
#include "tovex/drawing.h"
#include "winerror.h"
#include "wingdi.h"

namespace tovex::platform::gdi {
namespace {

constexpr std::uintptr_t kHandleStep = 4;
// The system font a fresh surface draws with.
constexpr const char* kSystemFontFace = "System";

}  // namespace

FontFace* FontObject::Face() {
    if (!face_)
        face_ = FontFace::Open(request_);
    return face_.get();
}

GdiTable& GdiTable::Instance() {
    static GdiTable* table = new GdiTable;  // outlives every static destructor
    return *table;
}

HGDIOBJ GdiTable::Add(std::shared_ptr<GdiObject> object) {
    const std::uintptr_t value = nextHandle_;
    nextHandle_ += kHandleStep;
    auto* handle = reinterpret_cast<HGDIOBJ>(value);
    object->handle = handle;
    objects_.emplace(value, std::move(object));
    return handle;
}

std::shared_ptr<GdiObject> GdiTable::Find(HGDIOBJ handle) const {
    const auto found = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    return found != objects_.end() ? found->second : nullptr;
}

void GdiTable::Remove(HGDIOBJ handle) {
    objects_.erase(reinterpret_cast<std::uintptr_t>(handle));
}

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
            FontRequest{FontFace::kDefaultCellHeight, FW_NORMAL, false, kSystemFontFace});
        defaultFont_->stock = true;
        Add(defaultFont_);
    }
    return defaultFont_;
}

std::optional<SurfaceState> StateOfSurface(HDC surface) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Find<SurfaceObject>(surface, ObjectKind::Surface);
    if (!object)
        return FailWith<std::optional<SurfaceState>>(ERROR_INVALID_HANDLE);
    if (object->colour)
        return FailWith<std::optional<SurfaceState>>(ERROR_NOT_SUPPORTED);
    return SurfaceState{object->bitmap, object->font, object->characterExtra};
}

std::optional<ColourTarget> ColourTargetOf(HDC surface) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto object = table.Find<SurfaceObject>(surface, ObjectKind::Surface);
    if (!object)
        return FailWith<std::optional<ColourTarget>>(ERROR_INVALID_HANDLE);
    if (!object->colour)
        return FailWith<std::optional<ColourTarget>>(ERROR_NOT_SUPPORTED);
    return ColourTarget{object->colour, object->origin, object->clip};
}

HDC MakeWindowSurface(std::shared_ptr<ColourSurface> colour, POINT origin, std::vector<RECT> clip) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    auto surface = std::make_shared<SurfaceObject>();
    surface->bitmap = table.DefaultBitmap();
    surface->font = table.DefaultFont();
    ++surface->bitmap->selections;
    ++surface->font->selections;
    surface->colour = std::move(colour);
    surface->origin = origin;
    surface->clip = std::move(clip);
    return static_cast<HDC>(table.Add(std::move(surface)));
}

bool ReleaseWindowSurface(HDC handle) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    const auto surface = table.Find<SurfaceObject>(handle, ObjectKind::Surface);
    if (!surface || !surface->colour)
        return false;
    --surface->bitmap->selections;
    --surface->font->selections;
    surface->bitmap.reset();
    surface->font.reset();
    table.Remove(handle);
    return true;
}

}  // namespace tovex::platform::gdi

std::size_t tovex::platform::DrawingObjectsInUse() {
    auto& table = gdi::GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return table.CountMadeByProgram();
}
