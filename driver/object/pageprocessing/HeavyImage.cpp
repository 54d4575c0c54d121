// The heavy-image selection: when one sheet yields several output images (several windows per
// side, front and back), the scanner is driven once with settings that serve all of them. Each
// window's output image is described by a record, and the records of all windows fold into the
// heaviest one: the union of the areas, the highest resolution, the deepest colour.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "IsisErrorCodes.h"
#include "base/CheckedArithmetic.h"
#include "logs/DriverLog.h"
#include "object/CurrentWindowGuard.h"
#include "object/SDK_DRIVERC.h"

namespace {

// The ScanType value at which the windows of the back are counted in as well.
constexpr LONG HeavyImageBothSides = 4;
// A colour code that only full colour can serve.
constexpr std::uint32_t FullColourCode = 4;

// The position of `text` in the choice of `tag`; 0 when it is not there.
LONG HeavyImageChoicePosition(SDKTagBaseC& tag, const char* text) {
    // Position 0 is also that of the first entry, so the caller cannot tell "first" from "not
    // found". A missing choice or a null text answers 0 too.
    SDKChoicePtrC choice = tag.GetChoice();
    if (!choice || text == nullptr) {
        return 0;
    }
    const LONG count = choice->GetCount();
    for (LONG index = 0; index < count; ++index) {
        const char* entry = choice->GetAscii(index);
        if (entry != nullptr && std::strcmp(entry, text) == 0) {
            return index;
        }
    }
    return 0;
}

// A side's colour code: the drop-out in the low bits, the emphasis from bit 4.
struct HeavyImageSideCode {
    // Needed because a code of 0 may also come from a drop-out or emphasis that is set to 0; only
    // this flag tells that apart from a side with neither.
    bool bPresent;
    std::uint32_t code;
};

// Drop-out 2 with emphasis 3 gives 2 | 48 = 50. Merging both into one number lets a single
// comparison show whether two windows ask for the same treatment. The two parts stay distinct only
// while the drop-out is below 16.
HeavyImageSideCode SideCodeOf(std::int32_t hasDropOut, std::int32_t dropOut,
                              std::int32_t hasEmphasis, std::int32_t emphasis) {
    std::uint32_t code = 0;
    if (hasDropOut != 0) {
        code |= static_cast<std::uint32_t>(dropOut);
    }
    if (hasEmphasis != 0) {
        code |= static_cast<std::uint32_t>(emphasis) << 4;
    }
    return {hasDropOut != 0 || hasEmphasis != 0, code};
}

HeavyImageSideCode FrontCodeOf(const HEAVYIMAGEINFO& image) {
    return SideCodeOf(image.bDropOutFront, image.lDropOutFront, image.bColorEmphasisFront,
                      image.lColorEmphasisFront);
}

HeavyImageSideCode BackCodeOf(const HEAVYIMAGEINFO& image) {
    return SideCodeOf(image.bDropOutBack, image.lDropOutBack, image.bColorEmphasisBack,
                      image.lColorEmphasisBack);
}

// A record with nothing set for this side agrees with any other, so only two present codes can
// conflict.
bool CodesDiffer(const HeavyImageSideCode& first, const HeavyImageSideCode& second) {
    return first.bPresent && second.bPresent && first.code != second.code;
}

bool IsFullColourCode(const HeavyImageSideCode& side) {
    // The whole code must be 4: drop-out 4 with the emphasis absent or 0. Drop-out 4 with emphasis
    // 1 gives 20 and does not match.
    return side.bPresent && side.code == FullColourCode;
}

// A value at resolution `from` brought to resolution `to`, truncated; a resolution of 0 counts
// as 1.
std::int32_t AtResolution(std::int32_t value, std::int32_t to, std::int32_t from) {
    // The product is formed in 64 bits, as two 32-bit factors can overflow 32. For example, 101 at
    // 200 brought to 300 is 30300 / 200 = 151, the half cut off.
    const std::int64_t divisor = from != 0 ? from : 1;
    const std::optional<std::int32_t> converted =
        tovex::base::TryConvert<std::int32_t>(static_cast<std::int64_t>(value) * to / divisor);
    if (!converted) {
        throw PIX_ERR_PARAM;
    }
    return *converted;
}

// Right and bottom lie just past the area. The fields are 64 bits wide so that the difference of
// two 32-bit edges cannot overflow.
struct HeavyImageRectangle {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

// The record's area at the result's resolutions, each edge converted.
HeavyImageRectangle AreaAt(const HEAVYIMAGEINFO& image, std::int32_t xResolution,
                           std::int32_t yResolution) {
    // The far edge is converted instead of the width, so each edge is rounded once. Position 1 and
    // width 1, from 200 to 300, give edges 1 and 3 and so a width of 2; the width converted alone
    // would give 1.
    const std::int64_t right = static_cast<std::int64_t>(image.lXpos) + image.lWidth;
    const std::int64_t bottom = static_cast<std::int64_t>(image.lYpos) + image.lHeight;
    // The sums are checked here because AtResolution takes 32-bit values, and a silent narrowing
    // would move the edge.
    const std::optional<std::int32_t> right32 = tovex::base::TryConvert<std::int32_t>(right);
    const std::optional<std::int32_t> bottom32 = tovex::base::TryConvert<std::int32_t>(bottom);
    if (!right32 || !bottom32) {
        throw PIX_ERR_PARAM;
    }
    return {AtResolution(image.lXpos, xResolution, image.lXResolution),
            AtResolution(image.lYpos, yResolution, image.lYResolution),
            AtResolution(*right32, xResolution, image.lXResolution),
            AtResolution(*bottom32, yResolution, image.lYResolution)};
}

// A union can be wider than 32 bits allow when its left edge is far below 0; this throws instead
// of storing a wrapped size.
std::int32_t NarrowedArea(std::int64_t value) {
    const std::optional<std::int32_t> narrowed = tovex::base::TryConvert<std::int32_t>(value);
    if (!narrowed) {
        throw PIX_ERR_PARAM;
    }
    return *narrowed;
}

// The larger of two valid values, or the one that is valid: (valid, value).
void CombineOptional(std::int32_t hasFirst, std::int32_t first, std::int32_t hasSecond,
                     std::int32_t second, std::int32_t* hasResult, std::int32_t* result) {
    // A value counts only when its flag is set, so a leftover number beside a clear flag cannot
    // win the maximum.
    if (hasFirst != 0 && hasSecond != 0) {
        *result = std::max(first, second);
    } else if (hasFirst != 0) {
        *result = first;
    } else if (hasSecond != 0) {
        *result = second;
    } else {
        *result = 0;
    }
    *hasResult = hasFirst != 0 || hasSecond != 0 ? 1 : 0;
}

}  // namespace

// Describes the output of the window that is selected now; the caller selects it beforehand. The
// record is built locally and assigned at the end, so a setting that throws leaves the caller's
// record as it was.
bool SDK_DRIVERC::GetHeavistImageOne(HEAVYIMAGEINFO* image) {
    if (image == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    HEAVYIMAGEINFO record{};
    record.bArea = 1;
    record.lXpos = XPosition.GetLong(0);
    record.lYpos = YPosition.GetLong(0);
    record.lWidth = ImageWidth.GetLong(0);
    record.lHeight = ImageLength.GetLong(0);
    record.lBps = BitsPerSample.GetLong(0);
    record.lSpp = SamplesPerPixel.GetLong(0);
    record.lXResolution = XResolution.GetRational(0).ToLong();
    record.lYResolution = YResolution.GetRational(0).ToLong();
    // The position in the choice is stored, not the text, since records are later compared by the
    // larger number.
    if (Dither.IsEnabled()) {
        record.bDither = 1;
        record.lDither = HeavyImageChoicePosition(Dither, Dither.GetAscii());
    }
    if (FilterTextEnhancedEx.IsEnabled()) {
        record.bAE = 1;
        // The mode is taken only if the Ex setting is not 0 and FilterTextEnhanced is 0; otherwise
        // it is 0, while bAE still marks the record as having one.
        const bool plain =
            FilterTextEnhancedEx.GetLong(0) == 0 || FilterTextEnhanced.GetLong(0) != 0;
        record.AE_mode = plain ? 0 : FilterTextEnhancedMode.GetLong(0);
    }
    const LONG window = Window.GetLong(0);
    // With more than one sample per pixel, the drop-out and emphasis flags all stay 0 and cannot
    // cause a conflict in SelectHeavierImage.
    if (record.lSpp == 1) {
        // Only the first window of a side takes drop-out and emphasis, unless the model takes
        // them in every window.
        const bool firstWindow = window >= -1 && window <= 1;
        if (m_Caps.m_bDropOutAllWindows || firstWindow) {
            // Negative windows belong to the back; 0 and above belong to the front. Window 2 gets
            // here only if the model takes drop-out in all windows.
            if (window < 0) {
                record.bDropOutBack = 1;
                record.lDropOutBack = DropOut.GetLong(0);
            } else {
                record.bDropOutFront = 1;
                record.lDropOutFront = DropOut.GetLong(0);
            }
        }
        if (m_Caps.m_bColorEmphasisAllWindows || firstWindow) {
            if (window < 0) {
                record.bColorEmphasisBack = 1;
                record.lColorEmphasisBack = ColorEmphasis.GetLong(0);
            } else {
                record.bColorEmphasisFront = 1;
                record.lColorEmphasisFront = ColorEmphasis.GetLong(0);
            }
        }
    }
    *image = record;
    image->lFilled = 1;
    DriverLogPrintf("Window = %d", static_cast<int>(window));
    DriverLogPrintf("GetHeavistImageOne returns");
    DumpHeavyImageInfo(image);
    return true;
}

// Folds the windows one after another into a single record, which is copied out only at the end.
bool SDK_DRIVERC::GetHeavistImageMulti(HEAVYIMAGEINFO* image) {
    if (image == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    HEAVYIMAGEINFO result{};
    // The back windows are numbered downwards from -1. With both sides, 2 back and 3 front
    // windows, the loop runs from -2 to 3, including window 0; for any other scan type it starts
    // at 0.
    const LONG first = ScanType.GetLong(0) == HeavyImageBothSides ? -WindowCountBack.GetLong(0) : 0;
    const LONG last = WindowCountFront.GetLong(0);
    {
        CurrentWindowGuard guard(*this);
        for (LONG window = first; window <= last; ++window) {
            // Must come before GetHeavistImageOne, which reads its settings for whichever window
            // is selected.
            guard.Select(window);
            if (window == first) {
                GetHeavistImageOne(&result);
            } else {
                HEAVYIMAGEINFO next{};
                GetHeavistImageOne(&next);
                // The running result is input and output at once, which works only because
                // SelectHeavierImage copies its inputs first.
                SelectHeavierImage(&next, &result, &result);
            }
        }
    }
    DriverLogPrintf("GetHeavistImageMulti returns");
    DumpHeavyImageInfo(&result);
    *image = result;
    return true;
}

// Combines two records into one that serves both: the larger depth and resolution, the enclosing
// area and the higher dither and enhancement mode. Conflicting colour treatments turn into full
// colour.
bool SDK_DRIVERC::SelectHeavierImage(const HEAVYIMAGEINFO* first, const HEAVYIMAGEINFO* second,
                                     HEAVYIMAGEINFO* result) {
    if (first == nullptr || second == nullptr || result == nullptr) {
        throw PIX_ERR_UNKNOWN;
    }
    // The output may be one of the inputs: work on copies.
    const HEAVYIMAGEINFO a = *first;
    const HEAVYIMAGEINFO b = *second;
    HEAVYIMAGEINFO r{};
    r.lBps = std::max(a.lBps, b.lBps);
    r.lSpp = std::max(a.lSpp, b.lSpp);

    const HeavyImageSideCode frontA = FrontCodeOf(a);
    const HeavyImageSideCode frontB = FrontCodeOf(b);
    const HeavyImageSideCode backA = BackCodeOf(a);
    const HeavyImageSideCode backB = BackCodeOf(b);
    // Front is compared with front and back with back. If one window wants front drop-out 1 and
    // the other 2, the codes differ and neither setting can serve both windows.
    const bool fullColour = CodesDiffer(frontA, frontB) || CodesDiffer(backA, backB) ||
                            IsFullColourCode(frontA) || IsFullColourCode(frontB) ||
                            IsFullColourCode(backA) || IsFullColourCode(backB);
    // This replaces the maxima taken above. The drop-out and emphasis fields of the result stay 0,
    // as neither record's choice is applied.
    if (fullColour) {
        r.lBps = 8;
        r.lSpp = 3;
    } else {
        auto take = [&](std::int32_t HEAVYIMAGEINFO::*flag, std::int32_t HEAVYIMAGEINFO::*value) {
            // Takes the pair from the first record if it has the flag, else from the second. When
            // both have codes for a side, those already agree here, so the order does not favour
            // one window.
            const HEAVYIMAGEINFO* from = a.*flag != 0 ? &a : b.*flag != 0 ? &b : nullptr;
            if (from != nullptr) {
                r.*flag = 1;
                r.*value = from->*value;
            }
        };
        take(&HEAVYIMAGEINFO::bDropOutFront, &HEAVYIMAGEINFO::lDropOutFront);
        take(&HEAVYIMAGEINFO::bDropOutBack, &HEAVYIMAGEINFO::lDropOutBack);
        take(&HEAVYIMAGEINFO::bColorEmphasisFront, &HEAVYIMAGEINFO::lColorEmphasisFront);
        take(&HEAVYIMAGEINFO::bColorEmphasisBack, &HEAVYIMAGEINFO::lColorEmphasisBack);
    }

    // The common resolutions must be known before the areas, which are only comparable once both
    // are expressed in them.
    r.lXResolution = std::max(a.lXResolution, b.lXResolution);
    r.lYResolution = std::max(a.lYResolution, b.lYResolution);

    if (a.bArea != 0 && b.bArea != 0) {
        const HeavyImageRectangle areaA = AreaAt(a, r.lXResolution, r.lYResolution);
        const HeavyImageRectangle areaB = AreaAt(b, r.lXResolution, r.lYResolution);
        HeavyImageRectangle area;
        // An empty area is left out, because its corner would otherwise stretch the union. If both
        // are empty the result is a zero area, still marked as present.
        if (areaA.IsEmpty()) {
            area = areaB.IsEmpty() ? HeavyImageRectangle{} : areaB;
        } else if (areaB.IsEmpty()) {
            area = areaA;
        } else {
            // Horizontally, position 0 and width 1000 at 200 become edges 0 and 1500 at 300.
            // Joined with edges 300 and 1800, they give 0 to 1800, a width of 1800.
            area = {std::min(areaA.left, areaB.left), std::min(areaA.top, areaB.top),
                    std::max(areaA.right, areaB.right), std::max(areaA.bottom, areaB.bottom)};
        }
        r.bArea = 1;
        r.lXpos = NarrowedArea(area.left);
        r.lYpos = NarrowedArea(area.top);
        r.lWidth = NarrowedArea(area.right - area.left);
        r.lHeight = NarrowedArea(area.bottom - area.top);
    } else if (a.bArea != 0 || b.bArea != 0) {
        // With a single area there is nothing to join, but its numbers still have to be brought to
        // the result's resolution, which may come from the other record.
        const HEAVYIMAGEINFO& only = a.bArea != 0 ? a : b;
        r.bArea = 1;
        r.lXpos = AtResolution(only.lXpos, r.lXResolution, only.lXResolution);
        r.lYpos = AtResolution(only.lYpos, r.lYResolution, only.lYResolution);
        r.lWidth = AtResolution(only.lWidth, r.lXResolution, only.lXResolution);
        r.lHeight = AtResolution(only.lHeight, r.lYResolution, only.lYResolution);
    }

    // The two flag and value pairs are combined independently, so the dither may come from one
    // window and the mode from the other.
    CombineOptional(a.bDither, a.lDither, b.bDither, b.lDither, &r.bDither, &r.lDither);
    CombineOptional(a.bAE, a.AE_mode, b.bAE, b.AE_mode, &r.bAE, &r.AE_mode);
    *result = r;
    return true;
}

void SDK_DRIVERC::DumpHeavyImageInfo(const HEAVYIMAGEINFO* image) {
    // Leaves before the table is built when logging is off or there is no record. Only the values
    // are printed, not their flags, so a 0 in the log can mean either unset or set to 0.
    if (image == nullptr || GetWriteLog() == 0) {
        return;
    }
    const struct {
        const char* name;
        std::int32_t value;
    } lines[] = {
        {"lXpos", image->lXpos},
        {"lYpos", image->lYpos},
        {"lWidth", image->lWidth},
        {"lHeight", image->lHeight},
        {"lBps", image->lBps},
        {"lSpp", image->lSpp},
        {"lXResolution", image->lXResolution},
        {"lYResolution", image->lYResolution},
        {"lDither", image->lDither},
        {"lDropOutFront", image->lDropOutFront},
        {"lDropOutBack", image->lDropOutBack},
        {"lColorEmphasisFront", image->lColorEmphasisFront},
        {"lColorEmphasisBack", image->lColorEmphasisBack},
        {"AE_mode", image->AE_mode},
    };
    for (const auto& line : lines) {
        DriverLogPrintf("lpHeavyImage->%s = %d", line.name, static_cast<int>(line.value));
    }
}
