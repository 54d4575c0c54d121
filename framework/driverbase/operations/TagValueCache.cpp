// The driver's switch of its tags' value cache: the scan thread's batch loop turns it on around
// the page hooks, so that a cacheable tag runs its full check once per page.
#include "driverbase/SDKDriverBaseC.h"

void SDKDriverBaseC::BeginTagValueCache() {
    for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
        entry.tag->SetValueCacheOn(true);
    }
    m_TagRegistry.m_bCache = true;
}

void SDKDriverBaseC::EndTagValueCache() {
    for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
        entry.tag->SetValueCacheOn(false);
    }
    m_TagRegistry.m_bCache = false;
}

void SDKDriverBaseC::FlushTagValueCache() {
    for (const TagListEntry& entry : m_TagRegistry.m_TagList) {
        entry.tag->InvalidateValueCache();
    }
}
