// Packing fix-up layer: chooses the mode at each window's first data and runs the transform over
// every data message of the window.
#include "fixup/SDKFixPackQueueC.h"

#include <optional>

#include "base/CheckedArithmetic.h"
#include "runtime/UnexpectedException.h"
#include "fixup/transforms/FixUpDataMessages.h"
#include "IsisDefinitions.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"

// Rewrites uncompressed lines into tightly packed pixel order, with one mode chosen per window
// from the tags seen before its first data. Process sends each data message down the path of that
// mode: through m_packed for plane packing, in place for pad removal, or straight on. Output made
// or passed here goes through m_output, so a tag or error queued by the mode choice leaves ahead
// of the data. A window that fails is represented by its error alone.
SDKMsgC* SDKFixPackQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) {
    return FixUpNextMessage(
        m_output,
        [&] { return SDKFixPhotometricQueueC::GetBuffer(timeoutMilliseconds, yield, category); },
        [this](std::unique_ptr<SDKMsgC> message) { return Process(std::move(message)); });
}

SDKMsgC* SDKFixPackQueueC::Process(std::unique_ptr<SDKMsgC> message) {
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            m_newWindow = true;
            // The image format and line alignment are not reset here, so a window that does not
            // repeat a tag uses the last value seen.
            m_mode = Mode::None;
            m_packed.clear();
            break;
        case SDK_MSG_TAG_LONG: {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
            if (!TakeTag(tag->GetTag(), static_cast<LONG>(tag->GetValue()))) {
                return nullptr;
            }
            break;
        }
        case SDK_MSG_DATA: {
            if (m_newWindow) {
                StartWindowData();
            }
            if (m_mode == Mode::Failed) {
                return nullptr;
            }
            auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
            if (m_mode == Mode::PlanePacking) {
                // The bytes are converted into m_packed before the return deletes the input
                // message.
                PackData(data->GetPtr(), data->GetSize());
                return nullptr;
            }
            if (m_mode == Mode::PadRemoval) {
                data->SetSize(static_cast<DWORD>(
                    m_padRemoval.Apply(std::span(data->GetPtr(), data->GetSize()))));
            }
            m_output.push_back(std::move(message));
            return nullptr;
        }
        case SDK_MSG_WINDOW_DONE:
            if (m_mode == Mode::Failed) {
                // The queued error already ended this window for the reader, so its window done is
                // swallowed; the mode is reset so that the failure does not outlast the window.
                m_mode = Mode::None;
                return nullptr;
            }
            // Flushes the packed lines still waiting, ahead of the window done. In the other modes
            // m_packed is empty.
            QueuePacked(true);
            m_output.push_back(std::move(message));
            return nullptr;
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

// Remembers the image tags this layer needs; answers false for a tag it consumes.
bool SDKFixPackQueueC::TakeTag(WORD tag, LONG value) {
    if (tag == LineAlignmentTag) {
        m_lineAlignment = value;
        return false;
    }
    m_format.Watch(tag, value);
    return true;
}

// A window whose line has more bytes than 32 bits count ends with the framework's size error
// (SDKSizeError) in place of its data: the counts would wrap and the layer would cut the data
// at the wrong places.
void SDKFixPackQueueC::StartWindowData() {
    m_newWindow = false;
    m_mode = Mode::None;
    try {
        // A LONG thrown anywhere in the choice becomes the window's error message instead of
        // leaving GetBuffer as an exception.
        ChooseMode();
    } catch (LONG code) {
        FailWindow(code);
    }
}

void SDKFixPackQueueC::FailWindow(LONG code) {
    m_mode = Mode::Failed;
    m_packed.clear();
    m_output.push_back(std::make_unique<SDKMsgErrorC>(code));
}

void SDKFixPackQueueC::ChooseMode() {
    // A missing or negative alignment counts as 1, so the pad calculation never gets a zero
    // divisor.
    const auto alignment = static_cast<DWORD>(m_lineAlignment > 0 ? m_lineAlignment : 1);
    if (m_format.samplesPerPixel == 3 && m_format.compression == 1 &&
        m_format.planarConfiguration == LinePlanar) {
        // Started before the tag is queued: if it throws, the reader is not told of a
        // configuration that no data follows.
        m_planePacking.Start(m_format.bitsPerSample, m_format.width, alignment);
        m_output.push_back(std::make_unique<SDKMsgTagLongC>(IsisTag::PlanarConfiguration, 1));
        m_mode = Mode::PlanePacking;
        return;
    }
    const auto width = static_cast<DWORD>(m_format.width > 0 ? m_format.width : 0);
    // In line-planar data a stored line holds one sample per pixel, so the sample count must not
    // multiply its length.
    const auto samples = m_format.planarConfiguration == LinePlanar
                             ? 1u
                             : static_cast<DWORD>(m_format.samplesPerPixel);
    const auto bits = static_cast<DWORD>(m_format.bitsPerSample > 0 ? m_format.bitsPerSample : 0);
    // Checked in 32 bits: a width of 200,000,000 with 8 bits and 3 samples needs 4,800,000,000
    // bits, above 4,294,967,295, and gives no value.
    const std::optional<DWORD> lineBits = tovex::base::TryMultiply<DWORD>(width, bits, samples);
    const std::optional<DWORD> roundedBits =
        lineBits ? tovex::base::TryAdd<DWORD>(*lineBits, 7u) : std::nullopt;
    if (!roundedBits) {
        throw SDKSizeError;
    }
    // Adding 7 first rounds up to whole bytes: 1001 pixels of 1 bit give 1008 / 8 = 126 bytes.
    const DWORD lineBytes = *roundedBits / 8;
    // Compressed data has no fixed line length to cut at, so its pad is 0 and the mode stays None.
    const DWORD pad =
        m_format.compression == 1 ? FixUpPadRemoval::PadBytes(lineBytes, alignment) : 0;
    if (pad != 0 && lineBytes != 0) {
        m_padRemoval.Start(lineBytes, pad);
        m_mode = Mode::PadRemoval;
    }
}

void SDKFixPackQueueC::PackData(const BYTE* data, DWORD size) {
    m_planePacking.Convert(std::span(data, size), m_packed);
    QueuePacked(false);
}

void SDKFixPackQueueC::QueuePacked(bool all) {
    FixUpQueueData(m_packed, m_planePacking.OutputLineBytes(), all, m_output);
}

// Packed bytes go as well as queued messages, otherwise the start of a dropped window would be
// left in m_packed.
void SDKFixPackQueueC::DropWindow() {
    m_output.clear();
    m_packed.clear();
    m_mode = Mode::None;
}
