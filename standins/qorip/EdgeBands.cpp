// Edge emphasis of a window of lines, plane by plane.
#include "EdgeBands.h"

#include <cstring>

namespace tovex::qorip {

using tovex::imaging::ImagingResult;

// Takes each sample plane of the window out into a tight plane, filters it with EmphasiseEdges and
// puts it back in the layout's own order. The whole window is filtered although only count lines
// are returned, so the lines around the wanted ones serve as their neighbours; first + count must
// stay within the window.
ImagingResult EmphasiseWindow(const ImageLayout& format,
                              const std::vector<const std::uint8_t*>& window, int level, int first,
                              int count, std::vector<std::uint8_t>& out) {
    const int lines = static_cast<int>(window.size());
    const std::size_t width = static_cast<std::size_t>(format.width);
    const std::size_t step = format.SampleStep();
    // The zeros remain in the bytes past the samples of each line.
    out.assign(static_cast<std::size_t>(count) * format.lineBytes, 0);
    std::vector<std::uint8_t> plane(width * lines);
    std::vector<std::uint8_t> emphasised(plane.size());
    for (int k = 0; k < format.samples; ++k) {
        // With sync 100, sample 2 starts at byte 200 when planar, at byte 2 when interleaved.
        const std::size_t offset = format.planes ? static_cast<std::size_t>(k) * format.sync : k;
        for (int y = 0; y < lines; ++y) {
            const std::uint8_t* in = window[y] + offset;
            for (std::size_t x = 0; x < width; ++x)
                plane[y * width + x] = in[x * step];
        }
        const ImagingResult result = tovex::imaging::EmphasiseEdges(
            {plane.data(), width, format.width, lines}, level, {emphasised.data(), width});
        if (result != ImagingResult::Done)
            return result;
        for (int y = 0; y < count; ++y) {
            std::uint8_t* line = out.data() + static_cast<std::size_t>(y) * format.lineBytes;
            const std::uint8_t* row = emphasised.data() + (first + y) * width;
            for (std::size_t x = 0; x < width; ++x)
                line[offset + x * step] = row[x];
        }
    }
    return ImagingResult::Done;
}

}  // namespace tovex::qorip
