// Rational rectangles and rotations of the scan area.
#include "scanflow/RationalRectangles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "IsisErrorCodes.h"
#include "commands/CommandTrace.h"
#include "logs/DriverLog.h"

namespace ScanField {

namespace {

// Scan-area values are brought onto a fixed grid and turned between page orientations.
// NormalizeRational does the arithmetic and the rational helpers reach it through MakeRational,
// while the pixel forms use plain LONG values. Both kinds of rotation share the Rotated template,
// and the rectangle forms turn two opposite corners and put them back in order. The forms taking
// two codes first reduce them to one angle with RotationDelta.
constexpr double Grid = 12000.0;

bool Outside16(LONG value) {
    return value > 32767 || value < -32768;
}

// The page size is the one before the turn, and the subtraction is passed in so that pixels and
// rationals share the formulas. On a 1700 x 2200 page the point (100,300) goes to (1900,100) at 90
// degrees, (1600,1900) at 180 and (300,1600) at 270.
template <class Point, class Size, class Minus>
Point Rotated(const Size& page, const Point& p, LONG degrees, Minus minus) {
    switch (degrees) {
        case 90:
            return {minus(page.length, p.y), p.x};
        case 180:
            return {minus(page.width, p.x), minus(page.length, p.y)};
        case 270:
            return {p.y, minus(page.width, p.x)};
        default:
            return p;
    }
}

}  // namespace

void NormalizeRational(LONG& numerator, LONG& denominator) {
    // Comes before the denominator test, so 0/0 passes unchanged instead of throwing.
    if (numerator == 0)
        return;
    if (denominator == 0) {
        tovex::commands::LogThrowLine("ScanField", __LINE__, PIX_ERR_PARAM);
        throw PIX_ERR_PARAM;
    }
    const double quotient = static_cast<double>(numerator) / denominator;
    // |n/d| is at most 2^31, so the grid value stays far inside 64 bits.
    const auto value = static_cast<std::int64_t>(std::trunc(quotient * Grid + 0.0005));
    SDKRatC reduced;
    reduced.SetFrom64(value, static_cast<std::int64_t>(Grid));
    LONG n = reduced.Numerator();
    LONG d = reduced.Denominator();
    // Halving both terms nearly keeps the quotient: 100001/12000 becomes 50000/6000, then
    // 25000/3000, and is not reduced again. 40000/1 cannot be halved and ends as 32767/1.
    while (Outside16(n) || Outside16(d)) {
        if (d / 2 == 0) {
            // Only a quotient beyond 16 bits gets here: it stays whole and at the bound rather
            // than getting a denominator of 0.
            n = std::clamp<LONG>(n / d, -32768, 32767);
            d = 1;
            break;
        }
        n /= 2;
        d /= 2;
    }
    numerator = n;
    denominator = d;
}

SDKRatC MakeRational(const SDKRatC& value) {
    LONG n = value.Numerator();
    LONG d = value.Denominator();
    NormalizeRational(n, d);
    SDKRatC result;
    result.Numerator() = n;
    result.Denominator() = d;
    return result;
}

int MakeRationalPoint(RationalPoint* point, SDKRatC x, SDKRatC y) {
    if (point == nullptr)
        return 0;
    // Both values are normalised before either is stored, so a throw leaves the point as it was.
    const SDKRatC nx = MakeRational(x);
    const SDKRatC ny = MakeRational(y);
    point->x = nx;
    point->y = ny;
    return 1;
}

int MakeRationalRect(RationalRect* rect, SDKRatC left, SDKRatC top, SDKRatC right, SDKRatC bottom) {
    if (rect == nullptr)
        return 0;
    const RationalRect made{MakeRational(left), MakeRational(top), MakeRational(right),
                            MakeRational(bottom)};
    *rect = made;
    return 1;
}

LONG RotationCodeToDegrees(LONG code) {
    struct Row {
        LONG code;
        LONG degrees;
    };
    constexpr Row table[] = {{1, 0}, {2, 90}, {3, 180}, {4, 270}};
    for (const Row& row : table) {
        if (row.code == code)
            return row.degrees;
    }
    return 0;
}

LONG RotationDelta(LONG fromCode, LONG toCode) {
    const LONG delta = RotationCodeToDegrees(toCode) - RotationCodeToDegrees(fromCode);
    // From code 4 to code 1 the difference is 0 - 270, which becomes 90.
    return delta < 0 ? delta + 360 : delta;
}

void RotatePoint(const PixelSize& page, PixelPoint& point, LONG degrees) {
    point = Rotated(page, point, degrees, [](LONG a, LONG b) { return a - b; });
}

// A turn can exchange which corner is the upper left, hence the swaps. On a 1700 x 2200 page
// (100,300)-(500,700) turned by 90 gives corners (1900,100) and (1500,500), ordered to
// (1500,100)-(1900,500).
void RotateRectByAngle(const PixelSize& page, RECT& rect, LONG degrees) {
    PixelPoint first{rect.left, rect.top};
    PixelPoint second{rect.right, rect.bottom};
    RotatePoint(page, first, degrees);
    RotatePoint(page, second, degrees);
    if (first.x > second.x)
        std::swap(first.x, second.x);
    if (first.y > second.y)
        std::swap(first.y, second.y);
    rect = {first.x, first.y, second.x, second.y};
}

void RotateRect(const PixelSize& page, RECT& rect, LONG fromCode, LONG toCode) {
    RotateRectByAngle(page, rect, RotationDelta(fromCode, toCode));
}

void RotateRationalPoint(const RationalSize& page, RationalPoint& point, LONG degrees) {
    const RationalPoint turned =
        Rotated(page, point, degrees, [](const SDKRatC& a, const SDKRatC& b) { return a - b; });
    // The subtraction can leave terms beyond 16 bits, so the result is normalised again.
    point.x = MakeRational(turned.x);
    point.y = MakeRational(turned.y);
}

// Works on normalised copies of the corners and writes the rectangle last, so a throw on the way
// leaves it unchanged.
void RotateRationalRectByAngle(const RationalSize& page, RationalRect& rect, LONG degrees) {
    RationalPoint first{};
    RationalPoint second{};
    MakeRationalPoint(&first, rect.left, rect.top);
    MakeRationalPoint(&second, rect.right, rect.bottom);
    RotateRationalPoint(page, first, degrees);
    RotateRationalPoint(page, second, degrees);
    if (second.x < first.x)
        std::swap(first.x, second.x);
    if (second.y < first.y)
        std::swap(first.y, second.y);
    MakeRationalRect(&rect, first.x, first.y, second.x, second.y);
}

void RotateRationalRect(const RationalSize& page, RationalRect& rect, LONG fromCode, LONG toCode) {
    RotateRationalRectByAngle(page, rect, RotationDelta(fromCode, toCode));
}

// Width and height are plain differences of the edges, with no 1 added; a null name prints as
// empty.
void LogRect(const char* name, const RECT& rect) {
    DriverLogPrintf("%s: (%d,%d)-(%d,%d)  width=%d, height=%d", name != nullptr ? name : "",
                    static_cast<int>(rect.left), static_cast<int>(rect.top),
                    static_cast<int>(rect.right), static_cast<int>(rect.bottom),
                    static_cast<int>(rect.right - rect.left),
                    static_cast<int>(rect.bottom - rect.top));
}

}  // namespace ScanField
