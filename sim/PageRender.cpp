// Rendering and keeping a page's device lines.
#include "PageRender.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>

namespace tovex::sim {

// A room of zero bytes is left empty here because mmap refuses a length of zero.
RenderedLines::RenderedLines(std::uint64_t capacity) {
    if (capacity == 0)
        return;
    // Reserved, not taken: the system supplies the memory a page at a time as lines are written.
    void* data = mmap(nullptr, capacity, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not null. Returning here leaves data_ null
    // and Capacity() at 0, from which PageRender works out that it can keep no lines.
    if (data == MAP_FAILED)
        return;
    data_ = static_cast<std::uint8_t*>(data);
    capacity_ = capacity;
}

RenderedLines::~RenderedLines() {
    if (data_ != nullptr)
        munmap(data_, capacity_);
}

namespace {

// The lines of a page that are kept: its sheet's lines and the stagger, within kMostKeptBytes.
std::uint64_t KeptLines(const ScanGeometry& geometry, double length) {
    // A line of zero bytes would be a divisor of zero below.
    const std::uint32_t lineBytes = geometry.LineBytes();
    if (lineBytes == 0)
        return 0;
    const std::uint64_t lines = std::uint64_t{geometry.SheetLines(length)} + geometry.span + 1;
    // The division rounds down, so the limit is a whole number of lines: at 1000 bytes a line,
    // 536870 lines fit.
    return std::min(lines, PageRender::kMostKeptBytes / lineBytes);
}

}  // namespace

// The members are initialised in the order the class declares them. cachedLimit_ has to stay ahead
// of kept_, whose room is sized from it.
PageRender::PageRender(const ScanGeometry& geometry, std::shared_ptr<const SheetImage> front,
                       std::shared_ptr<const SheetImage> back, double width, double length,
                       std::shared_ptr<RenderedLines> kept)
    : geometry_(geometry),
      front_(std::move(front)),
      back_(std::move(back)),
      width_(width),
      length_(length),
      lineBytes_(geometry.LineBytes()),
      cachedLimit_(KeptLines(geometry, length)),
      kept_(kept ? std::move(kept)
                 : std::make_shared<RenderedLines>(cachedLimit_ * geometry.LineBytes())),
      scratch_(geometry.LineBytes()) {
    // Lines beyond the room the page has (none, when the system gave none) are rendered as
    // they are asked for.
    if (lineBytes_ != 0)
        cachedLimit_ = std::min(cachedLimit_, kept_->Capacity() / lineBytes_);
}

// The sides are compared by address, so an equal image held in another object counts as another
// scan.
bool PageRender::SameScan(const ScanGeometry& geometry, const SheetImage* front,
                          const SheetImage* back, double width, double length) const {
    return geometry == geometry_ && front == front_.get() && back == back_.get() &&
           width == width_ && length == length_;
}

// The front must exist, since it is dereferenced here; the back may be null.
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
            for (; kept.lines <= line; ++kept.lines)
                RenderLine(kept.lines,
                           std::span(kept.Data() + kept.lines * lineBytes_, lineBytes_));
            source = kept.Data() + line * lineBytes_;
        } else {
            // scratch_ holds one line and does not remember which, so a line split between two
            // calls is rendered twice.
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
    // Lines are rendered after their page was handed out, so the total may have grown past the
    // bound since the last call.
    Trim();
    // A missing back and a back that is gone both lock to null; hasBack tells them apart.
    const auto same = std::find_if(pages_.begin(), pages_.end(), [&](const Kept& page) {
        return page.geometry == geometry && page.width == width && page.length == length &&
               page.front.lock() == front && page.hasBack == (back != nullptr) &&
               page.back.lock() == back;
    });
    if (same != pages_.end()) {
        // Splicing moves the entry without copying it, so front() below is the matching page.
        pages_.splice(pages_.begin(), pages_, same);
        return std::make_shared<PageRender>(geometry, std::move(front), std::move(back), width,
                                            length, pages_.front().lines);
    }
    // The sides are copied here, not moved, because the entry below needs them too. It holds them
    // weakly, so this list does not keep a sheet alive.
    auto page = std::make_shared<PageRender>(geometry, front, back, width, length);
    pages_.push_front(Kept{geometry, front, back, back != nullptr, width, length, page->Kept()});
    Trim();
    return page;
}

// Dropping an entry frees its lines only once no PageRender shares them.
void RenderedPages::Trim() {
    while (pages_.size() > 1 && (pages_.size() > kMostPages || Bytes() > mostBytes_))
        pages_.pop_back();
}

std::uint64_t RenderedPages::Bytes() const {
    std::uint64_t bytes = 0;
    for (const Kept& page : pages_)
        bytes += page.lines->Bytes(page.geometry.LineBytes());
    return bytes;
}

void RenderedPages::DropGone() {
    pages_.remove_if([](const Kept& page) {
        return page.front.expired() || (page.hasBack && page.back.expired());
    });
}

}  // namespace tovex::sim
