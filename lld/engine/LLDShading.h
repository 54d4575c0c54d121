// The calibration's computations that need no scanner: the edge search on the binarised
// measurement of the white reference sheet, the front end's gain codes, the dark and white
// shading values (sorting, smoothing, gains), the shading table's memory image, the shading
// file's slot, name and layout. Every search and loop stays inside the block it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/LLDCalibrationState.h"

namespace tovex::lld {

// --- Edge search on a block of 8-bit samples, `width` per line. ---
struct LLDEdgeBlock {
    std::span<const std::uint8_t> samples;
    std::uint32_t width = 0;
    std::uint32_t lines = 0;
    std::uint8_t At(std::uint32_t line, std::uint32_t column) const {
        return samples[std::size_t{line} * width + column];
    }
};
// Samples above `threshold` become 200, the others 0.
std::vector<std::uint8_t> Binarise(std::span<const std::uint8_t> samples, int threshold);

// The first line from `fromLine` down `column` where more than 8 zero samples follow each
// other (the run's first line); a run broken after exactly 8 zeros ends the search. Nothing
// when there is none within `lastLine` (inclusive) or the block.
std::optional<std::uint32_t> FindDarkRunDown(const LLDEdgeBlock& block, std::uint32_t column,
                                             std::uint32_t fromLine, std::uint32_t lastLine);
// Along `line` from `fromColumn` to the right: the first column where more than 8 zero
// samples follow each other.
std::optional<std::uint32_t> FindDarkRunRight(const LLDEdgeBlock& block, std::uint32_t line,
                                              std::uint32_t fromColumn);
// The feeder sheet's white borders on `line` left and right of `centre`: their middle.
std::optional<std::uint32_t> FindBorderMiddle(const LLDEdgeBlock& block, std::uint32_t line,
                                              std::uint32_t centre);

// --- The front end's gain. ---
inline constexpr double kLargestAfeGain = 5.85;
// The gain factor of code c (0-63).
double AfeGainFactor(unsigned code);
// The code for a needed factor (clamped to 1 ... 5.85), 0-63.
unsigned AfeGainCode(double factor);

// --- Shading values. ---
// Samples of one measurement: `lines` lines of `pixels` pixels with `channels` 16-bit samples
// each (little-endian, channel after channel within a pixel).
struct LLDShadingSamples {
    std::span<const std::uint8_t> bytes;
    std::uint32_t pixels = 0;
    std::uint32_t channels = 1;
    std::uint32_t lines = 0;
    std::uint16_t At(std::uint32_t line, std::uint32_t pixel, std::uint32_t channel) const;
};
// Per pixel and channel (index pixel x channels + channel): the average of the lowest third
// (n x 3 / 9) of the line samples; zero lines give zeros.
std::vector<std::uint32_t> DarkAverages(const LLDShadingSamples& samples);
// Per pixel and channel: the average of the highest `1 / part` (3: a third, 4: a quarter) of
// the line samples; an average of 0 becomes 0xFFFF.
std::vector<std::uint32_t> WhiteAverages(const LLDShadingSamples& samples, unsigned part);
// Smooths one channel (every `stride`-th value from `first`) along the line with a window of
// 100 pixels: a value farther than `threshold` from the window's average keeps its value, else
// it takes the average. Then the offset g: a value below |g| becomes |g|, any other is lowered
// by |g|.
void SmoothDarkChannel(std::vector<std::uint32_t>& values, std::size_t first, std::size_t stride,
                       std::int32_t threshold, std::int32_t offset);
// A gain for a white level w above dark: target x unit / w, stored in 16 bits: 0 and anything
// above 0xFFFF become 0xFFFF.
std::uint16_t ShadingGain(std::uint32_t target, std::uint32_t unit, std::uint32_t white);

// Whether one side's white levels (per pixel and channel, as WhiteAverages gives them) can be
// shaded against its dark values (the same order): false when they lie on average less than
// kLeastWhiteSpan above them (the side's lamp dark) or more than a quarter of them are at full
// scale (clipping).
inline constexpr std::uint32_t kLeastWhiteSpan = 0x1000;
bool WhiteLevelUsable(std::span<const std::uint32_t> white, std::span<const std::uint32_t> dark);

// --- The table's memory image. ---
inline constexpr std::uint32_t kShadingBlockBytes = 512;
inline constexpr std::uint32_t kShadingBlockValues = 252;
inline constexpr std::uint32_t kShadingFirstBlockSkip = 12;
struct LLDShadingImage {
    std::uint32_t firstBlock = 0;     // the block the data begins at (image memory offset / 42)
    std::vector<std::uint8_t> bytes;  // whole blocks from firstBlock on
};
// Packs the values (little-endian) into 512-byte blocks of 252 values and 8 gap bytes; the
// first block's values start 12 in unless `startAtZero`.
LLDShadingImage PackShadingImage(std::span<const std::uint16_t> values,
                                 std::uint32_t imageMemoryOffset, bool startAtZero);

// --- The measurement layout. ---
// The layout for a scan of `bitsPerPixel` in a mode with these sensor figures: X resolution
// SensorDpi / SensorSpeed across MaxPixel / SensorSpeed pixels, 48-bit colour or 16-bit grey
// (two-channel grey: a quarter of the pixels, two samples each). Nothing for a zero divisor.
std::optional<LLDShadingLayout> MakeShadingLayout(std::int32_t sensorDpi, std::int32_t sensorSpeed,
                                                  std::int32_t maxPixel, unsigned bitsPerPixel,
                                                  bool oneChannelGrey, bool duplex, bool carrier);

// --- Shading files. ---
inline constexpr int kReflectionKind = 1;
inline constexpr int kFeederKind = 2;
inline constexpr int kDuplexFeederKind = 64;
// The slot (0-11) of a source kind and sensor speed; colour feeder scans at 150 dpi have their
// own slot 8. Nothing for a speed without a slot.
std::optional<int> ShadingSlot(int sourceKind, int sensorSpeed, bool colour,
                               std::uint32_t xResolution);
// "VKX5150a3.shd" and the like; empty for grey slot 8, which has no file.
std::string ShadingFileName(int slot, bool colour, bool carrier);

struct LLDShadingFile {
    static constexpr std::size_t kHeaderSize = 20;
    std::uint16_t leadingEdge = 0;
    std::uint16_t sideEdge = 0;
    std::uint16_t offsets[3] = {0, 0, 0};
    std::uint16_t gains[3] = {0, 0, 0};
    std::uint32_t imageMemoryOffset = 0;
    std::vector<std::uint16_t> table;

    // The file's size for a layout: the header and the table.
    static std::size_t SizeFor(const LLDShadingLayout& layout) {
        return kHeaderSize + 2 * layout.TableValues();
    }
    std::vector<std::uint8_t> Write() const;
    // Nothing unless `bytes` holds the header and exactly `tableValues` values.
    static std::optional<LLDShadingFile> Read(std::span<const std::uint8_t> bytes,
                                              std::size_t tableValues);
};

}  // namespace tovex::lld
