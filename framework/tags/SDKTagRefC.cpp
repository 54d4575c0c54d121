// Tag references: reads at coordinates and writes over the designated index combinations.
#include "tags/SDKTagRefC.h"

#include <algorithm>
#include <array>

#include "IsisDefinitions.h"
#include "tags/ForEachIndexCombination.h"
#include "tags/IndexTagRestorer.h"
#include "tags/SDKTagBaseC.h"
#include "tags/TagDriverLink.h"

namespace {

// Switches a driver's value cache off for a scope and back on when it was on.
class ValueCacheSuspension {
public:
    // Lets a caller read or write a tag at chosen index coordinates without leaving its index tags
    // moved. A reference only holds the tag, an element and the coordinates; the work happens when
    // it is read or assigned. Reads run through AtCoordinates, which also suspends the value cache
    // if a driver was given, and writes run through ForEachDesignated, which visits one
    // combination or all of them. Both move the index tags, run the operation and then restore
    // them.
    explicit ValueCacheSuspension(SDKDriverBaseC* driver)
        : m_pDriver(driver != nullptr && TagDriverLink::IsTagValueCacheOn(driver) ? driver
                                                                                  : nullptr) {
        if (m_pDriver != nullptr) {
            TagDriverLink::EndTagValueCache(m_pDriver);
        }
    }
    ~ValueCacheSuspension() {
        if (m_pDriver != nullptr) {
            TagDriverLink::BeginTagValueCache(m_pDriver);
        }
    }
    ValueCacheSuspension(const ValueCacheSuspension&) = delete;
    ValueCacheSuspension& operator=(const ValueCacheSuspension&) = delete;

private:
    // Null when there is nothing to resume: no driver was given or its cache was already off. A
    // nested suspension therefore does nothing, and the outer one turns the cache back on.
    SDKDriverBaseC* m_pDriver;
};

// Sets the first `count` index tags of `tag` to the coordinates (more than the tag has are
// ignored), remembering their values in `restorer`.
void MoveIndexTags(SDKTagBaseC& tag, LONG count, const LONG* coordinates,
                   IndexTagRestorer& restorer) {
    // With two coordinates and a tag that has one index tag, only the first is used. A reference
    // to all combinations carries a negative count, so nothing moves and a read uses the
    // combination selected now.
    const LONG moved = std::min(tag.GetIndexTagCount(), count);
    for (LONG position = 0; position < moved; ++position) {
        SDKTagBaseC* indexTag = tag.GetIndexEntry(position).tag;
        // Must come before the SetLong, or the restorer would remember the new coordinate instead
        // of the caller's value.
        restorer.Remember(indexTag);
        indexTag->SetLong(0, coordinates[position]);
    }
}

}  // namespace

// A negative element designates all combinations as well; otherwise the count is 0 and the current
// combination is used.
SDKTagRefC::SDKTagRefC(SDKTagBaseC* tag, LONG element)
    : SDKTagRefC(tag, element, element < 0 ? Every : 0, nullptr) {}

SDKTagRefC::SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG first)
    : SDKTagRefC(tag, element, 1, &first) {}

// The temporary array lives until the delegated constructor has finished, and that constructor
// copies the coordinates, so no pointer to it is kept.
SDKTagRefC::SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG first, LONG second)
    : SDKTagRefC(tag, element, 2, std::array<LONG, 2>{first, second}.data()) {}

SDKTagRefC::SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG first, LONG second, LONG third)
    : SDKTagRefC(tag, element, 3, std::array<LONG, 3>{first, second, third}.data()) {}

SDKTagRefC::SDKTagRefC(SDKTagBaseC* tag, LONG element, LONG coordinateCount,
                       const LONG* coordinates)
    : m_pTag(tag), m_lElement(element), m_lCoordinateCount(coordinateCount) {
    // All constructors end up here, so the other methods can use m_pTag without a null test.
    if (tag == nullptr) {
        throw PIX_ERR_PARAM;
    }
    for (LONG position = 0; position < coordinateCount; ++position) {
        m_lCoordinates[position] = coordinates[position];
    }
}

// Only stored here; reads act on it later, writes do not, and null means no suspension.
SDKTagRefC& SDKTagRefC::SuspendingCacheOf(SDKDriverBaseC* driver) {
    m_pCacheDriver = driver;
    return *this;
}

// The copy keeps the coordinates, so an element picked from a reference to all combinations is
// still written in each of them.
SDKTagRefC SDKTagRefC::operator[](LONG element) const {
    SDKTagRefC reference(*this);
    reference.m_lElement = element;
    return reference;
}

LONG SDKTagRefC::GetLong(LONG element) const {
    LONG value = 0;
    // A reference to all elements has a negative element number, and its read yields element 0.
    AtCoordinates([&] { value = m_pTag->GetLong(std::max<LONG>(element, 0)); });
    return value;
}

SDKRatC SDKTagRefC::GetRational(LONG element) const {
    SDKRatC value;
    AtCoordinates([&] { value = m_pTag->GetRational(std::max<LONG>(element, 0)); });
    return value;
}

const char* SDKTagRefC::GetAscii() const {
    const char* text = nullptr;
    AtCoordinates([&] { text = m_pTag->GetAscii(); });
    return text;
}

LONG SDKTagRefC::GetLength() const {
    LONG count = 0;
    AtCoordinates([&] { count = m_pTag->GetLength(); });
    return count;
}

void SDKTagRefC::GetRational(LONG& numerator, LONG& denominator) const {
    const SDKRatC value = GetRational(m_lElement);
    numerator = value.Numerator();
    denominator = value.Denominator();
}

SDKTagRefC& SDKTagRefC::operator=(LONG value) {
    ForEachDesignated([&] {
        if (m_lElement < 0) {
            m_pTag->SetLongAll(value);
        } else {
            m_pTag->SetLong(m_lElement, value);
        }
    });
    return *this;
}

SDKTagRefC& SDKTagRefC::operator=(const SDKRatC& value) {
    ForEachDesignated([&] {
        if (m_lElement < 0) {
            m_pTag->SetRationalAll(value);
        } else {
            m_pTag->SetRational(m_lElement, value);
        }
    });
    return *this;
}

SDKTagRefC& SDKTagRefC::operator=(const char* text) {
    ForEachDesignated([&] { m_pTag->SetAscii(text); });
    return *this;
}

// The other reference is read once, before this one's combinations are walked: its index tags
// may be the same as ours.
SDKTagRefC& SDKTagRefC::AssignFrom(const SDKTagRefC& other) {
    // The type of the tag being written picks the accessor, not that of the tag being read.
    switch (m_pTag->GetType()) {
        case SDKTagTypeAscii: {
            const char* read = other.GetAscii();
            // The text is copied because the writes that follow could change the storage the
            // pointer refers to. A null text is assigned as an empty one.
            const std::string text = read != nullptr ? read : "";
            return *this = text.c_str();
        }
        case SDKTagTypeRational:
            return *this = other.GetRational(other.m_lElement);
        default:
            return *this = other.GetLong(other.m_lElement);
    }
}

void SDKTagRefC::SetLength(LONG count) {
    ForEachDesignated([&] { m_pTag->SetLength(count); });
}

void SDKTagRefC::SetDefaultOne() {
    ForEachDesignated([&] { m_pTag->SetDefaultOne(); });
}

void SDKTagRefC::AtCoordinates(const std::function<void()>& read) const {
    // The cache is asked by element alone, so it cannot tell coordinates apart and must be off
    // before the index tags move. It resumes when the scope ends, after Restore has put them back.
    ValueCacheSuspension cache(m_pCacheDriver);
    IndexTagRestorer restorer;
    MoveIndexTags(*m_pTag, m_lCoordinateCount, m_lCoordinates, restorer);
    read();
    restorer.Restore();
}

void SDKTagRefC::ForEachDesignated(const std::function<void()>& operation) const {
    if (m_lCoordinateCount == Every) {
        ForEachIndexCombination(*m_pTag, operation);
        return;
    }
    // With a count of 0 no index tag moves and the operation runs once on the current combination.
    IndexTagRestorer restorer;
    MoveIndexTags(*m_pTag, m_lCoordinateCount, m_lCoordinates, restorer);
    operation();
    restorer.Restore();
}
