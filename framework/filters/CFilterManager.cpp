// The filter chain: adding, starting, waiting for and deleting filters.
#include "filters/CFilterManager.h"

#include "IsisRuntimeOrdinals.h"
#include "runtime/IsisRuntime.h"

// Links filters into a chain in which each node owns a filter and the queue that filter writes.
// AddFilter does the wiring, StartAll and WaitAll walk the chain from its head, and DeleteAll,
// which the destructor also uses, waits before it frees anything. The input queue is only pointed
// to, never deleted.
CFilterManager::~CFilterManager() {
    DeleteAll();
}

CFilterNode* CFilterManager::LastNode() const {
    CFilterNode* node = m_pFirst.get();
    while (node != nullptr && node->Next() != nullptr) {
        node = node->Next();
    }
    return node;
}

void CFilterManager::AddFilter(CBaseFilter* filter) {
    if (filter == nullptr) {
        return;
    }
    auto node = std::make_unique<CFilterNode>(std::unique_ptr<CBaseFilter>(filter));
    CFilterNode* last = LastNode();
    // With filters A and B added in turn, A reads the chain's input and B reads A's node queue.
    // The input pointer is handed over here, so SetInputQueue must come before the first
    // AddFilter.
    filter->SetInputQueue(last != nullptr ? &last->Queue() : m_pInput);
    filter->SetOutputQueue(&node->Queue());
    if (last != nullptr) {
        last->SetNext(std::move(node));
    } else {
        m_pFirst = std::move(node);
    }
}

void CFilterManager::StartAll() {
    if (auto notice =
            IsisRuntime::Entry<IsisModuleFunction>(IsisRuntimeOrdinal::FilterStartNotice)) {
        notice();
    }
    for (CFilterNode* node = m_pFirst.get(); node != nullptr; node = node->Next()) {
        node->Filter().StartThread();
    }
}

void CFilterManager::WaitAll() {
    for (CFilterNode* node = m_pFirst.get(); node != nullptr; node = node->Next()) {
        node->Filter().WaitThread();
    }
}

void CFilterManager::DeleteAll() {
    // All threads must end first, because a filter reads the queue inside the node before it,
    // which is freed earlier.
    WaitAll();
    // Node by node, so that a long chain never recurses through its destructors.
    while (m_pFirst) {
        // Detaches the rest before the head is destroyed: for A, B, C, the next line frees A alone
        // and B becomes the head.
        std::unique_ptr<CFilterNode> next = m_pFirst->TakeNext();
        m_pFirst = std::move(next);
    }
}

SDKQueueC* CFilterManager::GetOutputQueue() {
    CFilterNode* last = LastNode();
    return last != nullptr ? &last->Queue() : m_pInput;
}

void CFilterManager::SetInputQueue(SDKQueueC* queue) {
    m_pInput = queue;
}

LONG CFilterManager::GetFilterCount() {
    LONG count = 0;
    for (CFilterNode* node = m_pFirst.get(); node != nullptr; node = node->Next()) {
        ++count;
    }
    return count;
}

void CFilterManager::SetUserWord(LONG_PTR value) {
    m_UserWord = value;
}

LONG_PTR CFilterManager::GetUserWord() {
    return m_UserWord;
}
