// Turning the converted bytes of a fix-up layer back into data messages for the reader: whole
// lines, at most 65,536 bytes per message, so that the reader always gets complete lines until
// the window's end.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <vector>

#include "messages/SDKMsgC.h"

constexpr DWORD FixUpMostMessageBytes = 0x10000;

// Moves the whole-message part of `bytes` (lines of `lineBytes`) into new data messages at the
// end of `output` and keeps the rest in `bytes`; with `all` the rest goes too. A line longer than
// a message is split over several.
void FixUpQueueData(std::vector<BYTE>& bytes, DWORD lineBytes, bool all,
                    std::deque<std::unique_ptr<SDKMsgC>>& output);

// The image format of the window in work, as the image tags that go by describe it (the layers
// pass those tags on unchanged).
struct FixUpImageFormat {
    LONG width = 1728;
    LONG bitsPerSample = 1;
    LONG compression = 1;
    LONG samplesPerPixel = 1;
    LONG planarConfiguration = 1;

    // Remembers the value of an image-format tag; false for any other tag.
    bool Watch(WORD tag, LONG value);
};

// Whether a message ends what a layer holds of the window: the scan done, and every error but the
// batch separator (which keeps the scan going and passes at once, leaving the layer's state).
bool FixUpDropsWindow(const SDKMsgC& message);

// The next message a layer gives its reader: one it holds in `output`, else the next one `pull`
// gives (the layer below) after `process`, which answers null when it kept or queued it; null
// when `pull` gives none.
template <class Pull, class Process>
SDKMsgC* FixUpNextMessage(std::deque<std::unique_ptr<SDKMsgC>>& output, Pull pull,
                          Process process) {
    for (;;) {
        if (!output.empty()) {
            SDKMsgC* first = output.front().release();
            output.pop_front();
            return first;
        }
        std::unique_ptr<SDKMsgC> message(pull());
        if (!message) {
            return nullptr;
        }
        if (SDKMsgC* answer = process(std::move(message))) {
            return answer;
        }
    }
}
