// Packing fix-up layer: chooses the mode at each window's first data and runs the transform over
// every data message of the window.
#include "fixup/SDKFixPackQueueC.h"

#include "fixup/transforms/FixUpDataMessages.h"
#include "IsisDefinitions.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"

namespace {
constexpr WORD kPlanarConfigurationTag = 284;
}  // namespace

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
            auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
            if (m_mode == Mode::PlanePacking) {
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

void SDKFixPackQueueC::StartWindowData() {
    m_newWindow = false;
    m_mode = Mode::None;
    const auto alignment = static_cast<DWORD>(m_lineAlignment > 0 ? m_lineAlignment : 1);
    if (m_format.samplesPerPixel == 3 && m_format.compression == 1 &&
        m_format.planarConfiguration == LinePlanar) {
        m_planePacking.Start(m_format.bitsPerSample, m_format.width, alignment);
        m_output.push_back(std::make_unique<SDKMsgTagLongC>(kPlanarConfigurationTag, 1));
        m_mode = Mode::PlanePacking;
        return;
    }
    const auto width = static_cast<DWORD>(m_format.width > 0 ? m_format.width : 0);
    const auto samples = m_format.planarConfiguration == LinePlanar
                             ? 1u
                             : static_cast<DWORD>(m_format.samplesPerPixel);
    const DWORD lineBytes = (width * static_cast<DWORD>(m_format.bitsPerSample) * samples + 7) / 8;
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

void SDKFixPackQueueC::DropWindow() {
    m_output.clear();
    m_packed.clear();
    m_mode = Mode::None;
}
