// Pipeline messages: the semaphore message's signal, the message names and their trace lines.
#include "pipeline/CQorMsg.h"

#include <cstdio>
#include <string>

#include "blocks/CQorBlocks.h"
#include "trace/CQorTrace.h"

namespace {

// Turns a pipeline message into one readable trace line and gives the semaphore message its signal
// on destruction. TraceMessage takes the name from this table, adds the raster's size or the tag's
// details where the code calls for them, and dumps the sense bytes of an error after the line. It
// picks the class to cast to from the code alone, so a code must sit only on its own message
// class. The table is indexed by code, so its order follows QorMsgCode: code 3 gives
// QOR_MSG_IMAGE.
constexpr const char* kMessageNames[] = {
    "QOR_MSG_ABORT",       "QOR_MSG_BATCH_START",      "QOR_MSG_IMAGE_START", "QOR_MSG_IMAGE",
    "QOR_MSG_IMAGE_DONE",  "QOR_MSG_NEXT_INFORMATION", "QOR_MSG_NEXT_PAGE",   "QOR_MSG_BATCH_DONE",
    "QOR_MSG_ERROR",       "QOR_MSG_TAG_LONG",         "QOR_MSG_TAG_ASCII",   "QOR_MSG_TAG_RAT",
    "QOR_MSG_TAG_POINTER", "QOR_MSG_TAG_RASTER",       "QOR_MSG_SEMAPHORE"};

// The result block of a size-detect or margin tag, field by field.
std::string AreaDescription(const CQorTagPointerMsg& tag) {
    const bool size = tag.GetTagId() == QOR_AUTO_SIZE_RESULT;
    std::string text = size ? " tagID :QOR_AUTO_SIZE_RESULT" : " tagID :QOR_MARGIN_RESULT";
    // Null for an empty tag or an object of another class; then only the tag's name is traced.
    auto* area = dynamic_cast<CQorAreaData*>(const_cast<CQorTagPointerMsg&>(tag).Object().Get());
    if (area == nullptr)
        return text;
    // The four values are read by consecutive index from here, so each group of four fields must
    // stay adjacent and in this order in CQorAreaData.
    const int first = size ? CQorAreaData::UpperLeftX : CQorAreaData::LeftMargin;
    char fields[128];
    std::snprintf(fields, sizeof fields,
                  size ? " ulx=0x%x, uly=0x%x, w=0x%x, len=0x%x"
                       : " left=0x%x, top=0x%x, right=0x%x, bottom=0x%x",
                  static_cast<unsigned>(area->GetDataContent(first)),
                  static_cast<unsigned>(area->GetDataContent(first + 1)),
                  static_cast<unsigned>(area->GetDataContent(first + 2)),
                  static_cast<unsigned>(area->GetDataContent(first + 3)));
    return text + fields;
}

}  // namespace

CQorSemaphoreMsg::~CQorSemaphoreMsg() {
    // Release comes before close, as the handle is no use afterwards. Deletion is what signals, so
    // a message dropped by a drain or a discarding queue also frees its waiter.
    if (m_hSemaphore != nullptr) {
        ReleaseSemaphore(m_hSemaphore, 1, nullptr);
        CloseHandle(m_hSemaphore);
    }
    CQorTrace::Get().WriteLine("ScanPage close handle end(semaphore)");
}

const char* MessageName(int code) {
    if (code < 0 || code >= static_cast<int>(std::size(kMessageNames)))
        return "UnKnownMessage";
    return kMessageNames[code];
}

bool TraceMessage(const char* label, const CQorMsg* message) {
    CQorTrace& trace = CQorTrace::Get();
    // Leaves before any text is built when tracing is off; null is accepted because Pop traces
    // whatever it got.
    if (!trace.IsEnabled() || message == nullptr)
        return false;
    std::string description = MessageName(message->GetCode());
    if (message->GetCode() == QOR_MSG_IMAGE) {
        const auto* image = static_cast<const CQorImgMsg*>(message);
        if (const CQorImageRaster* raster = image->GetRaster()) {
            char sizes[96];
            std::snprintf(sizes, sizeof sizes, " w=%d,h=%d,dpi=%d",
                          static_cast<int>(raster->Info().lWidth),
                          static_cast<int>(raster->Info().lHeight),
                          static_cast<int>(raster->Info().lXResolution));
            description += sizes;
        }
    }
    if (message->GetCode() == QOR_MSG_TAG_POINTER) {
        const auto* tag = static_cast<const CQorTagPointerMsg*>(message);
        if (tag->GetTagId() == QOR_FILTER_OBJECT)
            description += " tagID :QOR_FILTER_OBJECT";
        else if (tag->GetTagId() == QOR_AUTO_SIZE_RESULT || tag->GetTagId() == QOR_MARGIN_RESULT)
            description += AreaDescription(*tag);
    }
    const bool written = trace.Trace("%s,(pMsg=0x%p)%s", label != nullptr ? label : "",
                                     static_cast<const void*>(message), description.c_str());
    if (message->GetCode() == QOR_MSG_ERROR) {
        auto* error = const_cast<CQorErrMsg*>(static_cast<const CQorErrMsg*>(message));
        trace.TraceHex("Error Sense Data", error->Sense().GetBuffer(), error->Sense().GetSize());
    }
    return written;
}
