// The calibration's computations: edge search, gain codes, shading values, memory image and
// shading files.
#include "engine/LLDShading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/ByteFields.h"

namespace tovex::lld {

namespace {
// 200 sits just above the limit of 199 that FindBorderMiddle tests, so a binarised white sample
// counts as white there, while both dark-run searches look for exactly 0.
constexpr std::uint8_t kBinaryWhite = 200;
// More than this many dark samples in a row make an edge.
constexpr std::uint32_t kDarkRun = 8;
// Counted in samples of one channel; the window trails the current sample.
constexpr std::uint32_t kSmoothingWindow = 100;
}  // namespace

// The comparison is strict: with a threshold of 120, a sample of 120 becomes 0 and one of 121
// becomes 200.
std::vector<std::uint8_t> Binarise(std::span<const std::uint8_t> samples, int threshold) {
    std::vector<std::uint8_t> out(samples.size());
    std::transform(samples.begin(), samples.end(), out.begin(), [threshold](std::uint8_t v) {
        return static_cast<std::uint8_t>(int{v} > threshold ? kBinaryWhite : 0);
    });
    return out;
}

std::optional<std::uint32_t> FindDarkRunDown(const LLDEdgeBlock& block, std::uint32_t column,
                                             std::uint32_t fromLine, std::uint32_t lastLine) {
    if (column >= block.width || block.lines == 0)
        return std::nullopt;
    // The test for zero lines above has to come first, or lines - 1 would wrap to a huge value and
    // the clamp would no longer bound the reads.
    const std::uint32_t last = std::min(lastLine, block.lines - 1);
    std::uint32_t zeros = 0;
    for (std::uint32_t line = fromLine; line <= last; ++line) {
        if (block.At(line, column) == 0) {
            if (++zeros > kDarkRun)
                return line - kDarkRun;
            continue;
        }
        // A dark run that stops just short of an edge ends the search.
        if (zeros >= kDarkRun)
            return std::nullopt;
        // Only runs of up to seven dark lines are forgotten here; one of exactly eight has already
        // ended the search.
        zeros = 0;
    }
    return std::nullopt;
}

// Differs from the downward search in one respect: a run of exactly eight dark columns is dropped
// like a shorter one, and the search goes on to the right. The result is again the first column of
// the run.
std::optional<std::uint32_t> FindDarkRunRight(const LLDEdgeBlock& block, std::uint32_t line,
                                              std::uint32_t fromColumn) {
    if (line >= block.lines)
        return std::nullopt;
    std::uint32_t zeros = 0;
    for (std::uint32_t column = fromColumn; column < block.width; ++column) {
        if (block.At(line, column) != 0) {
            zeros = 0;
            continue;
        }
        if (++zeros > kDarkRun)
            return column - kDarkRun;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> FindBorderMiddle(const LLDEdgeBlock& block, std::uint32_t line,
                                              std::uint32_t centre) {
    if (line >= block.lines || centre >= block.width)
        return std::nullopt;
    // Walking away from the centre, a border is the last dark column before more than 8
    // white ones (or before a white run longer than 7 that a darker sample ends).
    auto walk = [&](int step) -> std::optional<std::int64_t> {
        std::int64_t counter = 0;
        // The column is signed and 64 bits wide so that the walk to the left can step to -1 and
        // end the loop instead of wrapping round.
        for (std::int64_t column = centre; column >= 0 && column < block.width; column += step) {
            if (block.At(line, static_cast<std::uint32_t>(column)) > 199) {
                // At the ninth white column the walk steps back nine towards the centre. Going
                // left with white from column 50 down, the ninth is column 42, and 42 + 9 gives
                // 51, the last dark one.
                if (++counter > kDarkRun)
                    return column - step * counter;
                continue;
            }
            // The counter can only be 8 here, since a ninth white column has already returned.
            if (counter > 7)
                return column - step * std::int64_t{kDarkRun};
            counter = 0;
        }
        return std::nullopt;
    };
    const auto left = walk(-1);
    const auto right = walk(+1);
    if (!left || !right)
        return std::nullopt;
    // Half columns are cut off: borders at 51 and 160 give 105.
    return static_cast<std::uint32_t>((*left + *right) / 2);
}

// Code 63 gives kLargestAfeGain and code 0 gives that value divided by 5.85; larger codes count as
// 63. The variable c is a double, which keeps the division by 63 from truncating.
double AfeGainFactor(unsigned code) {
    const double c = std::min(code, 63u);
    return kLargestAfeGain / ((63 - c) / 63 * 4.85 + 1);
}

// The formula of AfeGainFactor solved for the code and rounded to the nearest one, so the
// constants 63 and 4.85 must stay the same in both functions.
unsigned AfeGainCode(double factor) {
    // The finite test must precede the clamp, because a NaN passes through std::clamp unchanged
    // and would reach lround. An infinite factor also becomes 1, not the largest gain.
    factor = std::clamp(std::isfinite(factor) ? factor : 1.0, 1.0, kLargestAfeGain);
    const double code = 63 - (kLargestAfeGain / factor - 1) / 4.85 * 63;
    return static_cast<unsigned>(std::clamp(std::lround(code), 0L, 63L));
}

std::uint16_t LLDShadingSamples::At(std::uint32_t line, std::uint32_t pixel,
                                    std::uint32_t channel) const {
    const std::size_t index = (std::size_t{line} * pixels + pixel) * channels + channel;
    return base::ReadLittle16(bytes, 2 * index);
}

namespace {

// Per pixel and channel, the samples of every line sorted, and the average of `count` of
// them from the bottom (dark) or the top (white).
std::vector<std::uint32_t> SortedAverages(const LLDShadingSamples& samples, bool highest,
                                          std::uint32_t count) {
    const std::size_t values = std::size_t{samples.pixels} * samples.channels;
    std::vector<std::uint32_t> out(values, 0);
    // A buffer that is too short still gives a vector of full size, filled with zeros, so callers
    // can index it as usual.
    if (samples.lines == 0 || count == 0 || samples.bytes.size() < values * samples.lines * 2)
        return out;
    // Without this cap the index counted down from the top line would wrap below zero.
    count = std::min(count, samples.lines);
    std::vector<std::uint16_t> column(samples.lines);
    for (std::uint32_t p = 0; p < samples.pixels; ++p) {
        for (std::uint32_t c = 0; c < samples.channels; ++c) {
            for (std::uint32_t line = 0; line < samples.lines; ++line)
                column[line] = samples.At(line, p, c);
            // Sorting gathers the extreme lines at the ends, so a dark average leaves out bright
            // outliers and a white average leaves out dark ones.
            std::sort(column.begin(), column.end());
            std::uint64_t sum = 0;
            for (std::uint32_t k = 0; k < count; ++k)
                sum += highest ? column[samples.lines - 1 - k] : column[k];
            out[std::size_t{p} * samples.channels + c] = static_cast<std::uint32_t>(sum / count);
        }
    }
    return out;
}

}  // namespace

// Averages the lowest third of the lines, rounded down: 10 lines give 30 / 9 = 3.
std::vector<std::uint32_t> DarkAverages(const LLDShadingSamples& samples) {
    // Fewer than three lines still take the lowest one.
    return SortedAverages(samples, false, std::max<std::uint32_t>(samples.lines * 3 / 9, 1));
}

// Averages the brightest 1/part of the lines: 8 lines with part 4 take the top two. A part of 0
// counts as 1 and takes them all.
std::vector<std::uint32_t> WhiteAverages(const LLDShadingSamples& samples, unsigned part) {
    std::vector<std::uint32_t> out = SortedAverages(
        samples, true, std::max<std::uint32_t>(samples.lines / std::max(part, 1u), 1));
    // A zero would be no usable divisor for a gain. As 0xFFFF it also counts as clipped in
    // WhiteLevelUsable, so the all-zero result of a short buffer is turned down there.
    for (std::uint32_t& value : out) {
        if (value == 0)
            value = 0xFFFF;
    }
    return out;
}

// Works in place on one channel of interleaved values: first is the channel's index and stride the
// distance between its samples, so the other channels stay untouched.
void SmoothDarkChannel(std::vector<std::uint32_t>& values, std::size_t first, std::size_t stride,
                       std::int32_t threshold, std::int32_t offset) {
    if (stride == 0 || first >= values.size())
        return;
    // Rounds up to include a last partial stride: 10 values with first 1 and stride 3 give (9 + 2)
    // / 3 = 3 samples, at indexes 1, 4 and 7.
    const std::size_t count = (values.size() - first + stride - 1) / stride;
    // The running sum needs the samples as they were; values is overwritten as the loop advances,
    // so subtracting from it would take off something other than what was added.
    std::vector<std::uint32_t> original(count);
    for (std::size_t i = 0; i < count; ++i)
        original[i] = values[first + i * stride];
    std::uint64_t sum = 0;
    // The distance of the offset from -256: an offset of 0 gives 256 and one of -256 gives 0.
    const std::uint32_t gap = static_cast<std::uint32_t>(std::abs(std::int64_t{-256} - offset));
    for (std::size_t i = 0; i < count; ++i) {
        sum += original[i];
        if (i >= kSmoothingWindow)
            sum -= original[i - kSmoothingWindow];
        // Until 100 samples have been seen the average covers those so far, so the first sample is
        // its own average.
        const std::uint64_t window = std::min<std::uint64_t>(i + 1, kSmoothingWindow);
        const std::int64_t average = static_cast<std::int64_t>(sum / window);
        std::int64_t value = original[i];
        // A sample further from the average than the threshold keeps its own level, so a single
        // deviating pixel is not smoothed away. It still counts in the sum for its neighbours.
        if (std::llabs(value - average) <= threshold)
            value = average;
        value = value < gap ? gap : value - gap;
        values[first + i * stride] = static_cast<std::uint32_t>(value);
    }
}

// The quotient is cut to a whole number: target 40000, unit 8192 and white 20000 give 16384. A
// zero white, a quotient of 0 and one beyond 16 bits all end at 0xFFFF. The product is formed in
// 64 bits because it can exceed 32.
std::uint16_t ShadingGain(std::uint32_t target, std::uint32_t unit, std::uint32_t white) {
    if (white == 0)
        return 0xFFFF;
    const std::uint64_t gain = std::uint64_t{target} * unit / white;
    return gain == 0 || gain > 0xFFFF ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(gain);
}

// Lays the values out in blocks of kShadingBlockBytes. Unless startAtZero is set, the first
// kShadingFirstBlockSkip slots of the first block are left at zero; later blocks start at slot 0.
LLDShadingImage PackShadingImage(std::span<const std::uint16_t> values,
                                 std::uint32_t imageMemoryOffset, bool startAtZero) {
    LLDShadingImage image;
    image.firstBlock = imageMemoryOffset / 42;
    std::uint32_t slot = startAtZero ? 0 : kShadingFirstBlockSkip;
    std::size_t block = 0;
    const std::size_t firstBlockValues = kShadingBlockValues - slot;
    // The first block may hold fewer values, so it is counted apart and the rest is rounded up.
    // This must agree with the way the loop below changes blocks, or the writes would run past the
    // image. No values still give one zeroed block.
    const std::size_t blocks =
        values.size() <= firstBlockValues
            ? 1
            : 1 + (values.size() - firstBlockValues + kShadingBlockValues - 1) /
                      kShadingBlockValues;
    image.bytes.assign(blocks * kShadingBlockBytes, 0);
    for (std::uint16_t value : values) {
        // Tested before the write, so a last block that is exactly full does not open another one.
        if (slot == kShadingBlockValues) {
            slot = 0;
            ++block;
        }
        const std::size_t at = block * kShadingBlockBytes + 2 * std::size_t{slot};
        base::WriteLittle16(image.bytes, at, value);
        ++slot;
    }
    return image;
}

std::optional<LLDShadingLayout> MakeShadingLayout(std::int32_t sensorDpi, std::int32_t sensorSpeed,
                                                  std::int32_t maxPixel, unsigned bitsPerPixel,
                                                  bool oneChannelGrey, bool duplex, bool carrier) {
    if (sensorSpeed <= 0 || sensorDpi <= 0 || maxPixel <= 0)
        return std::nullopt;
    LLDShadingLayout layout;
    layout.xResolution = static_cast<std::uint32_t>(sensorDpi / sensorSpeed);
    layout.pixels = static_cast<std::uint32_t>(maxPixel / sensorSpeed);
    layout.duplex = duplex;
    layout.carrier = carrier;
    layout.colour = bitsPerPixel >= 24;
    // Colour wins: the one-channel request is ignored from 24 bits up.
    layout.oneChannelGrey = !layout.colour && oneChannelGrey;
    if (layout.colour) {
        layout.bits = 48;
        layout.channels = 3;
        layout.pairsPerPixel = 3;
    } else if (layout.oneChannelGrey) {
        layout.bits = 16;
        layout.channels = 1;
        // The resolution meant is the one after division by the speed, so a 2400 dpi sensor at
        // speed 2 also gets three pairs.
        layout.pairsPerPixel = layout.xResolution == 1200 ? 3 : 1;
    } else {
        // Two-channel grey: half the pixels, two samples each, the first repeated as the third.
        layout.bits = 16;
        layout.channels = 2;
        layout.pairsPerPixel = 3;
        layout.pixels /= 4;
    }
    // The divisions above can truncate to zero even with positive input, for example 3 pixels at
    // speed 4.
    if (layout.pixels == 0 || layout.xResolution == 0)
        return std::nullopt;
    return layout;
}

// Speeds 1, 2 and 4 select the base plus 1, 2 or 3, which gives slots 1-3 for reflection, 5-7 for
// the feeder and 9-11 for duplex. Another speed or source has no slot.
std::optional<int> ShadingSlot(int sourceKind, int sensorSpeed, bool colour,
                               std::uint32_t xResolution) {
    int base = 0;
    switch (sourceKind) {
        case kReflectionKind:
            base = 0;
            break;
        case kFeederKind:
            // Returns before the speed is looked at, so this slot applies at whatever speed is
            // passed.
            if (colour && xResolution == 150)
                return 8;
            base = 4;
            break;
        case kDuplexFeederKind:
            base = 8;
            break;
        default:
            return std::nullopt;
    }
    switch (sensorSpeed) {
        case 1:
            return base + 1;
        case 2:
            return base + 2;
        case 4:
            return base + 3;
        default:
            return std::nullopt;
    }
}

// An empty name means the slot has no file: out of range, or slot 8 in grey. Slot 5 in grey
// without a carrier ends in "ag2" before the extension; the carrier changes the letter for slots 4
// to 8 only.
std::string ShadingFileName(int slot, bool colour, bool carrier) {
    if (slot < 0 || slot > 11 || (slot == 8 && !colour))
        return {};
    std::string letter;
    int number = 0;
    if (slot <= 3) {
        letter = "b";
        number = slot + 1;
    } else if (slot <= 8) {
        letter = carrier ? "s" : "a";
        // Slots 4 to 7 are numbered 1 to 4, while slot 8 keeps 8 instead of following on with 5.
        number = slot == 8 ? 8 : slot - 3;
    } else {
        letter = "d";
        number = slot - 8;
    }
    return "VKX5150" + letter + (colour ? "" : "g") + std::to_string(number) + ".shd";
}

// The header's fields fill bytes 0 to 19, little-endian: two edges, three offsets from 4, three
// gains from 10 and the memory offset at 16. Read uses the same positions, so both must change
// together.
std::vector<std::uint8_t> LLDShadingFile::Write() const {
    std::vector<std::uint8_t> bytes(kHeaderSize + 2 * table.size());
    base::WriteLittle16(bytes, 0, leadingEdge);
    base::WriteLittle16(bytes, 2, sideEdge);
    for (std::size_t k = 0; k < 3; ++k) {
        base::WriteLittle16(bytes, 4 + 2 * k, offsets[k]);
        base::WriteLittle16(bytes, 10 + 2 * k, gains[k]);
    }
    base::WriteLittle32(bytes, 16, imageMemoryOffset);
    for (std::size_t i = 0; i < table.size(); ++i)
        base::WriteLittle16(bytes, kHeaderSize + 2 * i, table[i]);
    return bytes;
}

std::optional<LLDShadingFile> LLDShadingFile::Read(std::span<const std::uint8_t> bytes,
                                                   std::size_t tableValues) {
    // The first test bounds tableValues so that doubling it in the second cannot overflow. The
    // size must match exactly; a longer file is refused as well as a shorter one.
    if (tableValues > (bytes.size() / 2) || bytes.size() != kHeaderSize + 2 * tableValues)
        return std::nullopt;
    LLDShadingFile file;
    file.leadingEdge = base::ReadLittle16(bytes, 0);
    file.sideEdge = base::ReadLittle16(bytes, 2);
    for (std::size_t k = 0; k < 3; ++k) {
        file.offsets[k] = base::ReadLittle16(bytes, 4 + 2 * k);
        file.gains[k] = base::ReadLittle16(bytes, 10 + 2 * k);
    }
    file.imageMemoryOffset = base::ReadLittle32(bytes, 16);
    file.table.resize(tableValues);
    for (std::size_t i = 0; i < tableValues; ++i)
        file.table[i] = base::ReadLittle16(bytes, kHeaderSize + 2 * i);
    return file;
}

// Asks for a mean distance between white and dark of at least kLeastWhiteSpan, and for no more
// than a quarter of the values at full scale: of 8 values two may be clipped, three fail. The
// empty check also protects the division.
bool WhiteLevelUsable(std::span<const std::uint32_t> white, std::span<const std::uint32_t> dark) {
    if (white.empty() || white.size() != dark.size())
        return false;
    std::uint64_t span = 0;
    std::size_t clipped = 0;
    for (std::size_t i = 0; i < white.size(); ++i) {
        // A pixel whose dark level exceeds its white adds nothing; the unsigned difference would
        // otherwise wrap and inflate the mean.
        span += white[i] > dark[i] ? white[i] - dark[i] : 0;
        clipped += white[i] >= 0xFFFF ? 1 : 0;
    }
    return span / white.size() >= kLeastWhiteSpan && clipped <= white.size() / 4;
}

}  // namespace tovex::lld
