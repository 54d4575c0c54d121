// Palette fix-up layer: decides at each window's first data and converts the window's data
// through FixUpPalette.
#include "SDKFixPaletteQueueC.h"

#include "FixUpDataMessages.h"
#include "IsisDefinitions.h"
#include "SDKMsgDataC.h"
#include "SDKMsgTagC.h"

namespace {
// Turns the data of a suitable colour window into palette indexes, working on what the 8-to-4-bit
// layer below delivers, so its decision also sees the tags which that layer announces. Tags are
// remembered on the way through, the first data of a window triggers the decision, and converted
// data leaves through m_output. Each call of GetBuffer hands out one message, queued ones first,
// so the announced tags reach the caller before the data.
constexpr WORD kWidthTag = 256;
constexpr WORD kBitsPerSampleTag = 258;
constexpr WORD kCompressionTag = 259;
constexpr WORD kPhotometricTag = 262;
constexpr WORD kSamplesPerPixelTag = 277;
constexpr WORD kColorMapTag = 320;
constexpr LONG kPaletteColour = 3;
}  // namespace

SDKMsgC* SDKFixPaletteQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield,
                                        DWORD category) {
    for (;;) {
        if (!m_output.empty()) {
            SDKMsgC* first = m_output.front().release();
            m_output.pop_front();
            return first;
        }
        std::unique_ptr<SDKMsgC> message(
            SDKConvert8to4C::GetBuffer(timeoutMilliseconds, yield, category));
        if (!message) {
            return nullptr;
        }
        // A null answer is not the end of the scan: the message was consumed or its results are
        // queued, and the loop goes on.
        if (SDKMsgC* answer = Process(std::move(message))) {
            return answer;
        }
    }
}

SDKMsgC* SDKFixPaletteQueueC::Process(std::unique_ptr<SDKMsgC> message) {
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            m_newWindow = true;
            // Conversion stays off until the first data; m_method is kept, so one method tag holds
            // for later windows until another arrives.
            m_active = false;
            m_converted.clear();
            break;
        case SDK_MSG_TAG_LONG: {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
            if (!TakeTag(tag->GetTag(), static_cast<LONG>(tag->GetValue()))) {
                // The message is freed on return, so the caller never sees this tag.
                return nullptr;
            }
            break;
        }
        case SDK_MSG_DATA: {
            if (m_newWindow) {
                StartWindowData();
            }
            if (!m_active) {
                break;
            }
            auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
            m_palette.Convert(std::span(data->GetPtr(), data->GetSize()), m_converted);
            FixUpQueueData(m_converted, OutputLineBytes(), false, m_output);
            // The source message is freed here; its pixels go on only in converted form.
            return nullptr;
        }
        case SDK_MSG_WINDOW_DONE:
            if (m_active) {
                // Finish has to run before the last queueing, so that what it adds to m_converted
                // still goes out ahead of the window done.
                m_palette.Finish(m_converted);
                FixUpQueueData(m_converted, OutputLineBytes(), true, m_output);
            }
            m_output.push_back(std::move(message));
            return nullptr;
        case SDK_MSG_ERROR:
            // After an error other than a batch separator the window is given up.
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
bool SDKFixPaletteQueueC::TakeTag(WORD tag, LONG value) {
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
        case ColorReductMethodTag:
            m_method = value;
            return false;
        default:
            return true;
    }
}

void SDKFixPaletteQueueC::StartWindowData() {
    m_newWindow = false;
    m_active =
        m_compression == 1 && FixUpPalette::Applies(m_method, m_samplesPerPixel, m_bitsPerSample);
    if (!m_active) {
        return;
    }
    // The converter and OutputLineBytes both work from the source depth, so the announced values
    // are not stored in the members; the next window is again judged by the source format.
    m_palette.Start(m_bitsPerSample, m_width);
    const std::pair<WORD, LONG> announced[] = {
        {kSamplesPerPixelTag, 1},
        {kBitsPerSampleTag, FixUpPalette::OutputBitsPerSample(m_bitsPerSample)},
        {kPhotometricTag, kPaletteColour},
        {kColorMapTag, 0}};
    for (const auto& [tag, value] : announced) {
        m_output.push_back(std::make_unique<SDKMsgTagLongC>(tag, value));
    }
}

DWORD SDKFixPaletteQueueC::OutputLineBytes() const {
    const auto width = static_cast<DWORD>(m_width);
    // One-bit samples give indexes packed two to a byte, others one byte per pixel: a width of 101
    // makes 51 or 101 bytes a line.
    return m_bitsPerSample == 1 ? (width + 1) / 2 : width;
}

void SDKFixPaletteQueueC::DropWindow() {
    m_output.clear();
    m_converted.clear();
    // Once a window's data has begun, whatever data still follows passes unconverted until the
    // next window start.
    m_active = false;
}
