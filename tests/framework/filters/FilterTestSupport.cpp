// The filter tests' queues and stream descriptions.
#include "filters/FilterTestSupport.h"

#include <string>

UnlimitedQueue::UnlimitedQueue() {
    SetMaxBytes(MaxCountSemaphore::NoLimit);
}

UnlimitedQueue::~UnlimitedQueue() {
    // The vector returned here is dropped at once, so its unique_ptrs delete the messages still
    // queued.
    TakeAll();
}

void UnlimitedQueue::PutAll(std::initializer_list<SDKMsgC*> messages) {
    for (SDKMsgC* message : messages) {
        // The list holds raw heap pointers in the order they are to be read; TakeAll later deletes
        // what it gets back.
        PutBuffer(message);
    }
}

std::vector<std::unique_ptr<SDKMsgC>> UnlimitedQueue::TakeAll() {
    std::vector<std::unique_ptr<SDKMsgC>> messages;
    // Testing IsEmpty first ends the loop without asking an empty queue for a message.
    while (!IsEmpty()) {
        messages.emplace_back(GetBuffer(1, nullptr, 0));
    }
    return messages;
}

std::string Describe(const SDKMsgC& message) {
    switch (message.GetType()) {
        case SDK_MSG_WINDOW_START:
            return "W";
        case SDK_MSG_WINDOW_DONE:
            return "D";
        case SDK_MSG_NEXTPAGE:
            return "N";
        case SDK_MSG_SCAN_DONE:
            return "S";
        case SDK_MSG_ERROR:
            // The downcasts in this switch are unchecked and rely on the type code matching the
            // class; code -4522 gives "E-4522".
            return "E" + std::to_string(static_cast<const SDKMsgErrorC&>(message).GetCode());
        case SDK_MSG_DATA:
            return "data" + std::to_string(static_cast<const SDKMsgDataBaseC&>(message).GetSize());
        case SDK_MSG_TAG_LONG: {
            const auto& tag = static_cast<const SDKMsgTagLongC&>(message);
            return std::to_string(tag.GetTag()) + "=" + std::to_string(tag.GetValue());
        }
        case SDK_MSG_TAG_RAT: {
            const auto& tag = static_cast<const SDKMsgTagRatC&>(message);
            return std::to_string(tag.GetTag()) + "=" + std::to_string(tag.GetNumerator()) + "/" +
                   std::to_string(tag.GetDenominator());
        }
        case SDK_MSG_TAG_ASCII: {
            const auto& tag = static_cast<const SDKMsgTagAsciiC&>(message);
            // The quotes keep an empty text visible, as in 270="", and set the value off from the
            // tag number.
            return std::to_string(tag.GetTag()) + "=\"" + tag.GetValue() + "\"";
        }
        default:
            return "kind" + std::to_string(message.GetType());
    }
}

std::vector<std::string> Describe(const std::vector<std::unique_ptr<SDKMsgC>>& messages) {
    std::vector<std::string> texts;
    for (const auto& message : messages) {
        // Entries are dereferenced without a test, so the vector must hold no null pointer.
        texts.push_back(Describe(*message));
    }
    return texts;
}
