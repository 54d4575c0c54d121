// The per-page list of pre-made pages: filing requests (equal records merge), borrowing by tag,
// releasing, and positional access for the scan side that attaches the pages.
#include "imaging/params/CFilterParams.h"

#include <memory>
#include <new>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/wrappers/CFilterImageHolder.h"
#include "logs/DriverLog.h"

namespace {

// Requests are matched to entries by record; later calls reach the same entries by tag or by
// position. The list nodes hold bare pointers, so the entries are deleted here: by Release when
// the last tag goes, by RemoveAll for whatever is left. Requests must be filed before pages are
// attached, because the comparison includes the page pointers and an entry with pages no longer
// equals a fresh record without them.
unsigned FilterParamsLogAddress(const void* pointer) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pointer));
}

}  // namespace

KeyedIntListC* CFilterParams::AddRequester(CFilterImageHolder& wrapper) {
    if (!wrapper.NeedsFilterImage()) {
        return nullptr;
    }
    return AddRequest(wrapper.IpDefaultParam(), wrapper.GetFilterTag());
}

KeyedIntListC* CFilterParams::AddRequest(const FilterPageRequest& record, LONG tag) {
    if (tag == 0) {
        return nullptr;
    }
    if (Node* node = FindByRequest(record)) {
        // Duplicates are not filtered: a tag filed twice under one record is listed twice and
        // takes two releases.
        node->tData->Add(tag);
        return node->tData;
    }
    // Both Add and AddTail can throw, so the unique_ptr owns the entry until the list holds it;
    // giving it up earlier would leak it on failure.
    std::unique_ptr<KeyedIntListC> entry;
    try {
        entry = std::make_unique<KeyedIntListC>();
    } catch (const std::bad_alloc&) {
        throw PIX_ERR_NOMEM;
    }
    entry->SetKey(record);
    entry->Add(tag);
    AddTail(entry.get());
    return entry.release();
}

CFilterParams::Node* CFilterParams::FindByRequest(const FilterPageRequest& record) const {
    for (Node* node = GetHeadNode(); node != nullptr; node = node->pNext) {
        if (node->tData->KeyEquals(record)) {
            return node;
        }
    }
    return nullptr;
}

// The first match in list order wins, so GetPage and Release agree on the entry if a tag is listed
// in several.
CFilterParams::Node* CFilterParams::FindNodeByTag(LONG tag) const {
    for (Node* node = GetHeadNode(); node != nullptr; node = node->pNext) {
        if (node->tData->Contains(tag)) {
            return node;
        }
    }
    return nullptr;
}

KeyedIntListC* CFilterParams::FindByTag(LONG tag) const {
    Node* node = FindNodeByTag(tag);
    return node != nullptr ? node->tData : nullptr;
}

CImageInfo* CFilterParams::GetPage(LONG tag, int side) const {
    KeyedIntListC* entry = FindByTag(tag);
    return entry != nullptr ? entry->GetPage(side) : nullptr;
}

// With tags 3 and 7 on one entry, Release(3) leaves a count of 1 and the pages stay; Release(7)
// reaches 0 and deletes them, so pages borrowed from the entry must no longer be in use.
bool CFilterParams::Release(LONG tag) {
    for (Node* node = GetHeadNode(); node != nullptr; node = node->pNext) {
        KeyedIntListC* entry = node->tData;
        if (!entry->Remove(tag)) {
            continue;
        }
        if (entry->GetCount() == 0) {
            DriverLogPrintf("FilterProcess(5058) : delete node->tData 0x%08x",
                            FilterParamsLogAddress(entry));
            delete entry;
            // Unlinking does not touch the datum, so the entry may be deleted first. The node is
            // freed here, and the loop must end without reading its pNext.
            RemoveNode(node);
        }
        return true;
    }
    return false;
}

KeyedIntListC* CFilterParams::GetAt(LONG n) const {
    if (n < 0 || n >= GetCount()) {
        return nullptr;
    }
    // The base class has to be named, as a plain GetAt would call this method again without end.
    // The range check guarantees a node to dereference.
    return TaggedListC::GetAt(n)->tData;
}

CImageInfo* CFilterParams::GetPageAt(LONG n, int side) const {
    KeyedIntListC* entry = GetAt(n);
    return entry != nullptr ? entry->GetPage(side) : nullptr;
}

bool CFilterParams::HasFrontPage(LONG n) const {
    return GetPageAt(n, 0) != nullptr;
}

bool CFilterParams::EntryServes(LONG n, LONG tag) const {
    KeyedIntListC* entry = GetAt(n);
    return entry != nullptr && entry->Contains(tag);
}

LONG CFilterParams::GetIndexCount(LONG n) const {
    KeyedIntListC* entry = GetAt(n);
    return entry != nullptr ? entry->GetCount() : 0;
}

const TaggedListC<LONG>* CFilterParams::GetTagListAt(LONG n) const {
    KeyedIntListC* entry = GetAt(n);
    return entry != nullptr ? &entry->GetList() : nullptr;
}

// The entry takes ownership of the pages. If n names no entry, nothing is taken and they stay with
// the caller.
void CFilterParams::SetPages(LONG n, CImageInfo* front, CImageInfo* back) {
    if (KeyedIntListC* entry = GetAt(n)) {
        entry->SetPages(front, back);
    }
}

void CFilterParams::SetPagesForTag(LONG tag, CImageInfo* front, CImageInfo* back) {
    if (KeyedIntListC* entry = FindByTag(tag)) {
        entry->SetPages(front, back);
    }
}

void CFilterParams::DeletePagesAt(LONG n, bool deleteFront, bool deleteBack) {
    KeyedIntListC* entry = GetAt(n);
    if (entry == nullptr) {
        return;
    }
    if (deleteFront && entry->m_Param.pPage != nullptr) {
        DriverLogPrintf("FilterProcess(4973) : delete m_Param.pPage 0x%08x",
                        FilterParamsLogAddress(entry->m_Param.pPage));
    }
    if (deleteBack && entry->m_Param.pPageBack != nullptr) {
        DriverLogPrintf("FilterProcess(4976) : delete m_Param.pPageBack 0x%08x",
                        FilterParamsLogAddress(entry->m_Param.pPageBack));
    }
    // The entry and its tags remain, so a later lookup finds the entry but gets null for a deleted
    // side.
    entry->DeletePages(deleteFront, deleteBack);
}

void CFilterParams::RemoveAll() {
    // The head is fetched anew each round because RemoveNode frees the node. The base destructor
    // would free only nodes, not entries.
    while (Node* node = GetHeadNode()) {
        DriverLogPrintf("FilterProcess(5003) : delete node->tData 0x%08x",
                        FilterParamsLogAddress(node->tData));
        delete node->tData;
        RemoveNode(node);
    }
}
