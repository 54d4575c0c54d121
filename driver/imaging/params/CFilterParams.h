// The per-page list of pre-made pages. Before a page is scanned, each wrapper that needs a
// reduced copy of the page (a one-bit 100 dpi page for hole removal, for example) files its
// request record under its tag; equal records share one entry. The scan side attaches a front
// and a back page to each entry; the wrappers borrow them by tag during filtering and release
// the tag when done. An entry is deleted, with its pages, once its last tag is released.
#pragma once

#include <windows.h>

#include "imaging/params/KeyedIntListC.h"
#include "imaging/params/TaggedListC.h"

class CFilterImageHolder;

class CFilterParams : public TaggedListC<KeyedIntListC*> {
public:
    CFilterParams() = default;
    // Deletes every entry and so every attached page.
    ~CFilterParams() override { RemoveAll(); }

    // Files the wrapper's request when it needs a pre-made page; what AddRequest answers, else
    // null.
    KeyedIntListC* AddRequester(CFilterImageHolder& wrapper);
    // Appends the tag to the entry with an equal record, or to a new entry at the tail. The
    // entry; null for a zero tag. Throws -4500 when memory runs out (nothing is then added).
    KeyedIntListC* AddRequest(const FilterPageRequest& record, LONG tag);
    Node* FindByRequest(const FilterPageRequest& record) const;
    Node* FindNodeByTag(LONG tag) const;
    KeyedIntListC* FindByTag(LONG tag) const;
    bool Contains(LONG tag) const { return FindNodeByTag(tag) != nullptr; }
    // The front (side 0) or back page of the entry for the tag; null when none lists it.
    CImageInfo* GetPage(LONG tag, int side) const;
    // Removes the tag from the first entry that lists it; deletes the entry when no tag is left.
    // Whether a tag was removed.
    bool Release(LONG tag);

    // Positional access; n must be below the count (else null / false / 0 / nothing).
    KeyedIntListC* GetAt(LONG n) const;
    CImageInfo* GetPageAt(LONG n, int side) const;
    bool HasFrontPage(LONG n) const;
    bool EntryServes(LONG n, LONG tag) const;
    LONG GetIndexCount(LONG n) const;
    const TaggedListC<LONG>* GetTagListAt(LONG n) const;
    void SetPages(LONG n, CImageInfo* front, CImageInfo* back);
    void SetPagesForTag(LONG tag, CImageInfo* front, CImageInfo* back);
    void DeletePagesAt(LONG n, bool deleteFront, bool deleteBack);
    void RemoveAll();
};
