// A small set of values kept as a singly linked list, newest first: one of the two lists in
// which an application narrows a tag's choices. Rationals are one value when their cross
// products agree (1/2 and 2/4); text items are one value when their texts are equal byte for
// byte, whatever their numbers.
#pragma once

#include <windows.h>

#include <cstring>
#include <memory>
#include <utility>

#include "tags/values/SDKAsciiChoiceItemC.h"
#include "tags/values/SDKRatC.h"

inline bool IsSameChoiceValue(const SDKRatC& a, const SDKRatC& b) {
    return a == b;
}

inline bool IsSameChoiceValue(const SDKAsciiChoiceItemC& a, const SDKAsciiChoiceItemC& b) {
    return std::strcmp(a.text, b.text) == 0;
}

template <class T>
class CNodeList;

template <class T>
class CNode {
public:
    explicit CNode(const T& value) : m_Value(value) {}
    CNode(const CNode&) = delete;
    CNode& operator=(const CNode&) = delete;
    // Deleting a node deletes the nodes after it, one at a time, so that a long chain cannot
    // exhaust the stack.
    virtual ~CNode() {
        std::unique_ptr<CNode> next = std::move(m_pNext);
        while (next != nullptr) {
            next = std::move(next->m_pNext);
        }
    }

    T GetValue() const { return m_Value; }
    CNode* GetNext() const { return m_pNext.get(); }

private:
    friend class CNodeList<T>;

    T m_Value;
    std::unique_ptr<CNode> m_pNext;
};

template <class T>
class CNodeList {
public:
    CNodeList() = default;
    CNodeList(const CNodeList&) = delete;
    CNodeList& operator=(const CNodeList&) = delete;
    virtual ~CNodeList() = default;

    // A value already held is not added again.
    virtual void Add(const T& value) {
        if (Contains(value)) {
            return;
        }
        auto node = std::make_unique<CNode<T>>(value);
        node->m_pNext = std::move(m_pHead);
        m_pHead = std::move(node);
        ++m_lCount;
    }

    virtual void Remove(const T& value) {
        std::unique_ptr<CNode<T>>* link = &m_pHead;
        while (*link != nullptr) {
            if (IsSameChoiceValue((*link)->m_Value, value)) {
                std::unique_ptr<CNode<T>> removed = std::move(*link);
                *link = std::move(removed->m_pNext);
                --m_lCount;
            } else {
                link = &(*link)->m_pNext;
            }
        }
    }

    virtual void Clear() {
        m_pHead.reset();
        m_lCount = 0;
    }

    virtual bool Contains(const T& value) const {
        for (const CNode<T>* node = m_pHead.get(); node != nullptr; node = node->GetNext()) {
            if (IsSameChoiceValue(node->m_Value, value)) {
                return true;
            }
        }
        return false;
    }

    bool IsEmpty() const { return m_pHead == nullptr; }
    CNode<T>* GetHead() const { return m_pHead.get(); }
    LONG GetCount() const { return m_lCount; }

private:
    std::unique_ptr<CNode<T>> m_pHead;
    LONG m_lCount = 0;
};
