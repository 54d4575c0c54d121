// Rendering and keeping a page's device lines.
#include "PageRender.h"

#include <algorithm>
#include <cstring>

namespace tovex::sim {

PageRender::PageRender(const ScanGeometry& geometry, std::shared_ptr<const SheetImage> front,
                       std::shared_ptr<const SheetImage> back, double width, double length,
                       std::shared_ptr<RenderedLines> kept)
    : geometry_(geometry),
      front_(std::move(front)),
      back_(std::move(back)),
      width_(width),
      length_(length),
      lineBytes_(geometry.LineBytes()),
      kept_(kept ? std::move(kept) : std::make_shared<RenderedLines>()),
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
    RenderedLines& kept = *kept_;
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t position = offset + done;
        const std::uint64_t line = position / lineBytes_;
        const std::uint32_t within = static_cast<std::uint32_t>(position % lineBytes_);
        const std::size_t count = std::min<std::size_t>(lineBytes_ - within, out.size() - done);
        const std::uint8_t* source;
        if (line < cachedLimit_) {
            if (line >= kept.lines) {
                kept.bytes.resize((line + 1) * lineBytes_);
                for (; kept.lines <= line; ++kept.lines)
                    RenderLine(kept.lines,
                               std::span(kept.bytes).subspan(kept.lines * lineBytes_, lineBytes_));
            }
            source = kept.bytes.data() + line * lineBytes_;
        } else {
            RenderLine(line, scratch_);
            source = scratch_.data();
        }
        std::memcpy(out.data() + done, source + within, count);
        done += count;
    }
}

std::shared_ptr<PageRender> RenderedPages::Page(const ScanGeometry& geometry,
                                                std::shared_ptr<const SheetImage> front,
                                                std::shared_ptr<const SheetImage> back,
                                                double width, double length) {
    DropGone();
    Trim();
    const auto same = std::find_if(pages_.begin(), pages_.end(), [&](const Kept& page) {
        return page.geometry == geometry && page.width == width && page.length == length &&
               page.front.lock() == front && page.hasBack == (back != nullptr) &&
               page.back.lock() == back;
    });
    if (same != pages_.end()) {
        pages_.splice(pages_.begin(), pages_, same);
        return std::make_shared<PageRender>(geometry, std::move(front), std::move(back), width,
                                            length, pages_.front().lines);
    }
    auto page = std::make_shared<PageRender>(geometry, front, back, width, length);
    pages_.push_front(Kept{geometry, front, back, back != nullptr, width, length, page->Kept()});
    Trim();
    return page;
}

void RenderedPages::Trim() {
    while (pages_.size() > 1 && (pages_.size() > kMostPages || Bytes() > mostBytes_))
        pages_.pop_back();
}

std::uint64_t RenderedPages::Bytes() const {
    std::uint64_t bytes = 0;
    for (const Kept& page : pages_)
        bytes += page.lines->bytes.capacity();
    return bytes;
}

void RenderedPages::DropGone() {
    pages_.remove_if([](const Kept& page) {
        return page.front.expired() || (page.hasBack && page.back.expired());
    });
}

}  // namespace tovex::sim
