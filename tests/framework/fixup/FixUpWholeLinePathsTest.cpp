// The transforms that work a whole line or a whole message at a time (8-to-4-bit grey, mirror,
// plane packing, palette) give byte for byte what their definition sample by sample gives: odd
// widths, every pixel and sample size, pad bytes and messages split at every kind of place
// (inside a pixel, inside a plane line, several lines in one message).
#include <gtest/gtest.h>

#include <vector>

#include "fixup/transforms/FixUpEightToFour.h"
#include "fixup/transforms/FixUpMirror.h"
#include "fixup/transforms/FixUpPadRemoval.h"
#include "fixup/transforms/FixUpPalette.h"
#include "fixup/transforms/FixUpPlanePacking.h"
#include "fixup/transforms/FixUpVectorKernels.h"

namespace {

// Compares the transforms with slow reference versions that work sample by sample, and the vector
// kernels with the portable ones. Stream supplies repeatable input whose bytes vary with position,
// so a misplaced byte tends to show. InMessages cuts that input into messages and collects the
// output, which must equal the reference result for each message size. The references take the
// whole input at once and keep no state between calls, so a difference points to the carrying of
// partial pixels or lines, or to the fast path itself.
std::vector<BYTE> Stream(std::size_t bytes) {
    std::vector<BYTE> stream(bytes);
    for (std::size_t index = 0; index < bytes; ++index) {
        stream[index] = static_cast<BYTE>(index * 37 + index / 7 + 11);
    }
    return stream;
}

// Message sizes that split the stream inside pixels and lines and that hold several lines.
const std::size_t kMessageSizes[] = {1, 2, 3, 5, 7, 64, 1000, 100000};

// Runs `convert(span, output)` over `input` in messages of `messageSize` bytes.
template <typename Convert>
std::vector<BYTE> InMessages(const std::vector<BYTE>& input, std::size_t messageSize,
                             Convert convert) {
    std::vector<BYTE> output;
    for (std::size_t start = 0; start < input.size(); start += messageSize) {
        // The last message takes what is left: 7 bytes in messages of 3 go as 3, 3 and 1.
        const std::size_t size = std::min(messageSize, input.size() - start);
        convert(std::span(input).subspan(start, size), output);
    }
    return output;
}

// --- Definitions, one sample at a time ---

std::vector<BYTE> EightToFourByDefinition(const std::vector<BYTE>& input, std::size_t width) {
    std::vector<BYTE> output;
    // An unfinished last line is converted as well, unlike in the mirror and packing references,
    // which wait for whole lines.
    for (std::size_t line = 0; line * width < input.size(); ++line) {
        for (std::size_t column = 0; column < width && line * width + column < input.size();
             column += 2) {
            const std::size_t at = line * width + column;
            // Each output byte joins the high halves of two neighbours: AB and CD in hex give AC.
            // At the end of an odd line, or of the input, the low half stays zero and the next
            // line starts a new byte.
            BYTE value = input[at] & 0xF0;
            if (column + 1 < width && at + 1 < input.size()) {
                value = static_cast<BYTE>(value | input[at + 1] >> 4);
            }
            output.push_back(value);
        }
    }
    return output;
}

// Reverses the order of the pixels inside one byte, which reversing the bytes of a line does not
// do. With 4 bits 0x12 becomes 0x21, with 1 bit 0x03 becomes 0xC0; at 8 and 24 bits a byte holds
// no more than one pixel and stays as it is.
BYTE MirroredByte(LONG bits, BYTE value) {
    if (bits == 4) {
        return static_cast<BYTE>(value << 4 | value >> 4);
    }
    if (bits != 1) {
        return value;
    }
    BYTE result = 0;
    for (int bit = 0; bit < 8; ++bit) {
        // Bits are taken from the lowest up while the result shifts left, so the lowest ends as
        // the highest.
        result = static_cast<BYTE>(result << 1 | (value >> bit & 1));
    }
    return result;
}

std::vector<BYTE> MirrorByDefinition(const std::vector<BYTE>& input, LONG bits, LONG width,
                                     LONG newWidth, bool mirror) {
    const auto lineBytes = [bits](LONG pixels) -> std::size_t {
        return bits == 24
                   ? 3u * static_cast<std::size_t>(pixels)
                   : (static_cast<std::size_t>(pixels) * static_cast<std::size_t>(bits) + 7) / 8;
    };
    const std::size_t in = lineBytes(width);
    // A new width of zero means the width is kept.
    const std::size_t out = lineBytes(newWidth == 0 ? width : newWidth);
    const std::size_t pixelBytes = bits == 24 ? 3 : 1;
    std::vector<BYTE> output;
    // Only whole lines count; trailing bytes give no output.
    for (std::size_t line = 0; (line + 1) * in <= input.size(); ++line) {
        for (std::size_t index = 0; index < out; ++index) {
            std::size_t from = index;
            if (mirror) {
                const std::size_t pixel = index / pixelBytes;
                // Pixels are counted from the right end of the input line, but the bytes within a
                // pixel keep their order. With 24 bits and width 5, a line has 15 bytes; output
                // byte 4 is byte 1 of pixel 1 and comes from 15 - 6 + 1 = 10, byte 1 of pixel 3. A
                // narrowed mirrored line therefore keeps the rightmost pixels.
                from = in - (pixel + 1) * pixelBytes + index % pixelBytes;
            }
            const BYTE value = input[line * in + from];
            // Whole bytes are reversed, so the fill bits of a line that ends inside a byte move to
            // its front: 13 one-bit pixels come out behind 3 fill bits.
            output.push_back(mirror ? MirroredByte(bits, value) : value);
        }
    }
    return output;
}

// Bit 0 is the top bit of the first byte; bit 10 is in byte 1, shifted down by 5.
bool BitAt(const BYTE* bytes, std::size_t bit) {
    return (bytes[bit / 8] >> (7 - bit % 8) & 1) != 0;
}

std::vector<BYTE> PackByDefinition(const std::vector<BYTE>& input, LONG bits, LONG width,
                                   DWORD alignment) {
    const auto sampleBits = static_cast<std::size_t>(bits);
    const auto pixels = static_cast<std::size_t>(width);
    const std::size_t planeData = (pixels * sampleBits + 7) / 8;
    // Padding widens only the step from one plane line to the next and is never copied. Five 8-bit
    // pixels at alignment 4 make 5 data and 3 pad bytes, a step of 8, while the packed line has 15
    // bytes.
    const std::size_t planeLine =
        planeData + FixUpPadRemoval::PadBytes(static_cast<DWORD>(planeData), alignment);
    const std::size_t outLine = (3 * pixels * sampleBits + 7) / 8;
    std::vector<BYTE> output;
    for (std::size_t line = 0; (line + 1) * 3 * planeLine <= input.size(); ++line) {
        // Starts at zero because the loops below only set bits; the fill bits after the last pixel
        // thus stay zero.
        std::vector<BYTE> pixelLine(outLine, 0);
        for (std::size_t plane = 0; plane < 3; ++plane) {
            const BYTE* from = input.data() + (3 * line + plane) * planeLine;
            for (std::size_t pixel = 0; pixel < pixels; ++pixel) {
                for (std::size_t bit = 0; bit < sampleBits; ++bit) {
                    if (BitAt(from, pixel * sampleBits + bit)) {
                        // Samples of one pixel lie side by side in plane order. With 4-bit
                        // samples, bit 0 of pixel 1 in plane 2 goes to (3 + 2) * 4 = 20, which is
                        // byte 2 under mask 0x08.
                        const std::size_t to = (3 * pixel + plane) * sampleBits + bit;
                        pixelLine[to / 8] |= static_cast<BYTE>(0x80 >> (to % 8));
                    }
                }
            }
        }
        output.insert(output.end(), pixelLine.begin(), pixelLine.end());
    }
    return output;
}

std::vector<BYTE> EightBitPaletteByDefinition(const std::vector<BYTE>& input) {
    std::vector<BYTE> output;
    for (std::size_t at = 0; at + 3 <= input.size(); at += 3) {
        // Multiplying before dividing maps 0 to 255 onto levels 0 to 5: 42 gives 252 / 256 = 0 and
        // 43 gives 258 / 256 = 1. The largest index is 5*36 + 5*6 + 5 = 215, so it fits a byte.
        output.push_back(static_cast<BYTE>(input[at] * 6 / 256 * 36 + input[at + 1] * 6 / 256 * 6 +
                                           input[at + 2] * 6 / 256));
    }
    return output;
}

// --- The transforms against them ---

TEST(FixUpWholeLinePaths, EightToFourMatchesItsDefinition) {
    for (const LONG width : {1, 2, 3, 5, 16, 17, 33, 2481}) {
        // Three whole lines and a piece of a fourth, so that Finish has a sample to write.
        const auto input = Stream(3 * static_cast<std::size_t>(width) + 1);
        const auto expected = EightToFourByDefinition(input, static_cast<std::size_t>(width));
        for (const std::size_t messageSize : kMessageSizes) {
            FixUpEightToFour converter;
            converter.Start(width);
            auto output = InMessages(input, messageSize, [&](auto message, auto& out) {
                converter.Convert(message, out);
            });
            // Finish must come after the last message, since a sample still waiting for its
            // neighbour is written only then.
            converter.Finish(output);
            EXPECT_EQ(output, expected) << "width " << width << ", messages of " << messageSize;
        }
    }
}

TEST(FixUpWholeLinePaths, MirrorMatchesItsDefinition) {
    const struct {
        LONG bits, width, newWidth;
    } cases[] = {{1, 13, 0},  {1, 64, 9},  {4, 7, 0},  {4, 9, 4},  {8, 1, 0},
                 {8, 31, 30}, {8, 257, 0}, {24, 1, 0}, {24, 5, 3}, {24, 333, 0}};
    for (const auto& test : cases) {
        for (const bool mirror : {true, false}) {
            // Started only to learn the input line length, which sizes the test stream.
            FixUpMirror probe;
            probe.Start(test.bits, test.width, test.newWidth, mirror);
            // Three lines and a piece of a fourth, which gives nothing until it is whole.
            const auto input = Stream(3 * probe.InputLineBytes() + 2);
            const auto expected =
                MirrorByDefinition(input, test.bits, test.width, test.newWidth, mirror);
            for (const std::size_t messageSize : kMessageSizes) {
                FixUpMirror transform;
                transform.Start(test.bits, test.width, test.newWidth, mirror);
                EXPECT_EQ(
                    InMessages(input, messageSize,
                               [&](auto message, auto& out) { transform.Convert(message, out); }),
                    expected)
                    << test.bits << " bits, width " << test.width << " to " << test.newWidth
                    << (mirror ? " mirrored" : "") << ", messages of " << messageSize;
            }
        }
    }
}

TEST(FixUpWholeLinePaths, PlanePackingMatchesItsDefinition) {
    const struct {
        LONG bits, width;
        // The 5-bit and 12-bit samples cross byte ends. Eleven 5-bit samples take 55 bits, so 7
        // bytes and one pad byte at alignment 8.
        DWORD alignment;
    } cases[] = {{8, 1, 1}, {8, 5, 4}, {8, 2481, 1}, {16, 3, 4}, {1, 13, 4},
                 {2, 7, 1}, {4, 9, 2}, {12, 5, 4},   {5, 11, 8}};
    for (const auto& test : cases) {
        FixUpPlanePacking probe;
        probe.Start(test.bits, test.width, test.alignment);
        const auto input = Stream(3 * 3 * probe.InputPlaneLineBytes() + 1);
        const auto expected = PackByDefinition(input, test.bits, test.width, test.alignment);
        // Makes sure the transform and the reference agree on line lengths before bytes are
        // compared. Were the probe's plane line to leave out the pad bytes, the stream would be
        // too short for three lines.
        ASSERT_EQ(expected.size(), 3 * probe.OutputLineBytes());
        for (const std::size_t messageSize : kMessageSizes) {
            FixUpPlanePacking packing;
            packing.Start(test.bits, test.width, test.alignment);
            EXPECT_EQ(InMessages(input, messageSize,
                                 [&](auto message, auto& out) { packing.Convert(message, out); }),
                      expected)
                << test.bits << " bits, width " << test.width << ", alignment " << test.alignment
                << ", messages of " << messageSize;
        }
    }
}

TEST(FixUpWholeLinePaths, EightBitPaletteMatchesItsDefinition) {
    // Every sample value at every place in the pixel, then a pixel cut short.
    std::vector<BYTE> input;
    for (int value = 0; value < 256; ++value) {
        // The third sample wraps modulo 256, and since 7 is odd it too takes each of the 256
        // values once.
        input.insert(input.end(), {static_cast<BYTE>(value), static_cast<BYTE>(255 - value),
                                   static_cast<BYTE>(value * 7)});
    }
    input.push_back(200);
    const auto expected = EightBitPaletteByDefinition(input);
    for (const std::size_t messageSize : kMessageSizes) {
        FixUpPalette palette;
        // Width 7 puts line ends within the 256 pixels, 36 full lines and 4 pixels over, yet adds
        // nothing to the output because each index fills its own byte.
        palette.Start(8, 7);
        auto output = InMessages(input, messageSize,
                                 [&](auto message, auto& out) { palette.Convert(message, out); });
        palette.Finish(output);
        EXPECT_EQ(output, expected) << "messages of " << messageSize;
    }
}

// The shuffle kernels against the portable ones, at every length around their 16-pixel blocks
// and at an unaligned start. A processor without them has nothing to compare.
TEST(FixUpWholeLinePaths, VectorKernelsGiveThePortableBytes) {
    const FixUpKernels::KernelSet* vector = FixUpKernels::Vector();
    if (vector == nullptr) {
        GTEST_SKIP() << "this processor has no vector kernels";
    }
    const FixUpKernels::KernelSet& portable = FixUpKernels::Portable();
    const auto source = Stream(3 * 100 + 1);
    // The 300 bytes from here serve as three planes of 100, or as one line of 24-bit pixels. The
    // longest line read has 57 pixels, 171 bytes, so reads stay inside.
    const BYTE* data = source.data() + 1;
    for (std::size_t pixels = 0; pixels <= 50; ++pixels) {
        // The extra byte past the end holds 0xAA and is compared too, so a kernel that overwrites
        // it with another value is caught. It also keeps the vectors non-empty at zero pixels.
        std::vector<BYTE> expected(3 * pixels + 1, 0xAA), actual(3 * pixels + 1, 0xAA);
        portable.interleavePlanes(data, data + 100, data + 200, pixels, expected.data());
        vector->interleavePlanes(data, data + 100, data + 200, pixels, actual.data());
        EXPECT_EQ(actual, expected) << "interleave " << pixels;
        // The longer line tests narrowing, where fewer pixels are written than the line holds.
        for (const std::size_t linePixels : {pixels, pixels + 7}) {
            // Refilled so that bytes left by the previous kernel cannot hide ones this kernel
            // fails to write.
            std::fill(expected.begin(), expected.end(), 0xAA);
            std::fill(actual.begin(), actual.end(), 0xAA);
            portable.mirrorPixels24(data, linePixels, pixels, expected.data());
            vector->mirrorPixels24(data, linePixels, pixels, actual.data());
            EXPECT_EQ(actual, expected) << "mirror " << pixels << " of " << linePixels;
        }
        // Indices take one byte a pixel, again with one guard byte behind them.
        std::vector<BYTE> expectedIndices(pixels + 1, 0xAA), actualIndices(pixels + 1, 0xAA);
        portable.reduceToCube(data, pixels, expectedIndices.data());
        vector->reduceToCube(data, pixels, actualIndices.data());
        EXPECT_EQ(actualIndices, expectedIndices) << "cube " << pixels;
    }
}

}  // namespace
