// The line-order fix-up layer of the scan queue: a scanner that sends a colour window's plane
// lines out of order marks each data message with a plane word, and this layer puts the lines
// back in order. Red, green and blue lines (words 1, 2, 3) are held until one of each colour is
// there and then leave as a red-green-blue triple; lines with a negative word are deferred, and
// lines with words 5 to 8 are put aside in a side queue, until a window ends that got no data of
// its own: those lines are then replayed ahead of its window done. Words 0 and 4 pass unchanged,
// which is what every data message of a scanner without line-order work carries.
//
// The layers run on the reader's thread only; none of this layer's queues needs a lock. Messages
// still held when the layer is destroyed are deleted with it.
#pragma once

#include <windows.h>

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

#include "fixup/transforms/FixUpLineOrder.h"
#include "fixup/SDKThresholdQueueC.h"
#include "messages/SDKMsgC.h"

class SDKFixLineOrderQueueC : public SDKThresholdQueueC {
public:
    SDKMsgC* GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) override;

private:
    using MessageQueue = std::deque<std::unique_ptr<SDKMsgC>>;
    // One slot of the colour ring: the red, green and blue message of one line.
    using ColourTriple = std::array<std::unique_ptr<SDKMsgC>, 3>;

    // Answers the message for the reader, or null when the layer kept it.
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    SDKMsgC* WindowDone(std::unique_ptr<SDKMsgC> message);
    // Throws PIX_ERR_PARAM for a plane word without a route; the message is deleted then.
    SDKMsgC* RouteData(std::unique_ptr<SDKMsgC> message);
    void StoreColour(int colour, std::unique_ptr<SDKMsgC> message);
    void GrowColourRing();
    void ClearColourRing();
    // An error or the scan done: what the layer holds of the window is dropped.
    void DropWindow();

    MessageQueue m_output;
    MessageQueue m_deferred;
    std::array<MessageQueue, FixUpLineOrderSideQueues> m_sideQueues;
    bool m_newWindow = false;
    // A window done held back while the deferred queue, or one side queue, is replayed first.
    std::unique_ptr<SDKMsgC> m_deferredReplayEnd;
    std::unique_ptr<SDKMsgC> m_sideReplayEnd;
    std::size_t m_sideReplayQueue = 0;
    // Pending triples; the ring's capacity is its size.
    std::vector<ColourTriple> m_colourRing;
    std::size_t m_colourRingStart = 0;
    std::array<std::size_t, 3> m_colourPending{};
};
