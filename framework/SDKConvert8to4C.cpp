// 8-to-4-bit fix-up layer: decides at each window's first data and converts the window's data
// through FixUpEightToFour.
#include "SDKConvert8to4C.h"

#include "FixUpDataMessages.h"
#include "IsisDefinitions.h"
#include "SDKMsgDataC.h"
#include "SDKMsgTagC.h"

namespace {
// Pulls messages from the mirror layer below and passes them on as they are, or replaces a
// window's data with converted data. The image tags are remembered as they go by, and the decision
// waits for the window's first data, when the tags sent ahead of it are known. Everything this
// layer produces goes through m_output, which GetBuffer empties before it pulls the next message.
constexpr WORD kWidthTag = 256;
constexpr WORD kBitsPerSampleTag = 258;
constexpr WORD kCompressionTag = 259;
constexpr WORD kSamplesPerPixelTag = 277;
}  // namespace

SDKMsgC* SDKConvert8to4C::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) {
    for (;;) {
        if (!m_output.empty()) {
            // Ownership passes to the caller with the raw pointer.
            SDKMsgC* first = m_output.front().release();
            m_output.pop_front();
            return first;
        }
        std::unique_ptr<SDKMsgC> message(
            SDKFixMirrorQueueC::GetBuffer(timeoutMilliseconds, yield, category));
        if (!message) {
            return nullptr;
        }
        // Null means that the message was consumed or its results were queued, so the loop looks
        // at the queue again.
        if (SDKMsgC* answer = Process(std::move(message))) {
            return answer;
        }
    }
}

SDKMsgC* SDKConvert8to4C::Process(std::unique_ptr<SDKMsgC> message) {
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            // The remembered tags and m_enabled are not reset, so a window that sends no tags of
            // its own is judged by the last ones seen.
            m_newWindow = true;
            m_active = false;
            m_converted.clear();
            break;
        case SDK_MSG_TAG_LONG: {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
            if (!TakeTag(tag->GetTag(), static_cast<LONG>(tag->GetValue()))) {
                return nullptr;
            }
            break;
        }
        case SDK_MSG_DATA: {
            // Has to come before the test of m_active, which is false from the window start until
            // this decision.
            if (m_newWindow) {
                StartWindowData();
            }
            if (!m_active) {
                break;
            }
            auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
            m_converter.Convert(std::span(data->GetPtr(), data->GetSize()), m_converted);
            // A line takes two pixels to a byte, rounded up: a width of 1729 gives 865 bytes.
            FixUpQueueData(m_converted, OutputLineBytes(), false, m_output);
            return nullptr;
        }
        case SDK_MSG_WINDOW_DONE:
            if (m_active) {
                m_converter.Finish(m_converted);
                FixUpQueueData(m_converted, OutputLineBytes(), true, m_output);
            }
            // Queued behind the window's last data instead of being returned at once, which would
            // let it overtake them.
            m_output.push_back(std::move(message));
            return nullptr;
        case SDK_MSG_ERROR:
            // A batch separator arrives as an error message but does not end the conversion of the
            // current window.
            if (static_cast<const SDKMsgErrorC*>(message.get())->GetCode() != PIX_ERR_BATCHSEP) {
                DropWindow();
            }
            break;
        case SDK_MSG_SCAN_DONE:
            DropWindow();
            break;
        default:
            break;
    }
    return message.release();
}

// Remembers the image tags this layer needs; answers false for a tag it consumes.
bool SDKConvert8to4C::TakeTag(WORD tag, LONG value) {
    switch (tag) {
        case kWidthTag:
            m_width = value;
            return true;
        case kBitsPerSampleTag:
            m_bitsPerSample = value;
            return true;
        case kCompressionTag:
            m_compression = value;
            return true;
        case kSamplesPerPixelTag:
            m_samplesPerPixel = value;
            return true;
        case EnableTag:
            m_enabled = value != 0;
            return false;
        default:
            return true;
    }
}

void SDKConvert8to4C::StartWindowData() {
    m_newWindow = false;
    // Compression 1 means uncompressed; a window that fails one of these tests passes through
    // unchanged.
    m_active = m_enabled && m_samplesPerPixel == 1 && m_bitsPerSample == 8 && m_compression == 1;
    if (!m_active) {
        return;
    }
    m_converter.Start(m_width);
    // The tag goes straight to the output and not through TakeTag, so m_bitsPerSample stays 8 and
    // a next window without its own tag is still converted.
    m_output.push_back(std::make_unique<SDKMsgTagLongC>(kBitsPerSampleTag, 4));
}

void SDKConvert8to4C::DropWindow() {
    m_output.clear();
    m_converted.clear();
    m_active = false;
}
