// The scan geometry and option operations the scan flow, the model and the setting behaviours
// share: the scan area in pixels, the front-back offset of a two-sided scanner in pixels, the
// page image buffer in use, the planar size factor, and the page-size look-ups.
#include <cstdlib>
#include <cstring>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "devicecommands/ScsiIoTypeSTI.h"
#include "object/SDK_DRIVERC.h"
#include "tags/values/SDKParseRational.h"

namespace {

// Scan lengths become whole pixels here, and page-size names are looked up. GetScanAreaPixels
// takes inches from GetScanAreaInches and converts each one with InchesToPixels, while
// ComputeFrontBackOffset works from micrometres and leaves its result in the m_Commands offset
// fields. Sizes are worked out wide or checked, and a result that does not fit a LONG throws
// PIX_ERR_PARAM. The name look-ups walk tables that end at a null name.
constexpr std::int64_t MicrometresPerInch = 25400;

// A length in inches at `resolution` dots per inch, truncated; a denominator of 0 counts as 1.
LONG InchesToPixels(const SDKRatC& inches, LONG resolution) {
    const std::int64_t denominator = inches.Denominator() != 0 ? inches.Denominator() : 1;
    // Multiplying before dividing keeps the fraction of an inch: 17/2 inches at 300 gives 5100 / 2
    // = 2550, where dividing first would give 8 * 300 = 2400.
    const std::int64_t pixels =
        static_cast<std::int64_t>(inches.Numerator()) * resolution / denominator;
    const std::optional<LONG> result = tovex::base::TryConvert<LONG>(pixels);
    if (!result) {
        throw PIX_ERR_PARAM;
    }
    return *result;
}

}  // namespace

// A resolution other than 0 serves both axes; 0 takes the X setting for widths and the Y setting
// for lengths. The fields are stored one after another, so a throw on a later one leaves the
// earlier ones already changed.
void SDK_DRIVERC::GetScanAreaPixels(ScanAreaPixels* area, LONG resolution, LONG flag) {
    if (area == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    ScanAreaInches inches{};
    GetScanAreaInches(&inches, flag);
    const LONG xResolution = resolution != 0 ? resolution : XResolution.GetRational(0).ToLong();
    const LONG yResolution = resolution != 0 ? resolution : YResolution.GetRational(0).ToLong();
    area->lPageWidth = InchesToPixels(inches.PageWidth, xResolution);
    area->lPageLength = InchesToPixels(inches.PageLength, yResolution);
    area->lMaxWidth = InchesToPixels(inches.MaxWidth, xResolution);
    area->lMaxLength = InchesToPixels(inches.MaxLength, yResolution);
}

// The record is left untouched; the request goes straight to NotAvailable.
void SDK_DRIVERC::GetScanAreaInches(ScanAreaInches*, LONG) {
    NotAvailable("SDK_DRIVERC::GetScanAreaInches");
}

// The shift is stored for one side and 0 for the other. With an offset of -2540 micrometres at 300
// dots per inch, 2540 * 300 / 25400 gives 30 pixels: A = 30 and B = 0 for the front, the reverse
// for the back. A positive offset swaps the two.
void SDK_DRIVERC::ComputeFrontBackOffset(bool bothSides, bool front) {
    if (m_Caps.m_ScanOptions[4] != 0 || bothSides) {
        // Widened before the absolute value is taken, because the lowest LONG has no positive
        // counterpart in a LONG.
        const std::int64_t micrometres =
            std::llabs(static_cast<std::int64_t>(m_Commands.m_lFrontBackOffset));
        const std::optional<LONG> pixels = tovex::base::TryConvert<LONG>(
            micrometres * XResolution.GetRational(0).ToLong() / MicrometresPerInch);
        if (!pixels) {
            throw PIX_ERR_PARAM;
        }
        // The side the offset lies on takes it; an offset of 0 changes nothing.
        if (m_Commands.m_lFrontBackOffset < 0) {
            m_Commands.m_lOffsetPixelsA = front ? *pixels : 0;
            m_Commands.m_lOffsetPixelsB = front ? 0 : *pixels;
        } else if (m_Commands.m_lFrontBackOffset > 0) {
            m_Commands.m_lOffsetPixelsA = front ? 0 : *pixels;
            m_Commands.m_lOffsetPixelsB = front ? *pixels : 0;
        }
    } else {
        m_Commands.m_lOffsetPixelsA = 0;
        m_Commands.m_lOffsetPixelsB = 0;
    }
    // This runs last and so overrides the values above, even when the caller passed bothSides: the
    // listed read-page values clear both offsets unless m_bBothSides is set.
    if (m_Caps.m_ScanOptions[5] == 0) {
        const LONG readPage = TagReadPage.GetLong(0);
        const bool oneSidedRead = readPage == 0 || readPage == 1 || readPage == 4 || readPage == 5;
        if (oneSidedRead && !m_ScanSupport.m_bBothSides) {
            m_Commands.m_lOffsetPixelsA = 0;
            m_Commands.m_lOffsetPixelsB = 0;
        }
    }
}

// The back buffer is chosen only when it holds a page and the front does not; with both full or
// both empty the front is answered. The pointer leads to the driver's own member, so the caller
// must not free it.
void SDK_DRIVERC::GetPageImageBufferInUse(PageImageBuffer** buffer) {
    if (buffer == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    if (!m_ScanSupport.m_pPageFrontImageBuffer.IsPagePresent() &&
        m_ScanSupport.m_pPageBackImageBuffer.IsPagePresent()) {
        *buffer = &m_ScanSupport.m_pPageBackImageBuffer;
    } else {
        *buffer = &m_ScanSupport.m_pPageFrontImageBuffer;
    }
}

// The third factor counts only when the planar setting is not 1: for 100, 200 and 3 the answer is
// 20000 with the setting at 1 and 60000 otherwise.
LONG SDK_DRIVERC::ScaleByPlanarConfiguration(LONG a, LONG b, LONG c) {
    const std::optional<LONG> product = PlanarConfiguration.GetLong(0) == 1
                                            ? tovex::base::TryMultiply<LONG>(a, b)
                                            : tovex::base::TryMultiply<LONG>(a, b, c);
    if (!product) {
        throw PIX_ERR_PARAM;
    }
    return *product;
}

bool SDK_DRIVERC::IsRotationPageOn() {
    return TagRotationPage.GetLong(0) != 0;
}

bool SDK_DRIVERC::IsStiDeviceCreated() {
    ScsiIoTypeSTI* io = GetIoObject();
    return io != nullptr && io->IsCreated();
}

// A null name stands for the current PageSize setting. When false is returned, neither output has
// been written.
bool SDK_DRIVERC::GetPageSizeDimensions(const char* name, SDKRatC* width, SDKRatC* length) {
    const char* wanted = name != nullptr ? name : PageSize.GetAscii();
    if (wanted == nullptr) {
        return false;
    }
    for (const PageSizeEntry* entry = GetPageSizeEntryTable();
         entry != nullptr && entry->pszName != nullptr; ++entry) {
        // The match is exact, including case, and the first entry with the name wins.
        if (std::strcmp(entry->pszName, wanted) == 0) {
            if (width != nullptr) {
                *width = SDKRatC(entry->lWidth);
            }
            if (length != nullptr) {
                *length = SDKRatC(entry->lLength);
            }
            return true;
        }
    }
    return false;
}

// The answer points into the table and is not a copy. Null covers a null name, a name without a
// partner and a driver without a table.
const char* SDK_DRIVERC::GetRotatedPageSizeName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const RotatedPageSizeEntry* entry = GetRotatedPageSizeTable();
         entry != nullptr && entry->pszName != nullptr; ++entry) {
        if (std::strcmp(entry->pszName, name) == 0) {
            return entry->pszRotatedName;
        }
    }
    return nullptr;
}

// Null counts as an empty table for GetRotatedPageSizeName, whose loop tests the pointer before
// reading an entry.
const RotatedPageSizeEntry* SDK_DRIVERC::GetRotatedPageSizeTable() {
    return nullptr;
}

LONG ParseRationalText(const char* widthText, const char* lengthText, SDKRatC* width,
                       SDKRatC* length) {
    // Both texts are parsed before either output is stored, so a bad length cannot leave a new
    // width beside an old length. Null outputs are skipped, but their texts are still parsed.
    const SDKRatC parsedWidth = SDKParseRational(widthText, SDKUnitInches, SDKRatC(1));
    const SDKRatC parsedLength = SDKParseRational(lengthText, SDKUnitInches, SDKRatC(1));
    if (width != nullptr) {
        *width = parsedWidth;
    }
    if (length != nullptr) {
        *length = parsedLength;
    }
    return 0;
}
