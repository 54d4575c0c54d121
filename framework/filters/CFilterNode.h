// One place in the filter manager's chain: the filter it owns and the queue that filter writes,
// which the next node's filter reads. The queue has no byte limit, so neighbouring filters never
// hold each other.
#pragma once

#include <memory>

#include "filters/CBaseFilter.h"
#include "queues/SDKMaxByteQueueC.h"

class CFilterNode {
public:
    explicit CFilterNode(std::unique_ptr<CBaseFilter> filter);
    CFilterNode(const CFilterNode&) = delete;
    CFilterNode& operator=(const CFilterNode&) = delete;
    // Deletes the messages still queued, then the filter.
    ~CFilterNode();

    CBaseFilter& Filter() { return *m_pFilter; }
    SDKMaxByteQueueC& Queue() { return m_Queue; }
    CFilterNode* Next() const { return m_pNext.get(); }
    void SetNext(std::unique_ptr<CFilterNode> next) { m_pNext = std::move(next); }
    std::unique_ptr<CFilterNode> TakeNext() { return std::move(m_pNext); }

private:
    SDKMaxByteQueueC m_Queue;
    std::unique_ptr<CBaseFilter> m_pFilter;
    std::unique_ptr<CFilterNode> m_pNext;
};
