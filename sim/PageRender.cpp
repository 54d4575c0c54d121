// Rendering and keeping a page's device lines.
#include "PageRender.h"

#include <algorithm>
#include <cstring>

namespace tovex::sim {

namespace {
// At most this much of a page is kept (an A4 page at 600 dpi in 48 bits fits).
constexpr std::uint64_t kMostKeptBytes = 512ull << 20;
}  // namespace

PageRender::PageRender(const ScanGeometry& geometry, std::shared_ptr<const SheetImage> front,
                       std::shared_ptr<const SheetImage> back, double width, double length)
    : geometry_(geometry),
      front_(std::move(front)),
      back_(std::move(back)),
      width_(width),
      length_(length),
      lineBytes_(geometry.LineBytes()),
      scratch_(geometry.LineBytes()) {
    const std::uint64_t lines = std::uint64_t{geometry_.SheetLines(length_)} + geometry_.span + 1;
    cachedLimit_ = lineBytes_ == 0 ? 0 : std::min(lines, kMostKeptBytes / lineBytes_);
}

bool PageRender::SameScan(const ScanGeometry& geometry, const SheetImage* front,
                          const SheetImage* back, double width, double length) const {
    return geometry == geometry_ && front == front_.get() && back == back_.get() &&
           width == width_ && length == length_;
}

void PageRender::RenderLine(std::uint64_t line, std::span<std::uint8_t> out) const {
    geometry_.RenderLine(*front_, back_.get(), width_, length_, line, out);
}

void PageRender::Fill(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (lineBytes_ == 0) {
        std::fill(out.begin(), out.end(), 0xFF);
        return;
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t position = offset + done;
        const std::uint64_t line = position / lineBytes_;
        const std::uint32_t within = static_cast<std::uint32_t>(position % lineBytes_);
        const std::size_t count = std::min<std::size_t>(lineBytes_ - within, out.size() - done);
        const std::uint8_t* source;
        if (line < cachedLimit_) {
            if (line >= cachedLines_) {
                cache_.resize((line + 1) * lineBytes_);
                for (; cachedLines_ <= line; ++cachedLines_)
                    RenderLine(cachedLines_,
                               std::span(cache_).subspan(cachedLines_ * lineBytes_, lineBytes_));
            }
            source = cache_.data() + line * lineBytes_;
        } else {
            RenderLine(line, scratch_);
            source = scratch_.data();
        }
        std::memcpy(out.data() + done, source + within, count);
        done += count;
    }
}

}  // namespace tovex::sim
