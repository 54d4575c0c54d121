// The root of the image-library wrappers: what a wrapper asks of the scan side (a pre-made page
// under its tag, described by a page request record) and the borrowing of that page from the
// page's list. A borrowed page is given back (its tag released) when the wrapper goes; the
// wrapper never deletes it.
#pragma once

#include <windows.h>

#include "imaging/params/KeyedIntListC.h"

class CFilterParams;
class CImageInfo;

class CFilterImageHolder {
public:
    CFilterImageHolder() = default;
    virtual ~CFilterImageHolder();
    CFilterImageHolder(const CFilterImageHolder&) = delete;
    CFilterImageHolder& operator=(const CFilterImageHolder&) = delete;

    virtual bool NeedsFilterImage() const { return false; }
    // The page request record: every word 0, then words 2 to 9 and 18 to 21 -1 (not
    // requested). A fresh record per call, so that wrappers and threads never share one.
    virtual FilterPageRequest IpDefaultParam() const;
    virtual LONG GetFilterTag() const { return 0; }

    // The page to work on: the list's front page for GetFilterTag, borrowed, or `defaultImage`
    // when there is no list or no such page.
    CImageInfo* AttachFilterImage(CFilterParams* list, CImageInfo* defaultImage);
    CImageInfo* GetFilterImage() const { return m_pFilterImage; }
    bool IsAttached() const { return m_bAttached; }

private:
    CImageInfo* m_pFilterImage = nullptr;
    CFilterParams* m_pFilterParams = nullptr;
    bool m_bAttached = false;
    LONG m_lFilterTag = 0;
};

// Every word 0, then words 2 to 9 and 18 to 21 -1.
FilterPageRequest DefaultPageRequest();
// The request record of the wrappers that ask for a one-bit, one-sample page at `resolution`
// dpi (words 2 and 3 = 1, 5 and 6 = resolution, 7 = 0).
FilterPageRequest OneBitPageRequest(LONG resolution);
