// The driver base's side of what the tag classes ask of their driver (tags/TagDriverLink.h).
#include "tags/TagDriverLink.h"

#include "driverbase/SDKDriverBaseC.h"

// As in the other functions here, the driver pointer is used without a test, so a tag must already
// have its driver when it calls.
void TagDriverLink::AddTag(SDKDriverBaseC* driver, SDKTagBaseC* tag) {
    driver->AddTag(tag);
}

bool TagDriverLink::IsBulkSetting(const SDKDriverBaseC* driver) {
    return driver->IsBulkSetting();
}

void TagDriverLink::SetBulkSetting(SDKDriverBaseC* driver, bool on) {
    driver->SetBulkSetting(on);
}

bool TagDriverLink::IsScanThread(const SDKDriverBaseC* driver) {
    return driver->IsScanThread();
}

bool TagDriverLink::IsScanThreadRunning(const SDKDriverBaseC* driver) {
    return driver->IsScanThreadRunning();
}

// Uses the required look-up, so a name the driver does not have throws instead of answering null;
// a caller that can do without the tag has to handle that.
SDKTagBaseC* TagDriverLink::TagByName(SDKDriverBaseC* driver, const char* name) {
    return driver->GetTagByName(name);
}

SDKTagBaseC* TagDriverLink::WindowTag(const SDKDriverBaseC* driver) {
    return driver->GetWindowTag();
}

bool TagDriverLink::IsTagValueCacheOn(const SDKDriverBaseC* driver) {
    return driver->IsTagValueCacheOn();
}

void TagDriverLink::BeginTagValueCache(SDKDriverBaseC* driver) {
    driver->BeginTagValueCache();
}

void TagDriverLink::EndTagValueCache(SDKDriverBaseC* driver) {
    driver->EndTagValueCache();
}
