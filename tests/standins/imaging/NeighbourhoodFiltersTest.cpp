// The 3 × 3 median and mean of the imaging routines (Lines3) against the nine samples taken one
// pixel at a time (edge samples repeated): random planes of several sizes, down to one line and
// one column, lines longer than the width, a plane's samples next to each other and interleaved
// colour's three bytes apart, through the AVX2 loops where the processor has them and through
// the portable loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "NeighbourhoodFilters.h"

namespace {

using tovex::imaging::Lines3;

// The nine samples around sample x of line y (neighbours `step` bytes apart across), edge
// samples repeated.
std::vector<int> Nine(const std::vector<std::uint8_t>& plane, std::size_t stride, int bytes,
                      int step, int height, int x, int y) {
    std::vector<int> nine;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int across = x + dx * step;
            if (across < 0 || across >= bytes)
                across = x;
            nine.push_back(plane[stride * std::clamp(y + dy, 0, height - 1) + across]);
        }
    }
    return nine;
}

struct PlaneSize {
    int width, height;
};

const PlaneSize kSizes[] = {{37, 23}, {1, 9}, {9, 1}, {1, 1}, {2, 2}, {130, 5}};

TEST(NeighbourhoodFilters, MedianAndMeanAreThoseOfTheNineSamples) {
    std::mt19937 random(7);
    for (const PlaneSize& size : kSizes) {
        for (const int step : {1, 3}) {
            for (const bool vectors : {true, false}) {
                SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", step "
                                                << step << (vectors ? "" : ", portable loops"));
                const int bytes = size.width * step;
                const std::size_t stride = static_cast<std::size_t>(bytes) + 5;
                std::vector<std::uint8_t> plane(stride * size.height);
                // Few levels half the time, so that equal samples meet in the windows.
                for (std::size_t i = 0; i < plane.size(); ++i)
                    plane[i] =
                        static_cast<std::uint8_t>(size.width % 2 ? random() % 4 * 60 : random());
                std::vector<std::uint8_t> median(stride * size.height, 0x5A);
                std::vector<std::uint8_t> mean(stride * size.height, 0x5A);
                Lines3 medianLines(Lines3::Kind::Median, static_cast<std::size_t>(bytes),
                                   static_cast<std::size_t>(step), vectors);
                Lines3 meanLines(Lines3::Kind::Mean, static_cast<std::size_t>(bytes),
                                 static_cast<std::size_t>(step), vectors);
                for (int y = 0; y < size.height; ++y) {
                    const std::uint8_t* above = plane.data() + stride * std::max(y - 1, 0);
                    const std::uint8_t* at = plane.data() + stride * y;
                    const std::uint8_t* below =
                        plane.data() + stride * std::min(y + 1, size.height - 1);
                    medianLines(above, at, below, median.data() + stride * y);
                    meanLines(above, at, below, mean.data() + stride * y);
                }
                int wrong = 0;
                for (int y = 0; y < size.height; ++y) {
                    for (int x = 0; x < bytes; ++x) {
                        std::vector<int> nine = Nine(plane, stride, bytes, step, size.height, x, y);
                        int sum = 0;
                        for (int sample : nine)
                            sum += sample;
                        std::nth_element(nine.begin(), nine.begin() + 4, nine.end());
                        wrong += median[stride * y + x] != nine[4];
                        wrong += mean[stride * y + x] != (sum + 4) / 9;
                    }
                    // Bytes past the samples are not written.
                    for (std::size_t x = bytes; x < stride; ++x)
                        wrong += (median[stride * y + x] != 0x5A) + (mean[stride * y + x] != 0x5A);
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

}  // namespace
