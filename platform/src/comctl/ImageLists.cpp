// Image lists: images of one size kept as 32-bit pixels, each with a mask (a set mask pixel
// lets the destination show) when the list was made with ILC_MASK. Handles come from a table
// of their own and are never reused, so a destroyed list or a made-up handle is refused (and
// a list is destroyed once). An image of another height than the list's fails to be added; a
// bitmap wider than one image adds as many images as fit in its width. ImageList_AddMasked and
// ImageList_LoadImageA take the mask colour's pixels as transparent (CLR_DEFAULT: the colour
// of the top-left pixel) and blacken them in the image, as Windows does. ImageList_Draw draws
// the opaque pixels (ILD_TRANSPARENT, or ILD_NORMAL while the background colour is CLR_NONE),
// the masked ones in the background colour otherwise; ILD_MASK draws the mask alone.
// ImageList_GetImageInfo hands out the list's own strip bitmaps (all images side by side),
// made again after each change and deleted with the list.
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "comctl/CommonControls.h"
#include "system/CallFailure.h"
#include "wingdi.h"

namespace tovex::platform::user {
namespace imagelists {
namespace {

// Sides and counts that keep every list's pixels well inside what can be allocated.
constexpr int kLargestSide = 4096;
constexpr long long kMostPixels = 64LL * 1024 * 1024;

struct Image {
    std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
    std::vector<std::uint8_t> mask;     // 1: transparent
};

struct ImageList {
    std::mutex lock;  // held by every call that reads or changes the list
    int width = 0;
    int height = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<Image> images;
    HBITMAP strip = nullptr;      // made by GetImageInfo, deleted on a change
    HBITMAP maskStrip = nullptr;  // likewise

    bool Masked() const { return (flags & ILC_MASK) != 0; }

    void DropStrips() {
        if (strip != nullptr)
            DeleteObject(strip);
        if (maskStrip != nullptr)
            DeleteObject(maskStrip);
        strip = maskStrip = nullptr;
    }

    ~ImageList() { DropStrips(); }
};

struct ListTable {
    std::mutex lock;
    std::unordered_map<UINT_PTR, std::shared_ptr<ImageList>> lists;
    UINT_PTR next = 0x51000;
};

ListTable& Lists() {
    static auto* table = new ListTable;  // outlives every static destructor
    return *table;
}

std::shared_ptr<ImageList> Find(HIMAGELIST handle) {
    ListTable& table = Lists();
    std::lock_guard lock(table.lock);
    auto found = table.lists.find(reinterpret_cast<UINT_PTR>(handle));
    return found != table.lists.end() ? found->second : nullptr;
}

std::uint32_t PixelOf(COLORREF colour) {
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

COLORREF ColourOf(std::uint32_t pixel) {
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

// A bitmap's pixels in 32 bits, top row first; false when it is no bitmap or too large.
bool ReadBitmap(HBITMAP bitmap, int& width, int& height, std::vector<std::uint32_t>& pixels) {
    BITMAP description{};
    if (bitmap == nullptr || GetObjectA(bitmap, sizeof description, &description) == 0)
        return false;
    width = description.bmWidth;
    height = description.bmHeight;
    if (width <= 0 || height <= 0 || width > kLargestSide * 64 || height > kLargestSide ||
        static_cast<long long>(width) * height > kMostPixels)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    HDC dc = CreateCompatibleDC(nullptr);
    const int rows =
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    for (std::uint32_t& pixel : pixels)
        pixel &= 0x00FFFFFF;
    return rows == height;
}

// Adds the images of a bitmap (as many as fit in its width); `transparent` picks the masked
// pixels (by position in the bitmap) or is empty for none. Answers the first new index or -1.
int AddImages(ImageList& list, const std::vector<std::uint32_t>& pixels, int width, int height,
              const std::vector<std::uint8_t>& transparent) {
    if (height != list.height || width < list.width)
        return -1;
    const int count = width / list.width;
    if (static_cast<long long>(list.images.size() + static_cast<std::size_t>(count)) * list.width *
            list.height >
        kMostPixels)
        return -1;
    const int first = static_cast<int>(list.images.size());
    for (int index = 0; index < count; ++index) {
        Image image;
        image.pixels.resize(static_cast<std::size_t>(list.width) *
                            static_cast<std::size_t>(list.height));
        image.mask.assign(image.pixels.size(), 0);
        for (int y = 0; y < list.height; ++y)
            for (int x = 0; x < list.width; ++x) {
                const std::size_t from = static_cast<std::size_t>(y) * width +
                                         static_cast<std::size_t>(index * list.width + x);
                const std::size_t to = static_cast<std::size_t>(y) * list.width + x;
                image.pixels[to] = pixels[from];
                if (list.Masked() && !transparent.empty() && transparent[from] != 0) {
                    image.mask[to] = 1;
                    image.pixels[to] = 0;  // a masked pixel is black in the image
                }
            }
        list.images.push_back(std::move(image));
    }
    list.DropStrips();
    return first;
}

int AddMaskedByColour(ImageList& list, HBITMAP bitmap, COLORREF maskColour) {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!ReadBitmap(bitmap, width, height, pixels))
        return -1;
    std::vector<std::uint8_t> transparent;
    if (maskColour != CLR_NONE) {
        const std::uint32_t key =
            maskColour == static_cast<COLORREF>(CLR_DEFAULT) ? pixels[0] : PixelOf(maskColour);
        transparent.resize(pixels.size());
        for (std::size_t at = 0; at < pixels.size(); ++at)
            transparent[at] = pixels[at] == key ? 1 : 0;
    }
    return AddImages(list, pixels, width, height, transparent);
}

HBITMAP MakeStrip(const ImageList& list, bool mask) {
    const int count = static_cast<int>(list.images.size());
    const int width = list.width * std::max(1, count);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(list.height));
    for (int index = 0; index < count; ++index)
        for (int y = 0; y < list.height; ++y)
            for (int x = 0; x < list.width; ++x) {
                const std::size_t from = static_cast<std::size_t>(y) * list.width + x;
                const Image& image = list.images[static_cast<std::size_t>(index)];
                pixels[static_cast<std::size_t>(y) * width +
                       static_cast<std::size_t>(index * list.width + x)] =
                    mask ? (image.mask[from] != 0 ? 0x00FFFFFFu : 0u) : image.pixels[from];
            }
    return CreateBitmap(width, list.height, 1, 32, pixels.data());
}

BOOL Draw(const ImageList& list, int index, HDC dc, int x, int y, UINT style) {
    if (index < 0 || index >= static_cast<int>(list.images.size()) || dc == nullptr)
        return FALSE;
    const Image& image = list.images[static_cast<std::size_t>(index)];
    const bool maskOnly = (style & ILD_MASK) != 0;
    const bool transparent = (style & ILD_TRANSPARENT) != 0 || list.background == CLR_NONE;
    for (int row = 0; row < list.height; ++row)
        for (int column = 0; column < list.width; ++column) {
            const std::size_t at = static_cast<std::size_t>(row) * list.width + column;
            const bool masked = list.Masked() && image.mask[at] != 0;
            if (maskOnly) {
                SetPixel(dc, x + column, y + row, masked ? RGB(255, 255, 255) : RGB(0, 0, 0));
                continue;
            }
            if (masked) {
                if (!transparent)
                    SetPixel(dc, x + column, y + row, list.background);
                continue;
            }
            SetPixel(dc, x + column, y + row, ColourOf(image.pixels[at]));
        }
    return TRUE;
}

}  // namespace
}  // namespace imagelists

}  // namespace tovex::platform::user

using namespace tovex::platform::user;
using tovex::platform::FailWith;

HIMAGELIST WINAPI ImageList_Create(int cx, int cy, UINT flags, int /*cInitial*/, int /*cGrow*/) {
    if (cx <= 0 || cy <= 0 || cx > imagelists::kLargestSide || cy > imagelists::kLargestSide)
        return FailWith<HIMAGELIST>(ERROR_INVALID_PARAMETER, nullptr);
    auto list = std::make_shared<imagelists::ImageList>();
    list->width = cx;
    list->height = cy;
    list->flags = flags;
    imagelists::ListTable& table = imagelists::Lists();
    std::lock_guard lock(table.lock);
    const UINT_PTR handle = table.next;
    table.next += 4;
    table.lists.emplace(handle, std::move(list));
    return reinterpret_cast<HIMAGELIST>(handle);
}

BOOL WINAPI ImageList_Destroy(HIMAGELIST himl) {
    std::shared_ptr<imagelists::ImageList> gone;
    {
        imagelists::ListTable& table = imagelists::Lists();
        std::lock_guard lock(table.lock);
        auto found = table.lists.find(reinterpret_cast<UINT_PTR>(himl));
        if (found == table.lists.end())
            return FailWith(ERROR_INVALID_HANDLE, FALSE);
        gone = std::move(found->second);
        table.lists.erase(found);
    }
    return TRUE;  // the strips go with the last holder, outside the table's lock
}

int WINAPI ImageList_GetImageCount(HIMAGELIST himl) {
    auto list = imagelists::Find(himl);
    if (!list)
        return 0;
    std::lock_guard lock(list->lock);
    return static_cast<int>(list->images.size());
}

BOOL WINAPI ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
    auto list = imagelists::Find(himl);
    if (!list || cx == nullptr || cy == nullptr)
        return FALSE;
    std::lock_guard lock(list->lock);
    *cx = list->width;
    *cy = list->height;
    return TRUE;
}

int WINAPI ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask) {
    auto list = imagelists::Find(himl);
    if (!list)
        return -1;
    std::lock_guard lock(list->lock);
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    if (!imagelists::ReadBitmap(hbmImage, width, height, pixels))
        return -1;
    std::vector<std::uint8_t> transparent;
    if (hbmMask != nullptr && list->Masked()) {
        int maskWidth = 0, maskHeight = 0;
        std::vector<std::uint32_t> maskPixels;
        if (!imagelists::ReadBitmap(hbmMask, maskWidth, maskHeight, maskPixels) ||
            maskWidth < width || maskHeight < height)
            return -1;
        transparent.resize(pixels.size());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                transparent[static_cast<std::size_t>(y) * width + x] =
                    maskPixels[static_cast<std::size_t>(y) * maskWidth + x] != 0 ? 1 : 0;
    }
    return imagelists::AddImages(*list, pixels, width, height, transparent);
}

int WINAPI ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask) {
    auto list = imagelists::Find(himl);
    if (!list)
        return -1;
    std::lock_guard lock(list->lock);
    return imagelists::AddMaskedByColour(*list, hbmImage, crMask);
}

HIMAGELIST WINAPI ImageList_LoadImageA(HINSTANCE hi, LPCSTR lpbmp, int cx, int cGrow,
                                       COLORREF crMask, UINT uType, UINT uFlags) {
    if (uType != IMAGE_BITMAP)
        return FailWith<HIMAGELIST>(ERROR_NOT_SUPPORTED, nullptr);
    auto* bitmap = static_cast<HBITMAP>(LoadImageA(hi, lpbmp, IMAGE_BITMAP, 0, 0, uFlags));
    if (bitmap == nullptr)
        return nullptr;
    BITMAP description{};
    GetObjectA(bitmap, sizeof description, &description);
    const int width = cx > 0 ? cx : description.bmHeight;
    const UINT flags = ILC_COLOR32 | (crMask != CLR_NONE ? ILC_MASK : 0u);
    HIMAGELIST list = ImageList_Create(width, description.bmHeight, flags,
                                       width > 0 ? description.bmWidth / width : 0, cGrow);
    if (list != nullptr && ImageList_AddMasked(list, bitmap, crMask) < 0) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    DeleteObject(bitmap);
    return list;
}

BOOL WINAPI ImageList_Draw(HIMAGELIST himl, int i, HDC hdcDst, int x, int y, UINT fStyle) {
    auto list = imagelists::Find(himl);
    if (!list)
        return FALSE;
    std::lock_guard lock(list->lock);
    return imagelists::Draw(*list, i, hdcDst, x, y, fStyle);
}

BOOL WINAPI ImageList_GetImageInfo(HIMAGELIST himl, int i, IMAGEINFO* pImageInfo) {
    auto list = imagelists::Find(himl);
    if (!list || pImageInfo == nullptr)
        return FALSE;
    std::lock_guard lock(list->lock);
    if (i < 0 || i >= static_cast<int>(list->images.size()))
        return FALSE;
    if (list->strip == nullptr) {
        list->strip = imagelists::MakeStrip(*list, false);
        if (list->Masked())
            list->maskStrip = imagelists::MakeStrip(*list, true);
    }
    pImageInfo->hbmImage = list->strip;
    pImageInfo->hbmMask = list->maskStrip;
    pImageInfo->rcImage = RECT{i * list->width, 0, (i + 1) * list->width, list->height};
    return TRUE;
}

COLORREF WINAPI ImageList_SetBkColor(HIMAGELIST himl, COLORREF clrBk) {
    auto list = imagelists::Find(himl);
    if (!list)
        return CLR_NONE;
    std::lock_guard lock(list->lock);
    const COLORREF old = list->background;
    list->background = clrBk;
    return old;
}

COLORREF WINAPI ImageList_GetBkColor(HIMAGELIST himl) {
    auto list = imagelists::Find(himl);
    if (!list)
        return CLR_NONE;
    std::lock_guard lock(list->lock);
    return list->background;
}
