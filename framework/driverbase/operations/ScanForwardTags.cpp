// The kit's ScanForwardTags: the image tags of the page in work, put on the scan queue after the
// page's window start and before its data. ForwardTagsFor decides which messages go, in which
// order and with what values; this file only reads what it decides from (the driver's tags,
// element 0, capability values and the side) and queues what it answers.
#include <optional>
#include <vector>

#include "fixup/ForwardTags.h"
#include "IsisDefinitions.h"
#include "driverbase/SDKDriverBaseC.h"
#include "messages/SDKMsgTagC.h"
#include "debuglog/SDKDebugLogC.h"
#include "tags/SDKTagBaseC.h"
#include "IsisTagNumbers.h"

namespace {

std::optional<LONG> ValueIfPresent(SDKTagBaseC* tag) {
    if (tag == nullptr) {
        return std::nullopt;
    }
    return tag->GetLong(0);
}

ForwardTagsRational RationalOf(SDKTagBaseC& tag) {
    const SDKRatC value = tag.GetRational(0);
    return {value.Numerator(), value.Denominator()};
}

void PutMessages(SDKQueueC& queue, const std::vector<ForwardTagsMessage>& messages) {
    for (const ForwardTagsMessage& message : messages) {
        if (message.rational) {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanForwardTags forwarding tag %d = %d/%d",
                          message.tag, static_cast<int>(message.value),
                          static_cast<int>(message.denominator));
            queue.PutBuffer(new SDKMsgTagRatC(message.tag, message.value, message.denominator));
        } else {
            SDKDebugPrint(SDK_DEBUG_SCAN_THRD, "ScanForwardTags forwarding tag %d = %d",
                          message.tag, static_cast<int>(message.value));
            queue.PutBuffer(new SDKMsgTagLongC(message.tag, message.value));
        }
    }
}

}  // namespace

// The tags every started driver has are looked up by number (PIX_ERR_NOTAG without one); 292 and
// the colour reduction method count only when the start bound them. A driver without FillOrder
// reads as one without a value: ForwardTagsFor refuses it at its place in the order.
ForwardTagsPage SDKDriverBaseC::ReadForwardTagsPage() {
    ForwardTagsPage page;
    page.samplesPerPixel = GetTag(IsisTag::SamplesPerPixel)->GetLong(0);
    page.bitsPerSample = GetTag(IsisTag::BitsPerSample)->GetLong(0);
    page.photometric = GetTag(IsisTag::PhotoMetric)->GetLong(0);
    SDKTagBaseC* compression = GetTag(IsisTag::Compression);
    page.compression = compression->GetLong(0);
    page.userCompression = compression->UserGetLong(0);
    page.tag292 = ValueIfPresent(NamedTag(SDKNamedTag::Tag292));
    page.planarConfiguration = ValueIfPresent(FindTag(IsisTag::PlanarConfiguration));
    page.fillOrder = ValueIfPresent(FindTag(IsisTag::FillOrder));
    page.colorReductMethod = ValueIfPresent(NamedTag(SDKNamedTag::ColorReductMethod));
    page.width = GetTag(IsisTag::ImageWidth)->GetLong(0);
    page.length = GetTag(IsisTag::ImageLength)->GetLong(0);
    page.xResolution = RationalOf(*GetTag(IsisTag::XResolution));
    page.yResolution = RationalOf(*GetTag(IsisTag::YResolution));
    page.totalOrientation = GetTotalOrientation();
    const SDKCapabilitiesC& capabilities = Capabilities();
    page.lineAlignment = capabilities.m_lOption3300;
    page.orientationSupported = capabilities.m_bOrientationSupported;
    page.rotationMode = capabilities.m_lRotationMode;
    page.deviceWindowMode = capabilities.m_lDeviceWindowMode;
    page.grey4Forced = capabilities.m_bGrey4Forced;
    page.forwardJpegFix = capabilities.m_bForward15001;
    page.duplex = m_Scan.m_bDuplex;
    page.front = m_Scan.m_bFront;
    return page;
}

void SDKDriverBaseC::ScanForwardTags(DWORD) {
    QueueForwardTags(ReadForwardTagsPage());
}

void SDKDriverBaseC::QueueForwardTags(const ForwardTagsPage& page) {
    std::vector<ForwardTagsMessage> messages;
    try {
        ForwardTagsFor(page, messages);
    } catch (...) {
        // The messages decided before the failure are on the queue ahead of it, as they would
        // be had each gone out as soon as it was decided.
        PutMessages(m_Batch.m_qScan, messages);
        throw;
    }
    PutMessages(m_Batch.m_qScan, messages);
}
