// The 3 × 3 median and mean of the imaging routines against the nine samples taken one pixel at
// a time (edge samples repeated): random planes of several sizes, down to one line and one
// column, lines longer than the width, and a target that is the source's own buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "NeighbourhoodFilters.h"

namespace {

using tovex::imaging::GreyPlane;
using tovex::imaging::GreyTarget;
using tovex::imaging::ImagingResult;

// The nine samples around (x, y), edge samples repeated.
std::vector<int> Nine(const std::vector<std::uint8_t>& plane, std::size_t stride, int width,
                      int height, int x, int y) {
    std::vector<int> nine;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            nine.push_back(plane[stride * std::clamp(y + dy, 0, height - 1) +
                                 std::clamp(x + dx, 0, width - 1)]);
    return nine;
}

struct PlaneSize {
    int width, height;
};

const PlaneSize kSizes[] = {{37, 23}, {1, 9}, {9, 1}, {1, 1}, {2, 2}, {130, 5}};

TEST(NeighbourhoodFilters, MedianAndMeanAreThoseOfTheNineSamples) {
    std::mt19937 random(7);
    for (const PlaneSize& size : kSizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const std::size_t stride = static_cast<std::size_t>(size.width) + 5;
        std::vector<std::uint8_t> plane(stride * size.height);
        // Few levels half the time, so that equal samples meet in the windows.
        for (std::size_t i = 0; i < plane.size(); ++i)
            plane[i] = static_cast<std::uint8_t>(size.width % 2 ? random() % 4 * 60 : random());
        std::vector<std::uint8_t> median(stride * size.height, 0x5A);
        std::vector<std::uint8_t> mean(stride * size.height, 0x5A);
        const GreyPlane source{plane.data(), stride, size.width, size.height};
        ASSERT_EQ(tovex::imaging::MedianFilter3(source, GreyTarget{median.data(), stride}),
                  ImagingResult::Done);
        ASSERT_EQ(tovex::imaging::AverageFilter3(source, GreyTarget{mean.data(), stride}),
                  ImagingResult::Done);
        int wrong = 0;
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                std::vector<int> nine = Nine(plane, stride, size.width, size.height, x, y);
                int sum = 0;
                for (int sample : nine)
                    sum += sample;
                std::nth_element(nine.begin(), nine.begin() + 4, nine.end());
                wrong += median[stride * y + x] != nine[4];
                wrong += mean[stride * y + x] != (sum + 4) / 9;
            }
            // Bytes past the width are not written.
            for (std::size_t x = size.width; x < stride; ++x)
                wrong += (median[stride * y + x] != 0x5A) + (mean[stride * y + x] != 0x5A);
        }
        EXPECT_EQ(wrong, 0);

        // In place: the same bytes.
        std::vector<std::uint8_t> inPlace = plane;
        ASSERT_EQ(tovex::imaging::MedianFilter3(
                      GreyPlane{inPlace.data(), stride, size.width, size.height},
                      GreyTarget{inPlace.data(), stride}),
                  ImagingResult::Done);
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                wrong += inPlace[stride * y + x] != median[stride * y + x];
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
