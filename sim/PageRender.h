// One scan's page as the controller streams it: the device lines of a sheet (or the glass)
// under a scan geometry, rendered once as the stream reaches them and kept, so that a page
// read again with the same geometry is not rendered again. Lines beyond the sheet's end
// (the feeder scans on until the host stops) are rendered as they are asked for.
//
// RenderedPages keeps the lines across feeds: a sheet fed again (the same sides, the same size)
// under the same geometry streams the lines its earlier feed rendered, byte for byte what it
// would render again, so that scanning one sheet over and over costs the rendering once.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <vector>

#include "ScanGeometry.h"
#include "SheetImage.h"

namespace tovex::sim {

// A page's device lines from its first on, as far as they are rendered, in memory of the page's
// own: room for the whole page is reserved at the start, the system supplies it as lines are
// written, and all of it goes back to the system with the page. So a page is never copied to
// grow, and the pages a long run renders one after another leave nothing behind in the heap
// (pieces of several megabytes made and freed on changing threads kept the process's heaps
// growing).
class RenderedLines {
public:
    // Room for `capacity` bytes (none when the system gives none: nothing is kept then).
    explicit RenderedLines(std::uint64_t capacity);
    ~RenderedLines();
    RenderedLines(const RenderedLines&) = delete;
    RenderedLines& operator=(const RenderedLines&) = delete;

    std::uint64_t Capacity() const { return capacity_; }
    std::uint8_t* Data() { return data_; }
    // The lines rendered so far, and the bytes they take (`lineBytes` each).
    std::uint64_t lines = 0;
    std::uint64_t Bytes(std::uint32_t lineBytes) const { return lines * lineBytes; }

private:
    std::uint8_t* data_ = nullptr;
    std::uint64_t capacity_ = 0;
};

class PageRender {
public:
    // At most this much of a page is kept (an A4 page at 600 dpi in 48 bits fits).
    static constexpr std::uint64_t kMostKeptBytes = 512ull << 20;

    // `kept`: lines an earlier page of the same scan rendered, which this one goes on from
    // (nothing: a page of its own).
    PageRender(const ScanGeometry& geometry, std::shared_ptr<const SheetImage> front,
               std::shared_ptr<const SheetImage> back, double width, double length,
               std::shared_ptr<RenderedLines> kept = nullptr);

    const ScanGeometry& Geometry() const { return geometry_; }
    bool SameScan(const ScanGeometry& geometry, const SheetImage* front, const SheetImage* back,
                  double width, double length) const;
    // The stream's bytes from `offset` on.
    void Fill(std::uint64_t offset, std::span<std::uint8_t> out);
    // The lines the host delivers from this sheet (its sheet line count).
    std::uint32_t SheetLines() const { return geometry_.SheetLines(length_); }
    // The lines kept, shared with every page of the same scan.
    const std::shared_ptr<RenderedLines>& Kept() const { return kept_; }

private:
    void RenderLine(std::uint64_t line, std::span<std::uint8_t> out) const;

    ScanGeometry geometry_;
    std::shared_ptr<const SheetImage> front_;
    std::shared_ptr<const SheetImage> back_;
    double width_;
    double length_;
    std::uint32_t lineBytes_;
    std::uint64_t cachedLimit_;  // lines kept
    std::shared_ptr<RenderedLines> kept_;
    std::vector<std::uint8_t> scratch_;
};

// The pages rendered so far, for the sheets that still exist. A page lasts while both its sides
// do (a sheet fed out and dropped takes its lines with it at the next page), while no more than
// kMostPages are kept, and while the lines kept take no more than `mostBytes` together (counted
// as they are rendered: a calibration scan that reads a few lines of the glass keeps only
// those); past either bound the page used longest ago goes first, and the newest page is always
// kept. The bounds are applied whenever a page is asked for, before it is looked for and after a
// new one is added. Not locked: its owner's lock guards it (the controller's).
class RenderedPages {
public:
    static constexpr std::uint64_t kMostBytes = 512ull << 20;
    static constexpr std::size_t kMostPages = 16;
    explicit RenderedPages(std::uint64_t mostBytes = kMostBytes) : mostBytes_(mostBytes) {}

    // The page of `front` and `back` (nothing for the flatbed's back) under `geometry`: with
    // the lines an earlier page of the same scan rendered, or a new one.
    std::shared_ptr<PageRender> Page(const ScanGeometry& geometry,
                                     std::shared_ptr<const SheetImage> front,
                                     std::shared_ptr<const SheetImage> back, double width,
                                     double length);
    // Pages kept, and the bytes their lines take.
    std::size_t Count() const { return pages_.size(); }
    std::uint64_t Bytes() const;

private:
    struct Kept {
        ScanGeometry geometry;
        std::weak_ptr<const SheetImage> front;
        std::weak_ptr<const SheetImage> back;
        bool hasBack = false;
        double width = 0;
        double length = 0;
        std::shared_ptr<RenderedLines> lines;
    };
    // Drops the pages whose sides are gone.
    void DropGone();
    // Drops the pages used longest ago while more are kept than the bounds allow.
    void Trim();

    std::uint64_t mostBytes_;
    std::list<Kept> pages_;  // the most recently used first
};

}  // namespace tovex::sim
