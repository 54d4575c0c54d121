// The band machinery of the neighbourhood filters.
#include "BandFilters.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "imaging/NeighbourhoodFilters.h"

namespace tovex::qorip {

using tovex::imaging::GreyPlane;
using tovex::imaging::GreyTarget;
using tovex::imaging::ImagingResult;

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
    // Makes the record's place (the only step that may fail), then writes through `write`.
    template <class Write>
    static void Keep(BandRecords& records, const void* params, BandCarry* next, Write write) {
        std::lock_guard guard(records.m_Lock);
        if (next == nullptr) {
            write();
            records.m_Carries.erase(params);
            return;
        }
        BandCarry& kept = records.m_Carries[params];
        write();
        kept = std::move(*next);
    }
};

DWORD RunBand(BandRecords& records, BandStep step, ImageInfoRecord* destination,
              ImageInfoRecord* source, const void* params, unsigned formats, int reach,
              const WindowFilter& filter) {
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

    std::vector<std::uint8_t> lines;
    if (count > 0) {
        if (filter(*in, window, first, count, lines) != ImagingResult::Done)
            return kQorIpNoMemory;
    }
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
    BandRun::Keep(records, params, ends ? nullptr : &next, [&] {
        if (count > 0)
            std::memcpy(out->data, lines.data(), out->lineBytes * count);
        destination->lHeight = count;
        destination->lBufferSize = static_cast<LONG>(out->lineBytes * count);
    });
    return kQorIpSuccess;
}

WindowFilter EachPlane(ImagingResult (*plane)(const GreyPlane&, const GreyTarget&)) {
    return [plane](const ImageLayout& format, const std::vector<const std::uint8_t*>& window,
                   int first, int count, std::vector<std::uint8_t>& out) {
        const int lines = static_cast<int>(window.size());
        const std::size_t width = static_cast<std::size_t>(format.width);
        const std::size_t step = format.SampleStep();
        out.assign(static_cast<std::size_t>(count) * format.lineBytes, 0);
        std::vector<std::uint8_t> samples(width * lines);
        std::vector<std::uint8_t> filtered(samples.size());
        for (int k = 0; k < format.samples; ++k) {
            const std::size_t offset =
                format.planes ? static_cast<std::size_t>(k) * format.sync : k;
            for (int y = 0; y < lines; ++y) {
                const std::uint8_t* in = window[y] + offset;
                for (std::size_t x = 0; x < width; ++x)
                    samples[y * width + x] = in[x * step];
            }
            const ImagingResult result =
                plane({samples.data(), width, format.width, lines}, {filtered.data(), width});
            if (result != ImagingResult::Done)
                return result;
            for (int y = 0; y < count; ++y) {
                std::uint8_t* line = out.data() + static_cast<std::size_t>(y) * format.lineBytes;
                const std::uint8_t* row = filtered.data() + (first + y) * width;
                for (std::size_t x = 0; x < width; ++x)
                    line[offset + x * step] = row[x];
            }
        }
        return ImagingResult::Done;
    };
}

WindowFilter OneBitLines(unsigned what) {
    return [what](const ImageLayout& format, const std::vector<const std::uint8_t*>& window,
                  int first, int count, std::vector<std::uint8_t>& out) {
        const int lines = static_cast<int>(window.size());
        const std::size_t bytes = (static_cast<std::size_t>(format.width) + 7) / 8;
        std::vector<std::uint8_t> packed(bytes * lines);
        for (int y = 0; y < lines; ++y)
            std::memcpy(packed.data() + bytes * y, window[y], bytes);
        std::vector<std::uint8_t> filtered(packed.size());
        const ImagingResult result = tovex::imaging::FilterBits(
            {packed.data(), bytes, format.width, lines}, what, {filtered.data(), bytes});
        if (result != ImagingResult::Done)
            return result;
        // Lines keep the caller's padding bytes as 0.
        out.assign(static_cast<std::size_t>(count) * format.lineBytes, 0);
        for (int y = 0; y < count; ++y)
            std::memcpy(out.data() + format.lineBytes * y, filtered.data() + bytes * (first + y),
                        bytes);
        return ImagingResult::Done;
    };
}

}  // namespace tovex::qorip
