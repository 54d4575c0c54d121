// What the controller scans, read from the registers the host programmed when it starts a
// scan: depth and channels, the pixel window and X resolution, the Y resolution (the feeder's
// scan length register, or for the flatbed the scan motor's speed against the line time), the
// first row (the carriage position, or the feeder's pre-feed), the colour rows' stagger and the
// duplex layout. It renders each device line of a sheet as the sensor delivers it: colour rows
// staggered, flatbed lines right to left, duplex lines front half then back half.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "SheetImage.h"
#include "protocol/ControllerProtocol.h"

namespace tovex::sim {

class ControllerMemory;

struct ScanGeometry {
    // Where the flatbed's glass begins, in units from the home sensor: the carriage lock
    // position plus the default leading edge of the profile (1280 + 350).
    static constexpr double kGlassStart = 1630;
    static constexpr double kGlassWidth = 10224;
    static constexpr double kGlassLength = 14032;
    // The sensor reads 10800 units across, more than the glass.
    static constexpr double kSensorWidth = 10800;
    // From document sensor B to the scan line: the simplex path and the duplex path.
    static constexpr double kSimplexPathToScanLine = 600;
    static constexpr double kDuplexPathToScanLine = 300;
    // The colour rows lie 24/1200 inch apart; the feeder reads them in the other order.
    static constexpr unsigned kRowPitch = 24;
    // The duplex back sensor lies this far left of the front (units), and the front reads
    // this far behind the back (units; less in grey, which reads another row).
    static constexpr unsigned kBackSensorShift = 32;
    static constexpr unsigned kFrontLead = 48;
    static constexpr unsigned kFrontLeadGrey = 40;

    unsigned bits = 8;
    unsigned channels = 1;
    std::uint32_t windowPixels = 0;  // per channel and side
    unsigned xDpi = 0;
    unsigned yDpi = 0;  // per side
    bool flatbed = true;
    // The duplex registers set. A flatbed scan with them reads the back sensor too: each device
    // line is the front window then the back window, at half the scan motor's Y resolution per
    // side (as the host doubles it), and the back shows the feeder's back reference.
    bool duplex = false;
    bool continuousFeeding = false;
    // Where the window starts on the sensor, in pixels at the X resolution (grey on two
    // channels too: its window's start is a place, its width a count of pixel clocks).
    std::int64_t firstPixel = 0;
    unsigned pixelsPerClock = 1;  // 2 for grey on two channels
    std::int64_t firstRow = 0;    // document row of the first line
    std::array<unsigned, 3> delay{};
    unsigned span = 0;
    unsigned trimPixels = 0;  // duplex feeder
    unsigned frontLead = 0;   // duplex feeder, lines
    // The upper lamp (`0xA6` bit 2), which lights what the back sensor sees.
    bool upperLampOn = false;
    // Not from the registers: whether the lamp lights the reference sheet and how brightly (a
    // cold lamp less), and whether there is one (the flatbed's rows before the glass show it).
    bool lampLit = true;
    double lampBrightness = 1;
    bool targetPresent = true;

    bool operator==(const ScanGeometry&) const = default;

    // How long the programmed move of `microsteps` takes, from motor table 4 (the host's timer
    // values, each microstep value x p x q / clock, p the line divisor, q = 2^(0x1C bits 0-2)):
    // the first 2^c x A entries accelerate, the entry after them runs the remaining steps, and
    // the acceleration's entries slow the carriage down again. Nothing without a table.
    static std::optional<std::uint64_t> MoveDurationMs(
        const std::array<std::uint8_t, protocol::kMainRegisterCount>& registers,
        const ControllerMemory& memory);
    // The controller's clock, which the motor tables count.
    static constexpr double kClockHz = 60e6;

    // Nothing when the registers describe no scan the sensor can make.
    static std::optional<ScanGeometry> FromRegisters(
        const std::array<std::uint8_t, protocol::kMainRegisterCount>& registers,
        const ControllerMemory& memory, double carriagePosition);

    // Flatbed: the glass pixel under the window's last pixel, the area's left edge. The window's
    // end (its start in pixels plus its width in pixel clocks) lies as far past the glass's
    // width (in pixel clocks) as the area lies in from the glass's left edge (in pixels), and
    // its lines arrive right to left.
    std::int64_t FlatbedLeft() const;
    std::uint32_t SideBytes() const;
    std::uint32_t LineBytes() const { return duplex ? 2 * SideBytes() : SideBytes(); }
    // Device line `line` of `sheet` (front and, for duplex, back) into `out` (LineBytes()).
    // Where the sheet does not lie the feeder's sensors see its backing (kFeederBacking), the
    // flatbed's the white lid.
    void RenderLine(const SheetImage& front, const SheetImage* back, double sheetWidth,
                    double sheetLength, std::uint64_t line, std::span<std::uint8_t> out) const;
    // The sheet's lines the host delivers, for the sheet line count: its rows from the first
    // row on, plus the front lead for duplex.
    std::uint32_t SheetLines(double sheetLength) const;

private:
    // One pixel's samples (or dot) at window pixel `p` of a side's bytes.
    void PutPixel(std::span<std::uint8_t> part, std::uint32_t p, const Colour16& colour) const;
};

}  // namespace tovex::sim
