// JPEG fix-up layer: collects the window's stream in one buffer (the one copy this layer makes)
// and hands it to FixUpJpegHeader at the window's end.
#include "fixup/SDKFixJPEGQueueC.h"

#include "fixup/transforms/FixUpDataMessages.h"
#include "fixup/transforms/FixUpJpegHeader.h"
#include "IsisDefinitions.h"
#include "messages/SDKMsgDataC.h"
#include "messages/SDKMsgTagC.h"
#include "IsisTagNumbers.h"

namespace {
// Correction needs the whole window, so this layer changes from passing messages on to keeping
// them at a window's first data message. Process notes tags through TakeTag, and once m_active is
// set it answers null: data bytes gather in m_collected, other messages in m_held. The window's
// end makes Correct refill m_output, which GetBuffer gives to FixUpNextMessage together with the
// palette layer as source. A tag that arrives between data messages therefore reaches the reader
// after the corrected data.
constexpr LONG kJpegCompression = 6;
}  // namespace

SDKMsgC* SDKFixJPEGQueueC::GetBuffer(LONG timeoutMilliseconds, SDKYieldProc yield, DWORD category) {
    return FixUpNextMessage(
        m_output,
        [&] { return SDKFixPaletteQueueC::GetBuffer(timeoutMilliseconds, yield, category); },
        [this](std::unique_ptr<SDKMsgC> message) { return Process(std::move(message)); });
}

SDKMsgC* SDKFixJPEGQueueC::Process(std::unique_ptr<SDKMsgC> message) {
    const LONG type = message->GetType();
    if (type == SDK_MSG_WINDOW_START) {
        m_newWindow = true;
        m_active = false;
        m_enabled = false;
        m_width = 0;
        m_length = 0;
        // A window that sends no Compression tag counts as uncompressed and passes through,
        // whatever the previous window was.
        m_compression = 1;
        m_resolution = 0;
        m_collected.clear();
        return message.release();
    }
    TakeTag(*message);
    if (type == SDK_MSG_DATA) {
        if (m_newWindow) {
            m_newWindow = false;
            // Decided once per window, so the compression and enable tags must come between the
            // window start and the first data; later ones change the fields but not m_active.
            m_active = m_compression == kJpegCompression && m_enabled;
        }
        if (!m_active) {
            return message.release();
        }
        auto* data = static_cast<SDKMsgDataBaseC*>(message.get());
        m_collected.insert(m_collected.end(), data->GetPtr(), data->GetPtr() + data->GetSize());
        return nullptr;
    }
    if (!m_active) {
        return message.release();
    }
    // A batch separator has the error type but does not end the window, so it is held in its place
    // and collection goes on.
    const bool separator =
        type == SDK_MSG_ERROR &&
        static_cast<const SDKMsgErrorC*>(message.get())->GetCode() == PIX_ERR_BATCHSEP;
    m_held.push_back(std::move(message));
    if (!separator &&
        (type == SDK_MSG_WINDOW_DONE || type == SDK_MSG_ERROR || type == SDK_MSG_SCAN_DONE)) {
        Correct();
    }
    return nullptr;
}

// Runs during collection too, so an ImageLength that arrives after the data still reaches the
// header in Correct.
void SDKFixJPEGQueueC::TakeTag(const SDKMsgC& message) {
    if (message.GetType() == SDK_MSG_TAG_RAT) {
        const auto& rational = static_cast<const SDKMsgTagRatC&>(message);
        if (rational.GetTag() == IsisTag::XResolution && rational.GetDenominator() != 0) {
            // Whole-number division drops the fraction: 3001/10 gives 300. A zero denominator
            // leaves the earlier value.
            m_resolution = rational.GetNumerator() / rational.GetDenominator();
        }
        return;
    }
    if (message.GetType() != SDK_MSG_TAG_LONG) {
        return;
    }
    const auto& tag = static_cast<const SDKMsgTagLongC&>(message);
    const auto value = static_cast<LONG>(tag.GetValue());
    switch (tag.GetTag()) {
        case IsisTag::ImageWidth:
            m_width = value;
            break;
        case IsisTag::ImageLength:
            m_length = value;
            break;
        case IsisTag::Compression:
            m_compression = value;
            break;
        case EnableTag:
            m_enabled = value != 0;
            break;
        default:
            break;
    }
}

void SDKFixJPEGQueueC::Correct() {
    std::vector<BYTE> corrected = FixUpJpegHeader(m_collected, {m_width, m_length, m_resolution});
    m_collected.clear();
    m_collected.shrink_to_fit();
    FixUpQueueData(corrected, 0, true, m_output);
    for (auto& message : m_held) {
        m_output.push_back(std::move(message));
    }
    m_held.clear();
    m_active = false;
}
