// The page filter chain's entries as the additional filter thread reaches them, until the chain's
// other steps run behind them: a block or a page only passes the delivery step, which packs its
// lines to the page's output width; a data message is made in one allocation with its data, and
// a JPEG page's pieces are joined into one message that goes on as the scanner coded it.
#include <windows.h>

#include "IsisErrorCodes.h"
#include "image/CImageInfo.h"
#include "imaging/records/ForwardTagsC.h"
#include "messages/SDKMsgDataC.h"
#include "object/SDK_DRIVERC.h"
#include "queues/SDKMsgDataListC.h"

namespace {

// The chain consumes its page: one the packing refuses is deleted before the code goes on.
CImageInfo* PackConsumed(SDK_DRIVERC& driver, CImageInfo* image, const ForwardTagsC& block) {
    if (image == nullptr) {
        return nullptr;
    }
    try {
        return driver.FLTPacking(image, block);
    } catch (...) {
        delete image;
        throw;
    }
}

}  // namespace

CImageInfo* SDK_DRIVERC::PageFilterProcess(CImageInfo* image, ForwardTagsC& block, ShadingData*,
                                           CFilterParams*) {
    return PackConsumed(*this, image, block);
}

CImageInfo* SDK_DRIVERC::BlockFilterProcess(CImageInfo* image, ForwardTagsC& block, ShadingData*,
                                            LONG_PTR) {
    return PackConsumed(*this, image, block);
}

SDKMsgDataBaseC* SDK_DRIVERC::CreateSDKMsgDataC(DWORD size) {
    return SDKMsgDataVarC::Create(size);
}

SDKMsgC* SDK_DRIVERC::JpegInputFromCollector(SDKMsgDataListC* collector, ForwardTagsC&, LONG_PTR,
                                             CFilterParams*) {
    if (collector == nullptr) {
        return nullptr;
    }
    SDKMsgDataBaseC* joined = collector->Collect(-1, nullptr, 0);
    if (joined == nullptr) {
        throw PIX_ERR_NOMEM;
    }
    return joined;
}
