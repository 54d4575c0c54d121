// One scan's page as the controller streams it: the device lines of a sheet (or the glass)
// under a scan geometry, rendered once as the stream reaches them and kept, so that a page
// read again with the same geometry is not rendered again. Lines beyond the sheet's end
// (the feeder scans on until the host stops) are rendered as they are asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "ScanGeometry.h"
#include "SheetImage.h"

namespace tovex::sim {

class PageRender {
public:
    PageRender(const ScanGeometry& geometry, std::shared_ptr<const SheetImage> front,
               std::shared_ptr<const SheetImage> back, double width, double length);

    const ScanGeometry& Geometry() const { return geometry_; }
    bool SameScan(const ScanGeometry& geometry, const SheetImage* front, const SheetImage* back,
                  double width, double length) const;
    // The stream's bytes from `offset` on.
    void Fill(std::uint64_t offset, std::span<std::uint8_t> out);
    // The lines the host delivers from this sheet (its sheet line count).
    std::uint32_t SheetLines() const { return geometry_.SheetLines(length_); }

private:
    void RenderLine(std::uint64_t line, std::span<std::uint8_t> out) const;

    ScanGeometry geometry_;
    std::shared_ptr<const SheetImage> front_;
    std::shared_ptr<const SheetImage> back_;
    double width_;
    double length_;
    std::uint32_t lineBytes_;
    std::uint64_t cachedLimit_;  // lines kept
    std::vector<std::uint8_t> cache_;
    std::uint64_t cachedLines_ = 0;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace tovex::sim
