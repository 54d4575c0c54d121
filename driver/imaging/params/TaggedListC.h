// The driver's doubly linked list of one datum per node (a pointer or an integer): head, tail
// and count. A node that cannot be allocated is an out-of-memory error (-4500), never a datum
// dropped in silence. Destruction unlinks every node and leaves the data alone.
#pragma once

#include <windows.h>

#include <new>

#include "IsisErrorCodes.h"

template <class Datum>
class TaggedListC {
public:
    struct Node {
        Node* pPrev = nullptr;
        Node* pNext = nullptr;
        Datum tData{};
    };

    TaggedListC() = default;
    virtual ~TaggedListC() {
        while (m_pTail != nullptr) {
            RemoveNode(m_pTail);
        }
    }
    TaggedListC(const TaggedListC&) = delete;
    TaggedListC& operator=(const TaggedListC&) = delete;

    virtual LONG GetCount() const { return m_lCount; }
    virtual bool IsEmpty() const { return GetCount() == 0; }

    // A new node after the tail; the datum. Throws -4500 when no node can be allocated.
    Datum AddTail(Datum datum) {
        Node* node = NewNode(datum);
        node->pPrev = m_pTail;
        if (m_pTail != nullptr) {
            m_pTail->pNext = node;
        } else {
            m_pHead = node;
        }
        m_pTail = node;
        ++m_lCount;
        return datum;
    }
    // A new node before the head; the datum. Throws -4500 when no node can be allocated.
    Datum AddHead(Datum datum) {
        Node* node = NewNode(datum);
        node->pNext = m_pHead;
        if (m_pHead != nullptr) {
            m_pHead->pPrev = node;
        } else {
            m_pTail = node;
        }
        m_pHead = node;
        ++m_lCount;
        return datum;
    }
    // Unlinks and frees `node` (a node of this list); nothing when the list is empty.
    void RemoveNode(Node* node) {
        if (m_lCount == 0 || node == nullptr) {
            return;
        }
        (node->pPrev != nullptr ? node->pPrev->pNext : m_pHead) = node->pNext;
        (node->pNext != nullptr ? node->pNext->pPrev : m_pTail) = node->pPrev;
        delete node;
        --m_lCount;
    }
    Node* GetHeadNode() const { return m_pHead; }
    Node* GetTailNode() const { return m_pTail; }
    // The n-th node from the head; null past the end.
    Node* GetAt(LONG n) const {
        Node* node = m_pHead;
        for (; node != nullptr && n > 0; --n) {
            node = node->pNext;
        }
        return n < 0 ? nullptr : node;
    }

private:
    static Node* NewNode(Datum datum) {
        try {
            return new Node{nullptr, nullptr, datum};
        } catch (const std::bad_alloc&) {
            throw PIX_ERR_NOMEM;
        }
    }

    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    LONG m_lCount = 0;
};
