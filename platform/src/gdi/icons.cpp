// Icons and cursors: icon groups and their images from a module's resources (LoadIconA, and
// LoadImageA's IMAGE_ICON), the system's icons, monochrome cursors (CreateCursor),
// GetIconInfo, DestroyIcon, DestroyCursor and DrawIconEx on colour DCs.
#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "gdi/DibReader.h"
#include "gdi/GdiObjects.h"
#include "gdi/ImageResources.h"
#include "process/ModuleResources.h"
#include "system/CallFailure.h"
#include "system/ExportBoundary.h"
#include "winerror.h"
#include "wingdi.h"
#include "winuser.h"

using namespace tovex::platform;
using namespace tovex::platform::gdi;

namespace {

// Turns icon resources and cursor bit planes into icon objects in the GDI handle table, then
// draws, describes or destroys them by handle. A load picks one entry of a group, reads the image
// it names, and copies it pixel by pixel at the final size into a colour surface and a one-bit
// mask. GetIconInfo and DrawIconEx work from that pair alone, whatever the source was. Shared and
// system icons are also cached in a map under sharedLock, which is taken before the table's lock;
// keep that order. Cached icons are marked stock, so destroying them leaves the cached handle
// valid.
constexpr int kIconSide = 32;                // SM_CXICON, SM_CYICON
constexpr std::size_t kGroupHeaderSize = 6;  // reserved, type, count
constexpr std::size_t kGroupEntrySize = 14;  // size, colours, planes, depth, bytes, id
constexpr std::uint16_t kGroupOfIcons = 1;

// Low byte first: bytes 20 01 (hex) give 0x0120. There is no bounds check, so callers must know
// that at + 1 lies inside the span.
std::uint16_t Word(std::span<const BYTE> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// An icon image read from its resource: colour pixels (0xAARRGGBB) and mask bits, `y` from
// the top, each picked at the stretched size.
struct IconImage {
    // A view, not a copy: the resource's memory must outlive the IconImage.
    std::span<const BYTE> bytes;
    DibLayout layout;
    std::vector<std::uint32_t> table;
    std::size_t maskOffset = 0;
    std::size_t maskRowBytes = 0;

    // Only a 32-bit image keeps its top byte, as alpha. For other depths it is cleared, so
    // MakeIcon cannot take leftover bits for transparency.
    std::uint32_t PixelAt(std::int32_t x, std::int32_t y) const {
        return DibPixelAt(bytes, layout, table, x, y) &
               (layout.bitCount == 32 ? 0xFFFFFFFFu : 0x00FFFFFFu);
    }
    bool MaskAt(std::int32_t x, std::int32_t y) const {
        // Rows stored bottom first are flipped: with 32 rows, y = 0 reads stored row 31.
        const std::int32_t row = layout.bottomUp ? layout.rows - 1 - y : y;
        const std::size_t at = maskOffset + static_cast<std::size_t>(row) * maskRowBytes +
                               static_cast<std::size_t>(x) / 8;
        // The leftmost pixel is the highest bit of its byte: x = 10 is byte 1 of the row, bit 5.
        return ((bytes[at] >> (7 - x % 8)) & 1u) != 0;
    }
};

// An icon image: the header gives twice the rows, the colour rows then the mask's.
std::optional<IconImage> ReadIconImage(std::span<const BYTE> bytes) {
    // From here on layout->rows counts the picture's own rows, without the mask's; the offsets
    // below and MakeIcon's scaling rely on that.
    const auto layout = ReadDibLayout(bytes, 2);
    if (!layout)
        return std::nullopt;
    IconImage image{bytes, *layout, DibColourTable(bytes, *layout), 0, 0};
    image.maskOffset =
        layout->pixelOffset + layout->rowBytes * static_cast<std::size_t>(layout->rows);
    // Mask rows are padded to whole 32-bit words: a width of 48 takes 8 bytes, not 6.
    image.maskRowBytes = (static_cast<std::size_t>(layout->width) + 31) / 32 * 4;
    // MaskAt indexes the span unchecked, so the end of the mask must be proven to lie inside the
    // resource here. The colour rows come before the mask and are covered by the same test. An
    // image without a full mask is refused, even one with alpha.
    const std::uint64_t end =
        std::uint64_t{image.maskOffset} +
        std::uint64_t{image.maskRowBytes} * static_cast<std::uint64_t>(layout->rows);
    if (end > bytes.size())
        return FailWith<std::optional<IconImage>>(ERROR_INVALID_DATA);
    return image;
}

// An icon object of width x height from `image`, nearest pixels when stretched.
std::shared_ptr<IconObject> MakeIcon(const IconImage& image, int width, int height) {
    auto colour = ColourSurface::Create(width, height, 0);
    auto mask = MonoBitmap::Create(width, height);
    if (!colour || !mask)
        return FailWith<std::shared_ptr<IconObject>>(ERROR_NOT_ENOUGH_MEMORY, nullptr);
    bool alpha = false;
    for (int y = 0; y < height; ++y) {
        // The product is taken in 64 bits so that large sizes cannot overflow. It rounds down: 48
        // rows shrunk to 32 make y = 31 read row 46. As y < height, the result stays below the
        // source's row count.
        const auto sourceY =
            static_cast<std::int32_t>(std::int64_t{y} * image.layout.rows / height);
        for (int x = 0; x < width; ++x) {
            const auto sourceX =
                static_cast<std::int32_t>(std::int64_t{x} * image.layout.width / width);
            const std::uint32_t pixel = image.PixelAt(sourceX, sourceY);
            // One pixel with a nonzero top byte makes the whole icon an alpha icon. A 32-bit image
            // whose top bytes are all zero is drawn through its mask instead, or it would be
            // wholly transparent.
            alpha = alpha || (pixel >> 24) != 0;
            colour->Set(x, y, pixel);
            mask->SetWhite(x, y, image.MaskAt(sourceX, sourceY));
        }
    }
    // An icon's hot spot is its centre, (16, 16) for 32 x 32. The second flag says it is not
    // monochrome, which decides the bitmaps GetIconInfo returns.
    auto icon = std::make_shared<IconObject>(true, POINT{width / 2, height / 2}, false,
                                             std::move(colour), std::move(*mask));
    icon->alpha = alpha;
    return icon;
}

// The entry of the group nearest to the size asked for; a deeper image wins a tie.
std::optional<WORD> BestIconOfGroup(std::span<const BYTE> group, int cx, int cy) {
    // The size test must come first: the Word calls after it read the header unchecked.
    if (group.size() < kGroupHeaderSize || Word(group, 0) != 0 || Word(group, 2) != kGroupOfIcons)
        return FailWith<std::optional<WORD>>(ERROR_INVALID_DATA);
    const std::size_t count = Word(group, 4);
    // Every entry the header counts must fit in the resource, since the loop reads them without
    // further checks.
    if (count == 0 || kGroupHeaderSize + count * kGroupEntrySize > group.size())
        return FailWith<std::optional<WORD>>(ERROR_INVALID_DATA);
    std::optional<WORD> best;
    int bestDistance = 0;
    int bestDepth = 0;
    for (std::size_t index = 0; index < count; ++index) {
        const std::size_t at = kGroupHeaderSize + index * kGroupEntrySize;
        // The size fields are single bytes, so 0 stands for 256.
        const int width = group[at] != 0 ? group[at] : 256;
        const int height = group[at + 1] != 0 ? group[at + 1] : 256;
        const int depth = Word(group, at + 6);
        // The differences in width and height are added. For 32 x 32 wanted, a 16 x 16 and a 48 x
        // 48 entry both score 32, and the deeper one is taken. With equal depth too, the earlier
        // entry stays, as both comparisons are strict.
        const int distance = std::abs(width - cx) + std::abs(height - cy);
        if (!best || distance < bestDistance || (distance == bestDistance && depth > bestDepth)) {
            // This is the id of the RT_ICON resource that holds the image, not the entry's
            // position in the group.
            best = Word(group, at + 12);
            bestDistance = distance;
            bestDepth = depth;
        }
    }
    return best;
}

// The stock mark is set under the table's lock before the handle exists, so DestroyIcon can never
// meet a shared icon without it.
HANDLE AddIcon(std::shared_ptr<IconObject> icon, bool stock) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    icon->stock = stock;
    return table.Add(std::move(icon));
}

// Shared icons: one per module, name and size, kept for the process's life.
using SharedKey = std::tuple<HINSTANCE, std::uintptr_t, std::string, int, int>;
std::mutex sharedLock;
// Call with sharedLock held. The map is never freed, so it can still be used while static objects
// are being destroyed at exit.
std::map<SharedKey, HANDLE>& SharedIcons() {
    static auto* icons = new std::map<SharedKey, HANDLE>();
    return *icons;
}

// A numbered name goes in the second field and a text name in the third. Text is upper-cased, so
// "App" and "APP" find the same entry.
SharedKey SharedIconKey(HINSTANCE module, LPCSTR name, int cx, int cy) {
    if (IS_INTRESOURCE(name))
        return {module, reinterpret_cast<std::uintptr_t>(name), std::string(), cx, cy};
    std::string text = name;
    // The cast to unsigned char is needed: toupper is undefined for negative values, which a plain
    // char above 127 may be.
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {module, 0, text, cx, cy};
}

// The system's icons (IDI_*): a plain framed square, the same handle every time.
HANDLE SystemIcon(LPCSTR name) {
    // Text names and numbers outside 32512 to 32517 fail. The six accepted numbers share one
    // picture, but each gets its own handle because the name is part of the key.
    if (!IS_INTRESOURCE(name) || reinterpret_cast<std::uintptr_t>(name) < 32512 ||
        reinterpret_cast<std::uintptr_t>(name) > 32517)
        return FailWith<HANDLE>(ERROR_RESOURCE_TYPE_NOT_FOUND);
    // Held from the lookup to the emplace, so two threads asking for the same icon cannot both
    // create it.
    std::lock_guard lock(sharedLock);
    const SharedKey key = SharedIconKey(nullptr, name, kIconSide, kIconSide);
    auto& icons = SharedIcons();
    if (const auto found = icons.find(key); found != icons.end())
        return found->second;
    auto colour = ColourSurface::Create(kIconSide, kIconSide, 0x00FFFFFF);
    auto mask = MonoBitmap::Create(kIconSide, kIconSide);
    if (!colour || !mask)
        return FailWith<HANDLE>(ERROR_NOT_ENOUGH_MEMORY);
    // One index walks all four edges at once: top and bottom rows, then left and right columns.
    for (int at = 0; at < kIconSide; ++at) {
        colour->Set(at, 0, 0);
        colour->Set(at, kIconSide - 1, 0);
        colour->Set(0, at, 0);
        colour->Set(kIconSide - 1, at, 0);
    }
    const HANDLE icon =
        AddIcon(std::make_shared<IconObject>(true, POINT{kIconSide / 2, kIconSide / 2}, false,
                                             std::move(colour), std::move(*mask)),
                true);
    icons.emplace(key, icon);
    return icon;
}

// The returned pointer keeps the icon alive after the lock is released, so a caller can go on
// reading it while another thread destroys the handle. It is empty when the handle is not an
// icon's.
std::shared_ptr<IconObject> FindIcon(HICON handle) {
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    return table.Find<IconObject>(handle, gdi::ObjectKind::Icon);
}

// The right and bottom edges are outside, so touching rectangles do not share pixels. An empty
// list clips everything away.
bool InsideIconClip(const std::vector<RECT>& clip, LONG x, LONG y) {
    return std::any_of(clip.begin(), clip.end(), [&](const RECT& rect) {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    });
}

// Mixes one colour byte, picked by shift; alpha 0 gives the destination and 255 the source. Adding
// 127 rounds to the nearest value: source 200 over 100 at alpha 127 is 38200 / 255, which gives
// 150 where plain division would give 149.
std::uint8_t BlendByte(std::uint32_t source, std::uint32_t destination, unsigned shift,
                       std::uint32_t alpha) {
    const std::uint32_t s = source >> shift & 0xFF;
    const std::uint32_t d = destination >> shift & 0xFF;
    return static_cast<std::uint8_t>((s * alpha + d * (255 - alpha) + 127) / 255);
}

}  // namespace

namespace tovex::platform::gdi {

HANDLE LoadIconResource(HINSTANCE module, LPCSTR name, int cx, int cy, UINT flags) {
    // A side of 0 counts as 32 when the group entry is chosen, even if the image is then kept at
    // its own size.
    const int wantedWidth = cx != 0 ? cx : kIconSide;
    const int wantedHeight = cy != 0 ? cy : kIconSide;
    const bool shared = (flags & LR_SHARED) != 0;
    const SharedKey key = SharedIconKey(module, name, cx, cy);
    // Locked only for shared loads, and then until return, so that the miss and the later emplace
    // are one step for other threads.
    std::unique_lock lock(sharedLock, std::defer_lock);
    if (shared) {
        lock.lock();
        auto& icons = SharedIcons();
        if (const auto found = icons.find(key); found != icons.end())
            return found->second;
    }
    const auto group = FindModuleResource(module, RT_GROUP_ICON, name);
    if (!group)
        return nullptr;
    const auto id = BestIconOfGroup(*group, wantedWidth, wantedHeight);
    if (!id)
        return nullptr;
    // The group holds only a directory; the pixels are in a separate resource of the same module.
    const auto bytes = FindModuleResource(module, RT_ICON, MAKEINTRESOURCEA(*id));
    if (!bytes)
        return nullptr;
    const auto image = ReadIconImage(*bytes);
    if (!image)
        return nullptr;
    // At its own size unless a size is asked for (LR_DEFAULTSIZE: the system's).
    const bool ownSize = cx == 0 && cy == 0 && (flags & LR_DEFAULTSIZE) == 0;
    // The image's own size is used only when both sides are 0. With cx = 48 and cy = 0 the icon
    // becomes 48 x 32.
    auto icon = MakeIcon(*image, ownSize ? image->layout.width : wantedWidth,
                         ownSize ? image->layout.rows : wantedHeight);
    if (!icon)
        return nullptr;
    // A shared icon is stock: if DestroyIcon could remove it, the cached handle would go stale.
    const HANDLE handle = AddIcon(std::move(icon), shared);
    if (shared)
        SharedIcons().emplace(key, handle);
    return handle;
}

}  // namespace tovex::platform::gdi

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) try {
    if (hInstance == nullptr)
        return static_cast<HICON>(SystemIcon(lpIconName));
    return static_cast<HICON>(
        LoadIconResource(hInstance, lpIconName, 0, 0, LR_DEFAULTSIZE | LR_SHARED));
}
// Must directly follow the closing brace, as it supplies the handler of the function's try block.
TOVEX_FAILS_AT_BOUNDARY(static_cast<HICON>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

HCURSOR WINAPI CreateCursor(HINSTANCE /*hInst*/, int xHotSpot, int yHotSpot, int nWidth,
                            int nHeight, const VOID* pvANDPlane, const VOID* pvXORPlane) try {
    if (nWidth <= 0 || nHeight <= 0 || pvANDPlane == nullptr || pvXORPlane == nullptr)
        return FailWith<HCURSOR>(ERROR_INVALID_PARAMETER);
    auto colour = ColourSurface::Create(nWidth, nHeight, 0);
    auto mask = MonoBitmap::Create(nWidth, nHeight);
    if (!colour || !mask)
        return FailWith<HCURSOR>(ERROR_NOT_ENOUGH_MEMORY);
    // Both planes are rows of whole 16-bit words, top first, as CreateBitmap takes them.
    const std::size_t rowBytes = (static_cast<std::size_t>(nWidth) + 15) / 16 * 2;
    // The planes come without a length, so the caller must supply nHeight full rows for each.
    const auto* andPlane = static_cast<const BYTE*>(pvANDPlane);
    const auto* xorPlane = static_cast<const BYTE*>(pvXORPlane);
    for (int y = 0; y < nHeight; ++y) {
        for (int x = 0; x < nWidth; ++x) {
            // At width 20 a row takes 4 bytes, so pixel (10, 1) is in byte 5, at bit 5.
            const std::size_t at =
                static_cast<std::size_t>(y) * rowBytes + static_cast<std::size_t>(x) / 8;
            const unsigned bit = 7u - static_cast<unsigned>(x % 8);
            // The two bits together pick what DrawIconEx does by default: AND 0 with XOR 0 paints
            // black, 0 with 1 white, 1 with 0 leaves the background, and 1 with 1 inverts it.
            mask->SetWhite(x, y, ((andPlane[at] >> bit) & 1u) != 0);
            colour->Set(x, y, ((xorPlane[at] >> bit) & 1u) != 0 ? 0x00FFFFFFu : 0);
        }
    }
    return static_cast<HCURSOR>(
        AddIcon(std::make_shared<IconObject>(false, POINT{xHotSpot, yHotSpot}, true,
                                             std::move(colour), std::move(*mask)),
                false));
}
TOVEX_FAILS_AT_BOUNDARY(static_cast<HCURSOR>(nullptr), ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI DestroyIcon(HICON hIcon) {
    GdiTable& table = GdiTable::Instance();
    // One lock spans the lookup and the removal, so the handle cannot change its meaning between
    // them.
    std::lock_guard lock(table.Lock());
    const auto icon = table.Find<IconObject>(hIcon, gdi::ObjectKind::Icon);
    if (!icon)
        return FailWith(ERROR_INVALID_CURSOR_HANDLE);
    // A shared or system icon stays: it belongs to everyone who loaded it.
    if (!icon->stock)
        table.Remove(hIcon);
    return TRUE;
}

// Cursors and icons are the same kind of object in the table, so either function destroys either.
BOOL WINAPI DestroyCursor(HCURSOR hCursor) {
    return DestroyIcon(hCursor);
}

BOOL WINAPI GetIconInfo(HICON hIcon, PICONINFO piconinfo) try {
    if (piconinfo == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER);
    const auto icon = FindIcon(hIcon);
    if (!icon)
        return FailWith(ERROR_INVALID_CURSOR_HANDLE);
    const LONG width = icon->colour->Width();
    const LONG height = icon->colour->Height();
    // A monochrome icon's mask bitmap holds the mask above the image; a colour icon's mask
    // is the mask alone, beside a 32-bit bitmap of its colours.
    auto mask = MonoBitmap::Create(width, icon->monochrome ? 2 * height : height);
    std::shared_ptr<ColourSurface> colour;
    if (!icon->monochrome)
        colour = ColourSurface::Create(width, height, 0);
    // A colour BitmapObject is still built with a one-bit bitmap; 1 x 1 is enough, as its size and
    // pixels are read from the colour surface.
    auto standIn = MonoBitmap::Create(1, 1);
    // Checked before any handle is added, so running short here leaves nothing in the table.
    if (!mask || !standIn || (!icon->monochrome && !colour))
        return FailWith(ERROR_NOT_ENOUGH_MEMORY);
    for (LONG y = 0; y < height; ++y) {
        for (LONG x = 0; x < width; ++x) {
            mask->SetWhite(x, y, icon->mask.IsWhite(x, y));
            // For a 32 x 32 cursor the mask is 32 x 64 and image row 0 lands in row 32. In the
            // colour case RawAt carries the alpha byte into the copy.
            if (icon->monochrome)
                mask->SetWhite(x, y + height, icon->colour->At(x, y) != 0);
            else
                colour->Set(x, y, icon->colour->RawAt(x, y));
        }
    }
    GdiTable& table = GdiTable::Instance();
    std::lock_guard lock(table.Lock());
    // Filled here and copied out last, so a failure leaves the caller's structure untouched.
    // hbmColor stays null for a monochrome icon.
    ICONINFO info{};
    info.fIcon = icon->icon ? TRUE : FALSE;
    info.xHotspot = static_cast<DWORD>(icon->hotspotAt.x);
    info.yHotspot = static_cast<DWORD>(icon->hotspotAt.y);
    // The handles name new bitmaps, not the icon's own, and the caller must delete them.
    info.hbmMask =
        static_cast<HBITMAP>(table.Add(std::make_shared<BitmapObject>(std::move(*mask))));
    if (colour)
        info.hbmColor = static_cast<HBITMAP>(
            table.Add(std::make_shared<BitmapObject>(std::move(*standIn), std::move(colour))));
    *piconinfo = info;
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)

BOOL WINAPI DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth,
                       UINT /*istepIfAniCur*/, HBRUSH hbrFlickerFreeDraw, UINT diFlags) try {
    const auto icon = FindIcon(hIcon);
    if (!icon)
        return FailWith(ERROR_INVALID_CURSOR_HANDLE);
    // DI_NORMAL is DI_MASK and DI_IMAGE together, so this refuses only a call with neither.
    if ((diFlags & DI_NORMAL) == 0)
        return FailWith(ERROR_INVALID_PARAMETER);
    const bool defaultSize = (diFlags & DI_DEFAULTSIZE) != 0;
    const LONG iconWidth = icon->colour->Width();
    const LONG iconHeight = icon->colour->Height();
    // Zero and negative sizes alike fall back to 32 with DI_DEFAULTSIZE, otherwise to the icon's
    // own size.
    const LONG width = cxWidth > 0 ? cxWidth : (defaultSize ? kIconSide : iconWidth);
    const LONG height = cyWidth > 0 ? cyWidth : (defaultSize ? kIconSide : iconHeight);
    std::optional<std::uint32_t> background;
    // With a brush, its plain colour replaces the surface's pixels as the background. The table's
    // lock ends with this block, before the surface's lock is taken.
    if (hbrFlickerFreeDraw != nullptr) {
        GdiTable& table = GdiTable::Instance();
        std::lock_guard lock(table.Lock());
        const auto brush = table.Find<BrushObject>(hbrFlickerFreeDraw, gdi::ObjectKind::Brush);
        if (!brush)
            return FailWith(ERROR_INVALID_HANDLE);
        background = ColourSurface::PixelOf(brush->colour);
    }
    const auto target = ColourTargetOf(hdc);
    if (!target)
        return FALSE;
    const bool useMask = (diFlags & DI_MASK) != 0;
    const bool useImage = (diFlags & DI_IMAGE) != 0;
    std::lock_guard lock(target->surface->lock);
    for (LONG y = 0; y < height; ++y) {
        const auto sourceY = static_cast<LONG>(std::int64_t{y} * iconHeight / height);
        // Position, offset and origin are summed in 64 bits, and the range test below must pass
        // before the sum is narrowed to LONG.
        const std::int64_t surfaceY = std::int64_t{yTop} + y + target->origin.y;
        for (LONG x = 0; x < width; ++x) {
            const std::int64_t surfaceX = std::int64_t{xLeft} + x + target->origin.x;
            if (surfaceX < INT32_MIN || surfaceX > INT32_MAX || surfaceY < INT32_MIN ||
                surfaceY > INT32_MAX ||
                !InsideIconClip(target->clip, static_cast<LONG>(surfaceX),
                                static_cast<LONG>(surfaceY)))
                continue;
            const auto at = POINT{static_cast<LONG>(surfaceX), static_cast<LONG>(surfaceY)};
            const auto sourceX = static_cast<LONG>(std::int64_t{x} * iconWidth / width);
            // value_or evaluates its argument even when there is a brush, so the surface is read
            // either way and the clip test has to come first.
            std::uint32_t pixel = background.value_or(target->surface->At(at.x, at.y));
            const std::uint32_t image = icon->colour->RawAt(sourceX, sourceY);
            // Alpha replaces the mask only when both parts are asked for; with one alone, the
            // branch below is used.
            if (icon->alpha && useMask && useImage) {
                const std::uint32_t alpha = image >> 24;
                pixel = static_cast<std::uint32_t>(BlendByte(image, pixel, 0, alpha)) |
                        static_cast<std::uint32_t>(BlendByte(image, pixel, 8, alpha)) << 8 |
                        static_cast<std::uint32_t>(BlendByte(image, pixel, 16, alpha)) << 16;
            } else {
                // A white mask bit keeps the background and a black one clears it, then the image
                // is XORed in. The mask alone leaves a black shape; the image alone overwrites the
                // background.
                if (useMask)
                    pixel &= icon->mask.IsWhite(sourceX, sourceY) ? 0x00FFFFFFu : 0u;
                if (useImage)
                    pixel = useMask ? pixel ^ (image & 0x00FFFFFFu) : image & 0x00FFFFFFu;
            }
            target->surface->Set(at.x, at.y, pixel);
        }
    }
    return TRUE;
}
TOVEX_FAILS_AT_BOUNDARY(FALSE, ERROR_NOT_ENOUGH_MEMORY)
