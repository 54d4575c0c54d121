// Line-order fix-up layer: colour lines regrouped into red-green-blue triples, deferred and
// side-queue lines replayed at the end of a window without data of its own.
#include "fixup/SDKFixLineOrderQueueC.h"

#include <algorithm>
#include <cstdint>

#include "fixup/transforms/FixUpDataMessages.h"
#include "IsisDefinitions.h"
#include "messages/SDKMsgDataC.h"
#include "debuglog/SDKDebugLogC.h"

namespace {

// Lines that arrive out of order wait in three kinds of store: the colour ring, the deferred queue
// and the side queues. GetBuffer empties m_output first, then continues a replay if a held window
// done marks one, and reads the queue below only when neither has anything to give. Fresh and
// replayed messages both go through Process, so a replayed colour line still joins its triple. The
// ring is cleared at window boundaries, while deferred and side lines outlive the window they came
// in.
std::unique_ptr<SDKMsgC> PopFront(std::deque<std::unique_ptr<SDKMsgC>>& queue) {
    std::unique_ptr<SDKMsgC> first = std::move(queue.front());
    queue.pop_front();
    return first;
}

}  // namespace

SDKMsgC* SDKFixLineOrderQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield,
                                          DWORD category) {
    for (;;) {
        if (!m_output.empty()) {
            return PopFront(m_output).release();
        }
        // A held window done leaves as it is once its replay is over; it was processed already.
        std::unique_ptr<SDKMsgC> message;
        // While a replay end is set nothing is read from below, so no new window can mix with the
        // replayed lines and at most one replay runs at a time.
        if (m_deferredReplayEnd) {
            if (m_deferred.empty()) {
                return m_deferredReplayEnd.release();
            }
            message = PopFront(m_deferred);
        } else if (m_sideReplayEnd) {
            auto& side = m_sideQueues[m_sideReplayQueue];
            if (side.empty()) {
                return m_sideReplayEnd.release();
            }
            message = PopFront(side);
        } else {
            message.reset(SDKThresholdQueueC::GetBuffer(timeoutMilliseconds, yield, category));
            if (!message) {
                return nullptr;
            }
        }
        // Null means the layer kept the message; the loop goes round again because that message
        // may have put a finished triple into m_output.
        if (SDKMsgC* answer = Process(std::move(message))) {
            return answer;
        }
    }
}

SDKMsgC* SDKFixLineOrderQueueC::Process(std::unique_ptr<SDKMsgC> message) {
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            m_newWindow = true;
            ClearColourRing();
            break;
        case SDK_MSG_WINDOW_DONE:
            return WindowDone(std::move(message));
        case SDK_MSG_DATA:
            // A line that is only put aside also counts as data, so a window made of deferred
            // lines ends normally and its lines wait for a later window without data.
            m_newWindow = false;
            return RouteData(std::move(message));
        case SDK_MSG_ERROR:
        case SDK_MSG_SCAN_DONE:
            if (FixUpDropsWindow(*message)) {
                DropWindow();
            }
            break;
        default:
            break;
    }
    return message.release();
}

SDKMsgC* SDKFixLineOrderQueueC::WindowDone(std::unique_ptr<SDKMsgC> message) {
    // Read before the flag is reset: it is still set only if no data message came since the window
    // start.
    const bool withoutData = m_newWindow;
    m_newWindow = false;
    ClearColourRing();
    if (!withoutData) {
        return message.release();
    }
    // A window without data of its own ends after the lines put aside so far.
    const auto side = std::find_if(m_sideQueues.begin(), m_sideQueues.end(),
                                   [](const MessageQueue& queue) { return !queue.empty(); });
    // One empty window replays one queue. With lines in side queues 1 and 3 and in m_deferred, the
    // first such window done releases queue 1, the next queue 3 and the one after that the
    // deferred lines. If nothing waits at all, the deferred branch finds its queue empty and the
    // window done leaves at once.
    if (side != m_sideQueues.end()) {
        m_sideReplayQueue = static_cast<std::size_t>(side - m_sideQueues.begin());
        m_sideReplayEnd = std::move(message);
    } else {
        m_deferredReplayEnd = std::move(message);
    }
    return nullptr;
}

SDKMsgC* SDKFixLineOrderQueueC::RouteData(std::unique_ptr<SDKMsgC> message) {
    auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
    const FixUpLineOrderTarget target = FixUpLineOrderRouteOf(data->GetPlane());
    // The new plane word is written before the message is stored, so a replayed line is routed by
    // this word on its second pass and not by the one the scanner sent.
    data->SetPlane(target.planeWord);
    switch (target.route) {
        case FixUpLineOrderRoute::Deferred:
            m_deferred.push_back(std::move(message));
            return nullptr;
        case FixUpLineOrderRoute::Colour:
            StoreColour(target.planeWord, std::move(message));
            return nullptr;
        case FixUpLineOrderRoute::SideQueue:
            m_sideQueues[static_cast<std::size_t>(target.sideQueue)].push_back(std::move(message));
            return nullptr;
        case FixUpLineOrderRoute::PassOn:
            break;
    }
    return message.release();
}

// `colour` is the plane word: 1 red, 2 green, 3 blue.
void SDKFixLineOrderQueueC::StoreColour(int colour, std::unique_ptr<SDKMsgC> message) {
    const auto index = static_cast<std::size_t>(colour - 1);
    std::size_t& pending = m_colourPending[index];
    // Room must exist before the slot is computed. The first line finds size 0 and pending 0, so
    // the ring grows to 8 slots, which also keeps the modulo below from dividing by zero.
    if (m_colourRing.size() <= pending) {
        GrowColourRing();
    }
    // Pending counts are offsets from the start slot: with 8 slots, start 6 and 3 reds pending,
    // the next red goes to slot (6 + 3) % 8 = 1.
    m_colourRing[(m_colourRingStart + pending) % m_colourRing.size()][index] = std::move(message);
    ++pending;
    // Only the colour just stored can complete a triple, so at most one leaves per message.
    if (std::all_of(m_colourPending.begin(), m_colourPending.end(),
                    [](std::size_t count) { return count != 0; })) {
        for (auto& line : m_colourRing[m_colourRingStart]) {
            m_output.push_back(std::move(line));
        }
        // The start moves on by one, so every count drops by one to keep pointing at the same free
        // slot.
        for (auto& count : m_colourPending) {
            --count;
        }
        m_colourRingStart = (m_colourRingStart + 1) % m_colourRing.size();
    }
}

// The pending triples keep their order: the oldest lands in slot 0.
void SDKFixLineOrderQueueC::GrowColourRing() {
    const std::size_t capacity = m_colourRing.size();
    std::vector<ColourTriple> grown(2 * capacity + 8);
    for (std::size_t slot = 0; slot < capacity; ++slot) {
        // Unwraps the ring: with capacity 8 and start 6, old slot 6 moves to 0 and old slot 0 to
        // 2. The pending counts stay valid because they are relative to the start.
        grown[slot] = std::move(m_colourRing[(m_colourRingStart + slot) % capacity]);
    }
    m_colourRing = std::move(grown);
    m_colourRingStart = 0;
}

void SDKFixLineOrderQueueC::ClearColourRing() {
    for (std::size_t slot = 0; slot < m_colourRing.size(); ++slot) {
        for (std::size_t colour = 0; colour < m_colourRing[slot].size(); ++colour) {
            if (const SDKMsgC* message = m_colourRing[slot][colour].get()) {
                // The log line shows the low 32 bits of the address, as it always has.
                SDKDebugPrint(SDK_DEBUG_EVERY_CATEGORY, "cleaning up m_anRGBMsgs[%d][j=%d]=0x%x\n",
                              static_cast<int>(colour), static_cast<int>(slot),
                              static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(message)));
            }
        }
    }
    // Replacing the vector deletes the messages still waiting for their other colours. The start
    // and the counts must be reset with it, or StoreColour would take empty slots for pending
    // lines.
    m_colourRing = std::vector<ColourTriple>();
    m_colourRingStart = 0;
    m_colourPending.fill(0);
}

void SDKFixLineOrderQueueC::DropWindow() {
    m_output.clear();
    m_deferred.clear();
    m_deferredReplayEnd.reset();
    ClearColourRing();
}
