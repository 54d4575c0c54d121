// The scan area's rationals and rotations: the 1/12000-inch grid with 16-bit terms, the rotation
// codes and their differences, and points and rectangles turned inside the page, in pixels and
// in inches.
#include <gtest/gtest.h>

#include "IsisErrorCodes.h"
#include "scanflow/RationalRectangles.h"

namespace {

using namespace ScanField;

// One row gives a fraction and the exact terms expected back. Numerator and denominator are
// compared separately, so an equal fraction in other terms fails.
struct NormalizeCase {
    LONG n;
    LONG d;
    LONG expectedN;
    LONG expectedD;
};

// 1080/127 is about 102047 steps of 1/12000. That numerator exceeds 16 bits, so both terms are
// divided by 4 and truncated, giving 25511/3000. 100001/12000 becomes 25000/3000 the same way and
// is not reduced again to 25/3. A zero numerator leaves both terms as they were, even over a zero
// denominator.
TEST(RationalRectangles, NormalizeRationalPutsValuesOnTheGridWithSixteenBitTerms) {
    for (const NormalizeCase& c :
         {NormalizeCase{0, 0, 0, 0}, NormalizeCase{0, 7, 0, 7},
          NormalizeCase{1080, 127, 25511, 3000}, NormalizeCase{10205, 1200, 2041, 240},
          NormalizeCase{16800, 1200, 14, 1}, NormalizeCase{-1, 3, -1333, 4000},
          NormalizeCase{1, 3, 1, 3}, NormalizeCase{100001, 12000, 25000, 3000}}) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
        LONG n = c.n;
        LONG d = c.d;
        NormalizeRational(n, d);
        EXPECT_EQ(n, c.expectedN);
        EXPECT_EQ(d, c.expectedD);
    }
}

TEST(RationalRectangles, ExtremeQuotientsStayInsideSixteenBitsAndAZeroDenominatorIsRefused) {
    // The lowest value is written as a subtraction because 2147483648 does not fit an int, and
    // both list elements must have one type.
    for (const LONG n : {0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        LONG top = n;
        LONG bottom = 1;
        NormalizeRational(top, bottom);
        EXPECT_LE(top, 32767);
        EXPECT_GE(top, -32768);
        EXPECT_GT(bottom, 0);
        // Either input times 12000 overflows 32 bits; a wrapped product could show up here as a
        // changed sign.
        EXPECT_EQ(top < 0, n < 0);
    }
    LONG n = 5;
    LONG d = 0;
    try {
        NormalizeRational(n, d);
        ADD_FAILURE() << "a zero denominator passed";
    } catch (LONG code) {
        // The handler matches only a thrown LONG; an exception of another type would escape it and
        // fail the test.
        EXPECT_EQ(code, PIX_ERR_PARAM);
    }
}

// Codes 1 to 4 stand for 0, 90, 180 and 270 degrees, and other codes such as 0, 9 and -1 count as
// 0. The difference is taken modulo 360: from 4 to 1 is 0 - 270, hence 90.
TEST(RationalRectangles, RotationCodesAndTheirDifferences) {
    struct Case {
        LONG from;
        LONG to;
        LONG degrees;
    };
    for (const Case& c : {Case{4, 1, 90}, Case{1, 1, 0}, Case{9, 3, 180}, Case{1, 2, 90},
                          Case{2, 1, 270}, Case{3, 1, 180}, Case{0, 4, 270}}) {
        SCOPED_TRACE(testing::Message() << c.from << "->" << c.to);
        EXPECT_EQ(RotationDelta(c.from, c.to), c.degrees);
    }
    EXPECT_EQ(RotationCodeToDegrees(-1), 0);
}

// At 90 degrees the new x is the page height minus y and the new y is the old x: 3300 - 500 = 2800
// and 3300 - 200 = 3100.
TEST(RationalRectangles, PixelRectanglesTurnInsideThePageAndComeBackOrdered) {
    const PixelSize page{2550, 3300};
    struct Case {
        RECT rect;
        LONG degrees;
        RECT expected;
    };
    for (const Case& c : {Case{{0, 0, 2550, 3300}, 90, {0, 0, 3300, 2550}},
                          Case{{0, 0, 2550, 3300}, 180, {0, 0, 2550, 3300}},
                          Case{{100, 200, 300, 500}, 90, {2800, 100, 3100, 300}},
                          Case{{100, 200, 300, 500}, 180, {2250, 2800, 2450, 3100}},
                          Case{{100, 200, 300, 500}, 270, {200, 2250, 500, 2450}},
                          Case{{300, 500, 100, 200}, 0, {100, 200, 300, 500}}}) {
        SCOPED_TRACE(c.degrees);
        RECT rect = c.rect;
        RotateRectByAngle(page, rect, c.degrees);
        EXPECT_EQ(rect.left, c.expected.left);
        EXPECT_EQ(rect.top, c.expected.top);
        EXPECT_EQ(rect.right, c.expected.right);
        EXPECT_EQ(rect.bottom, c.expected.bottom);
    }
    RECT rect{100, 200, 300, 500};
    RotateRect(page, rect, 4, 1);  // 90 degrees back into the frame of code 1
    EXPECT_EQ(rect.left, 2800);
    EXPECT_EQ(rect.top, 100);
}

// Compares the stored terms, not the value: 0/12000 would not pass for 0/1.
bool Same(const SDKRatC& value, LONG n, LONG d) {
    return value.Numerator() == n && value.Denominator() == d;
}

TEST(RationalRectangles, RationalRectanglesTurnWithNormalisedCorners) {
    const RationalSize page{SDKRatC(17, 2), SDKRatC(11, 1)};
    RationalRect rect{};
    ASSERT_EQ(MakeRationalRect(&rect, SDKRatC(0), SDKRatC(0), SDKRatC(17, 2), SDKRatC(11)), 1);
    RotateRationalRectByAngle(page, rect, 90);
    EXPECT_TRUE(Same(rect.left, 0, 1)) << rect.left.Numerator();
    EXPECT_TRUE(Same(rect.top, 0, 1));
    EXPECT_EQ(rect.right, SDKRatC(11));
    EXPECT_EQ(rect.bottom, SDKRatC(17, 2));
    // A rectangle in the wrong order comes back ordered at 0 degrees too.
    MakeRationalRect(&rect, SDKRatC(2), SDKRatC(3), SDKRatC(1), SDKRatC(1, 3));
    RotateRationalRect(page, rect, 1, 1);
    EXPECT_EQ(rect.left, SDKRatC(1));
    EXPECT_TRUE(Same(rect.top, 1, 3));
    EXPECT_EQ(rect.right, SDKRatC(2));
    EXPECT_EQ(rect.bottom, SDKRatC(3));
    RationalPoint point{SDKRatC(1), SDKRatC(2)};
    RotateRationalPoint(page, point, 180);
    // A half turn subtracts from the page size: 17/2 - 1 = 15/2 and 11 - 2 = 9.
    EXPECT_EQ(point.x, SDKRatC(15, 2));
    EXPECT_EQ(point.y, SDKRatC(9));
}

// A null target is reported by returning 0, against 1 on success, without an exception.
TEST(RationalRectangles, NullTargetsAreRefusedAndNothingChanges) {
    EXPECT_EQ(MakeRationalRect(nullptr, SDKRatC(1), SDKRatC(2), SDKRatC(3), SDKRatC(4)), 0);
    EXPECT_EQ(MakeRationalPoint(nullptr, SDKRatC(1), SDKRatC(2)), 0);
}

}  // namespace
