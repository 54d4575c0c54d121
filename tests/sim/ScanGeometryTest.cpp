// Where a flatbed scan's window lands on the glass, read from the window registers as the host
// programs them: the window ends as far past the glass's width (in pixel clocks) as the area
// lies in from the glass's left edge, and each line arrives right to left, so device pixel 0
// is the area's rightmost pixel. The feeder reads its window from the left as it stands. Grey
// on two channels starts where one channel would and counts its width in clocks of two pixels;
// the dots the host cut from a start or a width round up to whole pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "ControllerMemory.h"
#include "ScanGeometry.h"
#include "SheetImage.h"
#include "protocol/ControllerProtocol.h"
#include "support/ParameterNames.h"

namespace tovex::test {
namespace {

using Registers = std::array<std::uint8_t, protocol::kMainRegisterCount>;

constexpr unsigned kLinePeriod = 1000;

void PutBig16(Registers& r, unsigned first, unsigned value) {
    r[first] = static_cast<std::uint8_t>(value >> 8);
    r[first + 1] = static_cast<std::uint8_t>(value);
}

struct WindowCase {
    const char* title;
    std::uint8_t format;  // register 0x04
    unsigned dpi;
    bool flatbed;
    std::int64_t left;     // the area's left edge on the glass, pixels at the scan's resolution
    std::uint32_t pixels;  // the area's width in pixels
    unsigned speed = 1;    // the sensor speed (0xD2): SensorDpi / (dpi x speed) dots a pixel
};

void PrintTo(const WindowCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}

class ScanWindow : public ::testing::TestWithParam<WindowCase> {
protected:
    // The registers of a scan whose window the host placed for the case's area (no dark
    // pixels before the window; the start and the width each cut to whole sensor dots), and a
    // scan motor that gives the same Y resolution.
    static Registers Program(const WindowCase& c, sim::ControllerMemory& memory) {
        Registers r{};
        const bool twoChannels = c.format == 0x08;
        const unsigned perClock = twoChannels ? 2 : 1;
        const std::int64_t glassClocks = 10224 * std::int64_t(c.dpi) / 1200 / perClock;
        const std::int64_t clocks = c.pixels / perClock;
        const std::int64_t offset = c.flatbed ? glassClocks + c.left - clocks : c.left;
        const std::int64_t pixelsPerInch = std::int64_t{c.dpi} * c.speed;  // of 1200 dots
        const std::int64_t start = offset * 1200 / pixelsPerInch;
        r[0x04] = c.format;
        r[protocol::kRegisterSensorSpeed] = static_cast<std::uint8_t>(c.speed);
        PutBig16(r, 0x2C, c.dpi * c.speed / 2);  // M = R x Ss x 600 / 1200
        PutBig16(r, 0x30, static_cast<unsigned>(start));
        PutBig16(r, 0x32, static_cast<unsigned>(start + clocks * 1200 / pixelsPerInch));
        r[protocol::kRegisterMotorSelect] = c.flatbed ? 1 : 2;
        if (c.flatbed) {
            // v = T x Y / 600 with one channel, no dummy lines, P = Q and no microsteps.
            PutBig16(r, 0x38, kLinePeriod);
            const unsigned v = kLinePeriod * c.dpi / 600;
            const std::array<std::uint8_t, 2> last{static_cast<std::uint8_t>(v),
                                                   static_cast<std::uint8_t>(v >> 8)};
            memory.Write(protocol::MotorTableAddress(1) + 2 * 254, last);
        } else {
            r[0x95] = static_cast<std::uint8_t>(c.dpi * 50 >> 16);
            r[0x96] = static_cast<std::uint8_t>(c.dpi * 50 >> 8);
            r[0x97] = static_cast<std::uint8_t>(c.dpi * 50);
        }
        return r;
    }
};

// The first line at the glass's first row (the feeder's first row of the sheet): each pixel
// is the chart's pixel the rule names, whatever the depth and the pixels per clock.
TEST_P(ScanWindow, ReadsTheAreaTheHostPlaced) {
    const WindowCase& c = GetParam();
    sim::ControllerMemory memory;
    const Registers registers = Program(c, memory);
    const auto geometry =
        sim::ScanGeometry::FromRegisters(registers, memory, sim::ScanGeometry::kGlassStart);
    ASSERT_TRUE(geometry);
    ASSERT_EQ(geometry->xDpi, c.dpi);
    ASSERT_EQ(geometry->yDpi, c.dpi);
    ASSERT_EQ(geometry->windowPixels, c.pixels);
    ASSERT_EQ(geometry->firstRow, 0);
    if (c.flatbed) {
        EXPECT_EQ(geometry->FlatbedLeft(), c.left);
    }
    const sim::TestChart chart(5, sim::TestChart::Side::Front);
    std::vector<std::uint8_t> line(geometry->LineBytes());
    // The line after the stagger's span: each colour channel shows the row its delay gives.
    geometry->RenderLine(chart, nullptr, sim::ScanGeometry::kGlassWidth,
                         sim::ScanGeometry::kGlassLength, geometry->span, line);
    for (std::uint32_t p : {0u, 1u, c.pixels / 3, c.pixels - 1}) {
        const std::int64_t x = c.flatbed ? c.left + c.pixels - 1 - p : c.left + p;
        if (geometry->channels == 3) {
            for (unsigned k = 0; k < 3; ++k) {
                const sim::Colour16 want = chart.Pixel(x, geometry->delay[k], c.dpi, c.dpi);
                EXPECT_EQ(line[3 * p + k], want[k] >> 8) << "pixel " << p << " channel " << k;
            }
        } else {
            EXPECT_EQ(line[p], sim::Grey8(chart.Pixel(x, 0, c.dpi, c.dpi))) << "pixel " << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Areas, ScanWindow,
    ::testing::Values(WindowCase{"FlatbedColourFromTheCorner", 0x00, 300, true, 0, 320},
                      WindowCase{"FlatbedColourAnInchIn", 0x00, 300, true, 300, 320},
                      WindowCase{"FlatbedGreyAnInchIn", 0x04, 300, true, 300, 320},
                      WindowCase{"FlatbedGreyToTheRightEdge", 0x04, 300, true, 2236, 320},
                      WindowCase{"FlatbedTwoChannelGreyAnInchIn", 0x08, 600, true, 600, 640},
                      WindowCase{"FeederColourAQuarterInchIn", 0x00, 300, false, 75, 320}),
    TitleName());

// Grey on two channels in the feeder (the start a place in pixels, the width clocks), and
// windows whose sensor dots are not whole: 400 dpi, and one-channel grey at 200 dpi, read 1.5
// dots a pixel, an odd offset cut to whole dots.
INSTANTIATE_TEST_SUITE_P(
    TwoChannelsAndPartDots, ScanWindow,
    ::testing::Values(
        WindowCase{"FeederTwoChannelGreyAnInchIn", 0x08, 600, false, 600, 640, 2},
        WindowCase{"FlatbedColourAt400FromTheCorner", 0x00, 400, true, 0, 426, 2},
        WindowCase{"FlatbedColourAt400OddOffset", 0x00, 400, true, 401, 426, 2},
        WindowCase{"FlatbedTwoChannelGreyAt400", 0x08, 400, true, 0, 426, 2},
        WindowCase{"FlatbedTwoChannelGreyAt400OddOffset", 0x08, 400, true, 401, 426, 2},
        WindowCase{"FeederTwoChannelGreyAt400OddOffset", 0x08, 400, false, 81, 426, 2},
        WindowCase{"FlatbedGreyAt200OddOffset", 0x04, 200, true, 201, 320, 4}),
    TitleName());

// A flatbed scan with the duplex registers set reads the back sensor too: each device line is
// the front window then the back window, each side at half the motor's Y resolution, and with
// no sheet in the feeder's path the back sees the feeder's back reference, lit by the upper
// lamp (0xA6 bit 2).
struct BackSensorCase {
    const char* title;
    bool upperLamp;
    bool lampLit;
    std::uint8_t least;  // every back sample at least this
    std::uint8_t most;   // and at most this
};
void PrintTo(const BackSensorCase& entry, std::ostream* stream) {
    PrintTitle(entry, stream);
}
class FlatbedBackSensor : public ::testing::TestWithParam<BackSensorCase> {};

TEST_P(FlatbedBackSensor, SeesTheFeedersBackReference) {
    const BackSensorCase& c = GetParam();
    // 600-dpi colour, 300 pixels from the sensor's 600th, the motor at 600 dpi (simplex) or
    // 1200 (the host doubles Y for two sides).
    auto program = [&](bool duplex, sim::ControllerMemory& memory) {
        Registers r{};
        r[protocol::kRegisterSensorSpeed] = 1;
        PutBig16(r, 0x2C, 300);
        PutBig16(r, 0x30, 1200);
        PutBig16(r, 0x32, 1800);
        r[protocol::kRegisterMotorSelect] = static_cast<std::uint8_t>(c.upperLamp ? 0x05 : 0x01);
        r[0xB8] = duplex ? 0x08 : 0x00;
        PutBig16(r, 0x38, kLinePeriod);
        const unsigned v = kLinePeriod * (duplex ? 1200 : 600) / 600;
        const std::array<std::uint8_t, 2> last{static_cast<std::uint8_t>(v),
                                               static_cast<std::uint8_t>(v >> 8)};
        memory.Write(protocol::MotorTableAddress(1) + 2 * 254, last);
        return r;
    };
    sim::ControllerMemory simplexMemory;
    sim::ControllerMemory duplexMemory;
    const Registers simplexRegisters = program(false, simplexMemory);
    const Registers duplexRegisters = program(true, duplexMemory);
    // The carriage at its lock position: the front reads the reference sheet.
    auto simplex = sim::ScanGeometry::FromRegisters(simplexRegisters, simplexMemory, 1280);
    auto duplex = sim::ScanGeometry::FromRegisters(duplexRegisters, duplexMemory, 1280);
    ASSERT_TRUE(simplex && duplex);
    EXPECT_TRUE(duplex->duplex);
    EXPECT_EQ(duplex->yDpi, 600u);
    EXPECT_EQ(duplex->firstRow, simplex->firstRow);
    EXPECT_EQ(duplex->LineBytes(), 2 * simplex->LineBytes());
    EXPECT_EQ(duplex->SideBytes(), 300u * 3);
    for (auto* g : {&*simplex, &*duplex}) {
        g->lampLit = c.lampLit;
        g->lampBrightness = 1;
    }
    const sim::TestChart glass(1, sim::TestChart::Side::Front);
    std::vector<std::uint8_t> one(simplex->LineBytes());
    std::vector<std::uint8_t> both(duplex->LineBytes());
    for (std::uint64_t line : {0u, 40u}) {
        simplex->RenderLine(glass, nullptr, 10224, 14032, line, one);
        duplex->RenderLine(glass, nullptr, 10224, 14032, line, both);
        // The front is the line the scan reads without the back sensor.
        EXPECT_TRUE(std::equal(one.begin(), one.end(), both.begin())) << "line " << line;
        for (std::size_t i = one.size(); i < both.size(); ++i) {
            ASSERT_GE(both[i], c.least) << "line " << line << " byte " << i;
            ASSERT_LE(both[i], c.most) << "line " << line << " byte " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lamps, FlatbedBackSensor,
                         ::testing::Values(BackSensorCase{"UpperLampOn", true, true, 0xD0, 0xD0},
                                           // Dark, the back sensor reads its own dark level.
                                           BackSensorCase{"UpperLampOff", false, true, 0x07, 0x07},
                                           BackSensorCase{"LampOff", true, false, 0x07, 0x07}),
                         TitleName());

}  // namespace
}  // namespace tovex::test
