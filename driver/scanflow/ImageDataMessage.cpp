// The message of a page's pre-made images.
#include "scanflow/ImageDataMessage.h"

#include "imaging/params/CFilterParams.h"
#include "logs/DriverLog.h"

ImageDataMessageC::ImageDataMessageC(CFilterParams* list)
    : SDKMsgTagLongC(TagId, reinterpret_cast<LONG_PTR>(list)) {}

// Deletes only a list still held; after TakeList the value is zero, so nothing is freed here.
ImageDataMessageC::~ImageDataMessageC() {
    CFilterParams* list = GetList();
    if (list == nullptr) {
        return;
    }
    DriverLogPrintf("MultiScan : delete pFilterParams 0x%08x",
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(list)));
    delete list;
}

CFilterParams* ImageDataMessageC::TakeList() {
    CFilterParams* list = GetList();
    // Without this zero the destructor would delete the list the caller now owns.
    SetValue(0);
    return list;
}

CFilterParams* ImageDataMessageC::TakeListFrom(SDKMsgTagLongC& message) {
    if (auto* owning = dynamic_cast<ImageDataMessageC*>(&message)) {
        return owning->TakeList();
    }
    // A plain message keeps its value, so a second call returns the same address again.
    return reinterpret_cast<CFilterParams*>(message.GetValue());
}
