// Window deferral and page discarding of the scan queue.
#include "fixup/SDKDeferErrorQueueC.h"

#include "IsisDefinitions.h"
#include "messages/SDKMsgTagC.h"

SDKMsgC* SDKDeferErrorQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield,
                                        DWORD category) {
    for (;;) {
        // Held messages go out first and in order, but only once holding has ended. A new message
        // is therefore fetched only while holding is on or the hold queue is empty, a rule Process
        // relies on.
        if (!m_holding && !m_held.empty()) {
            SDKMsgC* first = m_held.front().release();
            m_held.pop_front();
            return first;
        }
        std::unique_ptr<SDKMsgC> message(
            SDKScanQueueC::GetBuffer(timeoutMilliseconds, yield, category));
        // Nothing came from below: the reader gets null, and messages held so far wait for a later
        // call.
        if (!message) {
            return nullptr;
        }
        // A null here means the message was held or dropped, so the loop goes round again and may
        // now release held messages.
        if (SDKMsgC* answer = Process(std::move(message))) {
            return answer;
        }
    }
}

SDKMsgC* SDKDeferErrorQueueC::Process(std::unique_ptr<SDKMsgC> message) {
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            // For a window start, a tag and data in turn, the first two are held, the data ends
            // the holding and joins them, and GetBuffer then hands out all three in that order.
            m_holding = true;
            return HoldOrPass(std::move(message));
        case SDK_MSG_TAG_LONG: {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
            // The request itself never reaches the reader. Turning it on also deletes what is
            // already held, so the reader does not see the start of the discarded window.
            if (tag->GetTag() == DiscardTag) {
                m_discarding = tag->GetValue() != 0;
                if (m_discarding) {
                    m_held.clear();
                }
                return nullptr;
            }
            if (tag->GetTag() == HoldTag) {
                m_holding = true;
            }
            return HoldOrPass(std::move(message));
        }
        case SDK_MSG_DATA:
            if (!m_discarding) {
                // The data is queued rather than answered directly, because the window start and
                // tags held before it must leave first.
                m_holding = false;
                Hold(std::move(message));
            }
            return nullptr;
        case SDK_MSG_WINDOW_DONE:
            if (m_discarding) {
                // The discarded window no longer counts as scanned ahead.
                FinishedWindow();
            } else {
                m_holding = false;
                Hold(std::move(message));
            }
            return nullptr;
        case SDK_MSG_ERROR: {
            const LONG code = static_cast<const SDKMsgErrorC*>(message.get())->GetCode();
            if (code == PIX_ERR_BATCHSEP && m_holding) {
                // The separator keeps the window start and tags before it, in order.
                Hold(std::move(message));
                m_holding = false;
                return nullptr;
            }
            // When holding is off the hold queue is empty at this point, so an error after the
            // first data is answered at once and overtakes nothing. Errors pass even while a page
            // is being discarded.
            if (m_holding) {
                // The window never got data: the error replaces it.
                m_held.clear();
                m_holding = false;
            }
            return message.release();
        }
        case SDK_MSG_SCAN_DONE:
            // The end of the scan releases what is held and lines up behind it, also while a page
            // is being discarded.
            m_holding = false;
            Hold(std::move(message));
            return nullptr;
        case SDK_MSG_NEXTPAGE:
            // The next-page message that ends a discard is swallowed with the page. Holding is
            // reset too, since a window start in the discarded page may have switched it on.
            if (m_discarding) {
                m_discarding = false;
                m_holding = false;
                return nullptr;
            }
            return message.release();
        default:
            return HoldOrPass(std::move(message));
    }
}

SDKMsgC* SDKDeferErrorQueueC::HoldOrPass(std::unique_ptr<SDKMsgC> message) {
    // Returning null here deletes the message, as the pointer still owns it.
    if (m_discarding) {
        return nullptr;
    }
    if (m_holding) {
        Hold(std::move(message));
        return nullptr;
    }
    return message.release();
}
