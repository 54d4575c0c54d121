// The lowest fix-up layer of the scan queue: it holds a window's start and the tags before the
// window's first data until that data (or the window done) arrives, so that an error raised
// before any data replaces the whole window: the reader then sees the error alone. It also
// discards a page on request (tag 30781) until the next page, releasing the discarded window's
// place in the pages-ahead limit.
//
// The layers run on the reader's thread only; the hold queue needs no lock. Messages still held
// when the layer is destroyed are deleted with it.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>

#include "messages/SDKMsgC.h"
#include "queues/SDKScanQueueC.h"
#include "IsisTagNumbers.h"

class SDKDeferErrorQueueC : public SDKScanQueueC {
public:
    // Private control tags of this layer.
    static constexpr WORD HoldTag = IsisTag::DeferErrorHold;
    static constexpr WORD DiscardTag = IsisTag::DeferErrorDiscard;

    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    // Answers the message for the reader, or null when it was held or deleted.
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    SDKMsgC* HoldOrPass(std::unique_ptr<SDKMsgC> message);
    void Hold(std::unique_ptr<SDKMsgC> message) { m_held.push_back(std::move(message)); }

    std::deque<std::unique_ptr<SDKMsgC>> m_held;
    bool m_holding = false;
    bool m_discarding = false;
};
