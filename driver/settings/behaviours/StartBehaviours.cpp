// The WindowIndexedTags list that the driver's start prepares.
#include "settings/behaviours/StartBehaviours.h"

#include <new>
#include <vector>

#include "object/SDK_DRIVERC.h"

void WindowIndexedTagsC::FillTagList() {
    if (m_bFilled) {
        return;
    }
    // The call without a buffer supplies the count that sizes the vector; the second call below
    // fills it.
    LONG count = pDriver->CollectWindowIndexedTags(nullptr, true);
    std::vector<SDKTagBaseC*> tags;
    if (count > 0) {
        try {
            tags.resize(static_cast<size_t>(count));
        } catch (const std::bad_alloc&) {
            // A failed allocation is handled like an empty list: it ends in the single 0 element
            // and still counts as filled.
            count = 0;
        }
    }
    if (count > 0) {
        count = pDriver->CollectWindowIndexedTags(tags.data(), true);
        // The length is set before the elements, through this class's own overrides, which still
        // pass calls on at this point.
        SetLength(count);
        for (LONG index = 0; index < count; ++index) {
            SetLong(index, tags[static_cast<size_t>(index)]->GetTagID());
        }
    } else {
        SetLength(1);
        SetLong(0, 0);
    }
    // Must come last: once it is true, SetLength and SetLong drop their calls.
    m_bFilled = true;
}

void WindowIndexedTagsC::SetLong(LONG element, LONG value) {
    if (!m_bFilled) {
        SDKTagLongC::SetLong(element, value);
    }
}

void WindowIndexedTagsC::UserSetLong(LONG element, LONG value) {
    if (!m_bFilled) {
        SDKTagLongC::UserSetLong(element, value);
    }
}

void WindowIndexedTagsC::SetLength(LONG count) {
    if (!m_bFilled) {
        SDKTagLongC::SetLength(count);
    }
}
