// The page request record and the borrowing of pre-made pages.
#include "imaging/wrappers/CFilterImageHolder.h"

#include <cassert>

#include "imaging/params/CFilterParams.h"

// Holds a wrapper's claim on a borrowed page: attaching records the page, list and tag together,
// and destruction releases that tag, so the list must outlive the holder. Falling back to the
// default image records nothing, so nothing is released for it.
CFilterImageHolder::~CFilterImageHolder() {
    if (m_bAttached && m_pFilterParams != nullptr) {
        m_pFilterParams->Release(m_lFilterTag);
    }
}

FilterPageRequest DefaultPageRequest() {
    FilterPageRequest record;
    for (int word = 2; word <= 9; ++word) {
        record.Word(word) = -1;
    }
    for (int word = 18; word <= 21; ++word) {
        record.Word(word) = -1;
    }
    return record;
}

FilterPageRequest CFilterImageHolder::IpDefaultParam() const {
    return DefaultPageRequest();
}

CImageInfo* CFilterImageHolder::AttachFilterImage(CFilterParams* list, CImageInfo* defaultImage) {
    assert(m_pFilterImage == nullptr && "m_pFilterImage == NULL");
    if (list == nullptr) {
        return defaultImage;
    }
    CImageInfo* page = list->GetPage(GetFilterTag(), 0);
    if (page == nullptr) {
        return defaultImage;
    }
    m_pFilterImage = page;
    m_pFilterParams = list;
    // The destructor needs this stored tag: by then the derived part is gone, and calling
    // GetFilterTag there would give the base's 0.
    m_lFilterTag = GetFilterTag();
    m_bAttached = true;
    return page;
}

FilterPageRequest OneBitPageRequest(LONG resolution) {
    FilterPageRequest record = DefaultPageRequest();
    record.Word(2) = 1;
    record.Word(3) = 1;
    record.Word(5) = resolution;
    record.Word(6) = resolution;
    record.Word(7) = 0;
    return record;
}
