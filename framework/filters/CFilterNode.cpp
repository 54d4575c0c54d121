// A node of the filter chain.
#include "filters/CFilterNode.h"

#include "messages/SDKMsgC.h"
#include "queues/MaxCountSemaphore.h"
#include "queues/TakeWithoutWaiting.h"

CFilterNode::CFilterNode(std::unique_ptr<CBaseFilter> filter) : m_pFilter(std::move(filter)) {
    m_Queue.SetMaxBytes(MaxCountSemaphore::NoLimit);
}

CFilterNode::~CFilterNode() {
    // The filter (and its thread) goes first: no one writes the queue while it is emptied.
    m_pFilter.reset();
    while (SDKMsgC* message = TakeWithoutWaiting(m_Queue)) {
        delete message;
    }
}
