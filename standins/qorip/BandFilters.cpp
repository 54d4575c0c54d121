// The band machinery of the neighbourhood filters.
#include "BandFilters.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "imaging/NeighbourhoodFilters.h"
#include "imaging/SecondProcessor.h"

namespace tovex::qorip {

using tovex::imaging::ImagingResult;

namespace {

// Bands below a megabyte are filtered on the calling thread alone: a second thread costs tens
// of microseconds.
constexpr std::size_t kLeastBytesToSplit = std::size_t{1} << 20;

}  // namespace

void BandRecords::Forget(const void* params) {
    std::lock_guard guard(m_Lock);
    m_Carries.erase(params);
}

class BandRun {
public:
    static std::optional<BandCarry> Find(BandRecords& records, const void* params) {
        std::lock_guard guard(records.m_Lock);
        const auto found = records.m_Carries.find(params);
        if (found == records.m_Carries.end())
            return std::nullopt;
        return found->second;
    }
    // Makes the record's place: the last step that may fail, before a byte is written.
    static void MakePlace(BandRecords& records, const void* params) {
        std::lock_guard guard(records.m_Lock);
        records.m_Carries.try_emplace(params);
    }
    // Keeps `next` in the record's place, or drops the place when there is no next (cannot
    // fail; a place released meanwhile stays released).
    static void Keep(BandRecords& records, const void* params, BandCarry* next) {
        std::lock_guard guard(records.m_Lock);
        const auto found = records.m_Carries.find(params);
        if (found == records.m_Carries.end())
            return;
        if (next == nullptr)
            records.m_Carries.erase(found);
        else
            found->second = std::move(*next);
    }
};

namespace {

// Whether the `count` lines written at `out` overlap the source's lines.
bool Overlaps(const ImageLayout& in, const std::uint8_t* out, std::size_t outBytes) {
    const std::size_t inBytes = in.lineBytes * static_cast<std::size_t>(in.height);
    if (inBytes == 0 || outBytes == 0)
        return false;
    const auto from = reinterpret_cast<std::uintptr_t>(in.data);
    const auto to = reinterpret_cast<std::uintptr_t>(out);
    return to < from + inBytes && from < to + outBytes;
}

}  // namespace

DWORD RunBand(BandRecords& records, BandStep step, ImageInfoRecord* destination,
              ImageInfoRecord* source, const void* params, unsigned formats, int reach,
              WindowFilter& filter) {
    const auto in = CheckImage(source, formats);
    const auto out = CheckImage(destination, formats);
    if (!in || !out || !out->SameFormat(*in))
        return kQorIpBadRecord;
    const bool continues = step == BandStep::Continue || step == BandStep::Finish;
    BandCarry carry;
    if (continues) {
        // Copied out: the work runs without the lock, since each record serves one caller at a
        // time.
        auto found = BandRun::Find(records, params);
        if (!found || !found->format.SameFormat(*in))
            return kQorIpBadRecord;
        carry = std::move(*found);
    }

    std::vector<const std::uint8_t*> window;
    for (const auto& line : carry.above)
        window.push_back(line.data());
    const int first = static_cast<int>(window.size());
    if (!carry.held.empty())
        window.push_back(carry.held.data());
    for (int y = 0; y < in->height; ++y)
        window.push_back(in->Line(y));
    const int pending = static_cast<int>(window.size()) - first;
    const bool ends = step == BandStep::Finish || step == BandStep::Whole;
    const int count = ends ? pending : std::max(pending - 1, 0);
    if (count > out->height)
        return kQorIpBadRecord;

    // Everything that may fail comes before the first byte written: the next carry, the
    // filter's scratch, the band-sized copy of an in-place call and the record's place.
    BandCarry next;
    if (!ends) {
        next.format = *in;
        next.format.data = nullptr;
        const std::size_t bytes = in->lineBytes;
        if (pending > 0) {
            const std::size_t last = window.size() - 1;
            next.held.assign(window[last], window[last] + bytes);
            const std::size_t top = last > static_cast<std::size_t>(reach) ? last - reach : 0;
            for (std::size_t k = top; k < last; ++k)
                next.above.emplace_back(window[k], window[k] + bytes);
        } else {
            next.above = std::move(carry.above);
        }
    }
    const std::size_t outBytes = out->lineBytes * static_cast<std::size_t>(count);
    std::vector<std::uint8_t> apart;
    if (count > 0) {
        if (filter.Prepare(*in, window, first, count) != ImagingResult::Done)
            return kQorIpNoMemory;
        if (Overlaps(*in, out->data, outBytes))
            apart.resize(outBytes);
    }
    if (!ends)
        BandRun::MakePlace(records, params);

    if (count > 0) {
        if (apart.empty()) {
            filter.Write(*in, window, first, count, out->data);
        } else {
            filter.Write(*in, window, first, count, apart.data());
            std::memcpy(out->data, apart.data(), outBytes);
        }
    }
    BandRun::Keep(records, params, ends ? nullptr : &next);
    destination->lHeight = count;
    destination->lBufferSize = static_cast<LONG>(outBytes);
    return kQorIpSuccess;
}

ImagingResult PlaneFilter3::Prepare(const ImageLayout& format,
                                    const std::vector<const std::uint8_t*>&, int, int) {
    const auto width = static_cast<std::size_t>(format.width);
    if (format.samples == 3 && !format.planes)
        m_Lines.emplace(m_Kind, 3 * width, 3);
    else
        m_Lines.emplace(m_Kind, width, 1);
    m_LinesBeside.emplace(*m_Lines);
    return ImagingResult::Done;
}

void PlaneFilter3::Write(const ImageLayout& format, const std::vector<const std::uint8_t*>& window,
                         int first, int count, std::uint8_t* out) {
    const int last = static_cast<int>(window.size()) - 1;
    const auto width = static_cast<std::size_t>(format.width);
    // Planes of a line: one for grey and interleaved colour (all its samples), three for
    // line-sequential colour, each `sync` bytes.
    const int planes = format.planes ? format.samples : 1;
    const std::size_t samples = format.samples == 3 && !format.planes ? 3 * width : width;
    const std::size_t planeBytes = format.planes ? format.sync : format.lineBytes;
    const auto writeLines = [&](tovex::imaging::Lines3& lines, int from, int to) noexcept {
        for (int y = from; y < to; ++y) {
            const int at = first + y;
            std::uint8_t* line = out + static_cast<std::size_t>(y) * format.lineBytes;
            for (int k = 0; k < planes; ++k) {
                const std::size_t offset = static_cast<std::size_t>(k) * format.sync;
                std::uint8_t* plane = line + offset;
                lines(window[std::max(at - 1, 0)] + offset, window[at] + offset,
                      window[std::min(at + 1, last)] + offset, plane);
                std::memset(plane + samples, 0, planeBytes - samples);
            }
        }
    };
    // A band of a page's size: its lower half on a second processor, with lines of its own.
    if (static_cast<std::size_t>(count) * format.lineBytes < kLeastBytesToSplit) {
        writeLines(*m_Lines, 0, count);
        return;
    }
    const int half = count / 2;
    tovex::imaging::RunBeside([&]() noexcept { writeLines(*m_Lines, 0, half); },
                              [&]() noexcept { writeLines(*m_LinesBeside, half, count); });
}

ImagingResult OneBitLines::Prepare(const ImageLayout& format,
                                   const std::vector<const std::uint8_t*>& window, int, int) {
    const int lines = static_cast<int>(window.size());
    const std::size_t bytes = (static_cast<std::size_t>(format.width) + 7) / 8;
    std::vector<std::uint8_t> packed(bytes * lines);
    for (int y = 0; y < lines; ++y)
        std::memcpy(packed.data() + bytes * y, window[y], bytes);
    m_Filtered.resize(packed.size());
    return tovex::imaging::FilterBits({packed.data(), bytes, format.width, lines}, m_What,
                                      {m_Filtered.data(), bytes});
}

void OneBitLines::Write(const ImageLayout& format, const std::vector<const std::uint8_t*>&,
                        int first, int count, std::uint8_t* out) {
    // Lines keep the caller's padding bytes as 0.
    const std::size_t bytes = (static_cast<std::size_t>(format.width) + 7) / 8;
    for (int y = 0; y < count; ++y) {
        std::uint8_t* line = out + format.lineBytes * y;
        std::memcpy(line, m_Filtered.data() + bytes * (first + y), bytes);
        std::memset(line + bytes, 0, format.lineBytes - bytes);
    }
}

}  // namespace tovex::qorip
