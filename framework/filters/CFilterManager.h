// The chain of page filters a driver sets up for a scan: each filter runs in a thread of its own
// and reads the queue of the node before it (the first reads the chain's input queue); the
// chain's output is the last node's queue. An empty chain answers its input as its output.
#pragma once

#include <windows.h>

#include <memory>

#include "filters/CFilterNode.h"

class CFilterManager {
public:
    CFilterManager() = default;
    CFilterManager(const CFilterManager&) = delete;
    CFilterManager& operator=(const CFilterManager&) = delete;

    // Virtual operations, in their fixed order.
    virtual ~CFilterManager();
    // Takes the filter over and appends it at the end of the chain.
    virtual void AddFilter(CBaseFilter* filter);
    // Tells the run-time module that filters start, then starts every filter's thread in order.
    virtual void StartAll();
    virtual void WaitAll();
    // Waits for every filter, then deletes the nodes with what their queues still hold.
    virtual void DeleteAll();
    virtual SDKQueueC* GetOutputQueue();
    virtual void SetInputQueue(SDKQueueC* queue);
    virtual LONG GetFilterCount();
    virtual void SetUserWord(LONG_PTR value);
    virtual LONG_PTR GetUserWord();

private:
    CFilterNode* LastNode() const;

    std::unique_ptr<CFilterNode> m_pFirst;
    SDKQueueC* m_pInput = nullptr;
    LONG_PTR m_UserWord = 0;
};
