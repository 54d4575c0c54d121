// The common walk of the fix-up layers that convert a window's data: a layer keeps the image
// tags of the page (width, bits per sample, compression, samples per pixel), takes its own
// private tags, decides at the window's first data whether to convert, converts the data into
// whole-line data messages and finishes at the window's end; an error other than a batch
// separation, or the scan's end, drops what the window had made. Each layer supplies only what
// it does differently (FixUpWindowConversion).
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "fixup/transforms/FixUpDataMessages.h"
#include "messages/SDKMsgC.h"

// What one converting layer does differently.
class FixUpWindowConversion {
public:
    virtual ~FixUpWindowConversion() = default;
    // A tag other than the image format's: remembered; false when the layer consumes it.
    virtual bool TakeTag(WORD tag, LONG value) = 0;
    // At the window's first data: whether to convert this window. Tags that announce the new
    // format go to `output`, ahead of the data.
    virtual bool StartWindow(const FixUpImageFormat& format,
                             std::deque<std::unique_ptr<SDKMsgC>>& output) = 0;
    virtual void Convert(std::span<const BYTE> data, std::vector<BYTE>& converted) = 0;
    // Writes what is still pending at the window's end.
    virtual void Finish(std::vector<BYTE>& /*converted*/) {}
    virtual DWORD OutputLineBytes() const = 0;
    // The window is done, converted or not.
    virtual void WindowDone() {}
};

class FixUpWindowLayer {
public:
    explicit FixUpWindowLayer(FixUpWindowConversion& conversion) : conversion_(conversion) {}

    // The next message for the reader: one the layer holds, else the next one `pull` gives
    // (the layer below), converted; null when `pull` gives none.
    template <class Pull>
    SDKMsgC* Next(Pull pull) {
        return FixUpNextMessage(output_, pull, [this](std::unique_ptr<SDKMsgC> message) {
            return Process(std::move(message));
        });
    }

private:
    // The message to give the reader now, or null when the layer keeps or queued it.
    SDKMsgC* Process(std::unique_ptr<SDKMsgC> message);
    // False for a tag the layer consumes.
    bool TakeTag(WORD tag, LONG value);
    void DropWindow();

    FixUpWindowConversion& conversion_;
    FixUpImageFormat format_;
    std::deque<std::unique_ptr<SDKMsgC>> output_;
    std::vector<BYTE> converted_;
    bool newWindow_ = false;
    bool active_ = false;
};
