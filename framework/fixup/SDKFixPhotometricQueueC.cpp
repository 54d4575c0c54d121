// Photometric fix-up layer: watches the window's tags, decides once per window, inverts in place.
#include "fixup/SDKFixPhotometricQueueC.h"

#include "fixup/transforms/FixUpDataMessages.h"

#include "fixup/transforms/FixUpPhotometric.h"
#include "IsisDefinitions.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"

// Brings each window to one photometric form by inverting its bytes where the tags call for it.
// Process records the compression, photometric and sample tags while passing them on, and the
// first data message after a window start triggers StartWindowData, whose decision in m_invert
// holds for the rest of the window. Data messages go through m_output, so the announcing tag stays
// ahead of them.
SDKMsgC* SDKFixPhotometricQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield,
                                            DWORD category) {
    return FixUpNextMessage(
        m_output,
        [&] { return SDKFixLineOrderQueueC::GetBuffer(timeoutMilliseconds, yield, category); },
        [this](std::unique_ptr<SDKMsgC> message) { return Process(std::move(message)); });
}

SDKMsgC* SDKFixPhotometricQueueC::Process(std::unique_ptr<SDKMsgC> message) {
    switch (message->GetType()) {
        case SDK_MSG_WINDOW_START:
            // Only the flag is set; the tag values carry over, so a window that omits a tag is
            // judged by the last value known.
            m_newWindow = true;
            break;
        case SDK_MSG_TAG_LONG: {
            const auto* tag = static_cast<const SDKMsgTagLongC*>(message.get());
            const auto value = static_cast<LONG>(tag->GetValue());
            if (tag->GetTag() == IsisTag::Compression) {
                m_compression = value;
            } else if (tag->GetTag() == IsisTag::PhotoMetric) {
                m_photometric = value;
            } else if (tag->GetTag() == IsisTag::SamplesPerPixel) {
                m_samplesPerPixel = value;
            }
            break;
        }
        case SDK_MSG_DATA: {
            if (m_newWindow) {
                // Must run before the invert test below, which would otherwise use the previous
                // window's decision.
                StartWindowData();
            }
            auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
            if (m_invert) {
                FixUpPhotometricInvert(std::span(data->GetPtr(), data->GetSize()));
            }
            // Queued instead of returned, because StartWindowData may just have put a tag into
            // m_output that has to leave first.
            m_output.push_back(std::move(message));
            return nullptr;
        }
        case SDK_MSG_ERROR:
        case SDK_MSG_SCAN_DONE:
            if (FixUpDropsWindow(*message)) {
                m_output.clear();
            }
            break;
        default:
            break;
    }
    return message.release();
}

void SDKFixPhotometricQueueC::StartWindowData() {
    m_newWindow = false;
    const auto decision = FixUpPhotometricDecide(m_compression, m_photometric, m_samplesPerPixel);
    m_invert = decision.invert;
    // The decided value replaces the one from the tag, so a later window without its own
    // PhotoMetric tag starts from this value.
    m_photometric = decision.photometric;
    if (decision.announce) {
        m_output.push_back(std::make_unique<SDKMsgTagLongC>(IsisTag::PhotoMetric, m_photometric));
    }
}
