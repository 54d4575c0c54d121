// A device-independent bitmap as a module keeps it among its resources (BITMAPINFOHEADER,
// colour table, rows; no file header), read into a monochrome bitmap.
#pragma once

#include <optional>
#include <span>

#include "gdi/MonoBitmap.h"
#include "windef.h"

namespace tovex::platform::gdi {

// One bit per pixel, uncompressed, rows bottom first (or top first for a negative height).
// Each colour becomes the nearer of black and white. Nothing, with the last error set, for
// anything else: ERROR_NOT_SUPPORTED for other depths and compressions, ERROR_INVALID_DATA
// for a header or size that does not fit the bytes, ERROR_NOT_ENOUGH_MEMORY for a bitmap too
// large to draw.
std::optional<MonoBitmap> ReadPackedDib(std::span<const BYTE> bytes);

}  // namespace tovex::platform::gdi
