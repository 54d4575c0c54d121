// The common walk of the converting fix-up layers.
#include "fixup/transforms/FixUpWindowLayer.h"

#include "fixup/transforms/FixUpDataMessages.h"
#include "IsisDefinitions.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"

// Takes ownership of the message. Falling out of the switch hands it on to the caller as a raw
// pointer; returning null means it was consumed or its results wait in output_.
SDKMsgC* FixUpWindowLayer::Process(std::unique_ptr<SDKMsgC> message) {
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            // The decision to convert waits for the first data message, so that tags arriving
            // after the window start still count.
            newWindow_ = true;
            active_ = false;
            converted_.clear();
            break;
        case SDK_MSG_TAG_LONG: {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
            if (!TakeTag(tag->GetTag(), static_cast<LONG>(tag->GetValue()))) {
                return nullptr;
            }
            break;
        }
        case SDK_MSG_DATA: {
            if (newWindow_) {
                newWindow_ = false;
                active_ = conversion_.StartWindow(format_, output_);
            }
            if (!active_) {
                break;
            }
            auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
            conversion_.Convert(std::span(data->GetPtr(), data->GetSize()), converted_);
            FixUpQueueData(converted_, conversion_.OutputLineBytes(), false, output_);
            return nullptr;
        }
        case SDK_MSG_WINDOW_DONE:
            conversion_.WindowDone();
            if (active_) {
                conversion_.Finish(converted_);
                FixUpQueueData(converted_, conversion_.OutputLineBytes(), true, output_);
            }
            // The done message goes through the queue, behind the last converted data; returning
            // it directly would let it overtake them.
            output_.push_back(std::move(message));
            return nullptr;
        case SDK_MSG_ERROR:
        case SDK_MSG_SCAN_DONE:
            // Dropping clears the queue first, so the reader gets this message without stale
            // window data before it.
            if (FixUpDropsWindow(*message)) {
                DropWindow();
            }
            break;
        default:
            break;
    }
    return message.release();
}

bool FixUpWindowLayer::TakeTag(WORD tag, LONG value) {
    // The conversion is asked only about tags that the format does not claim.
    return format_.Watch(tag, value) || conversion_.TakeTag(tag, value);
}

void FixUpWindowLayer::DropWindow() {
    output_.clear();
    converted_.clear();
    active_ = false;
}
