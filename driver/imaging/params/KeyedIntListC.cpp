// An entry of the pre-made page list: its tags and the pages it owns.
#include "imaging/params/KeyedIntListC.h"

#include "image/CImageInfo.h"
#include "logs/DriverLog.h"

namespace {

// An entry owns its two pages through raw pointers, and the destructor, SetPages and DeletePages
// are where they are deleted. Front and back must be separate objects, since each side is deleted
// on its own. The tags are plain numbers in a list that frees its own nodes.
unsigned EntryLogAddress(const void* pointer) {
    return static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pointer));
}

}  // namespace

KeyedIntListC::~KeyedIntListC() {
    if (m_Param.pPage != nullptr) {
        DriverLogPrintf("FilterProcess(4942) : delete m_Param.pPage 0x%08x",
                        EntryLogAddress(m_Param.pPage));
        delete m_Param.pPage;
    }
    if (m_Param.pPageBack != nullptr) {
        DriverLogPrintf("FilterProcess(4943) : delete m_Param.pPageBack 0x%08x",
                        EntryLogAddress(m_Param.pPageBack));
        delete m_Param.pPageBack;
    }
}

bool KeyedIntListC::Contains(LONG tag) const {
    for (auto* node = m_Tags.GetHeadNode(); node != nullptr; node = node->pNext) {
        if (node->tData == tag) {
            return true;
        }
    }
    return false;
}

bool KeyedIntListC::Remove(LONG tag) {
    for (auto* node = m_Tags.GetHeadNode(); node != nullptr; node = node->pNext) {
        if (node->tData == tag) {
            // The node is freed by this call, so the search stops at once; a second node with the
            // same tag stays listed.
            m_Tags.RemoveNode(node);
            return true;
        }
    }
    return false;
}

void KeyedIntListC::SetPages(CImageInfo* front, CImageInfo* back) {
    // Null leaves the side as it was. The comparison with the current page matters: attaching the
    // same page again would otherwise delete it and keep a dangling pointer.
    if (front != nullptr && front != m_Param.pPage) {
        delete m_Param.pPage;
        m_Param.pPage = front;
    }
    if (back != nullptr && back != m_Param.pPageBack) {
        delete m_Param.pPageBack;
        m_Param.pPageBack = back;
    }
}

void KeyedIntListC::DeletePages(bool front, bool back) {
    if (front) {
        delete m_Param.pPage;
        // Null marks the side as empty, so the destructor or a later SetPages does not delete the
        // page twice.
        m_Param.pPage = nullptr;
    }
    if (back) {
        delete m_Param.pPageBack;
        m_Param.pPageBack = nullptr;
    }
}
