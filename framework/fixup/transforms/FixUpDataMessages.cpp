// Data messages made by the fix-up layers.
#include "fixup/transforms/FixUpDataMessages.h"

#include <algorithm>
#include <cstring>

#include "IsisDefinitions.h"
#include "messages/SDKMsgC.h"
#include "messages/SDKMsgDataC.h"

// Helpers the fix-up layers share: one cuts converted bytes into data messages, one tells which
// messages end a window, and one records the image format from the tags. FixUpQueueData takes
// whole chunks from the front of the bytes and leaves an incomplete one for the next call unless
// told to flush.
void FixUpQueueData(std::vector<BYTE>& bytes, DWORD lineBytes, bool all,
                    std::deque<std::unique_ptr<SDKMsgC>>& output) {
    // Lines of 216 bytes give 65,536 / 216 = 303 per message, a chunk of 65,448 bytes. A line size
    // of 0 is caught before the division.
    const std::size_t linesPerMessage =
        lineBytes == 0 || lineBytes > FixUpMostMessageBytes ? 1 : FixUpMostMessageBytes / lineBytes;
    const std::size_t chunk = lineBytes == 0 ? FixUpMostMessageBytes : linesPerMessage * lineBytes;
    std::size_t start = 0;
    while (bytes.size() - start >= chunk || (all && start < bytes.size())) {
        // The last piece of a flush may be shorter than a chunk, and a chunk of one overlong line
        // is larger than a message can hold.
        const std::size_t piece =
            std::min({chunk, bytes.size() - start, std::size_t{FixUpMostMessageBytes}});
        auto message = std::make_unique<SDKMsgDataC<FixUpMostMessageBytes>>(0);
        std::memcpy(message->GetPtr(), bytes.data() + start, piece);
        message->SetSize(static_cast<DWORD>(piece));
        output.push_back(std::move(message));
        start += piece;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
}

bool FixUpDropsWindow(const SDKMsgC& message) {
    switch (message.GetType()) {
        case SDK_MSG_SCAN_DONE:
            return true;
        case SDK_MSG_ERROR:
            return static_cast<const SDKMsgErrorC&>(message).GetCode() != PIX_ERR_BATCHSEP;
        default:
            return false;
    }
}

// True only says that the tag was known; the value is stored without a range check.
bool FixUpImageFormat::Watch(WORD tag, LONG value) {
    switch (tag) {
        case 256:
            width = value;
            return true;
        case 258:
            bitsPerSample = value;
            return true;
        case 259:
            compression = value;
            return true;
        case 277:
            samplesPerPixel = value;
            return true;
        case 284:
            planarConfiguration = value;
            return true;
        default:
            return false;
    }
}
