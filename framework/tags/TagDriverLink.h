// What the tag classes ask of the driver object they belong to: registration, the bulk-setting
// flag, the scan thread, the tags it holds and its value cache. The driver base defines these
// (driverbase/TagDriverLink.cpp), so that this area names the driver's class without including
// it and stays below the driver base. Each function takes a driver that is not null.
#pragma once

class SDKDriverBaseC;
class SDKTagBaseC;

namespace TagDriverLink {

// Registers `tag` with `driver` (SDKDriverBaseC::AddTag).
void AddTag(SDKDriverBaseC* driver, SDKTagBaseC* tag);

// Whether `driver` is setting many tags at once, and the switch of that flag.
bool IsBulkSetting(const SDKDriverBaseC* driver);
void SetBulkSetting(SDKDriverBaseC* driver, bool on);

// Whether the calling thread is `driver`'s scan thread, and whether that thread runs.
bool IsScanThread(const SDKDriverBaseC* driver);
bool IsScanThreadRunning(const SDKDriverBaseC* driver);

// `driver`'s tag of that name, or null; its Window tag, or null.
SDKTagBaseC* TagByName(SDKDriverBaseC* driver, const char* name);
SDKTagBaseC* WindowTag(const SDKDriverBaseC* driver);

// `driver`'s tag value cache: whether it is on, and its switch.
bool IsTagValueCacheOn(const SDKDriverBaseC* driver);
void BeginTagValueCache(SDKDriverBaseC* driver);
void EndTagValueCache(SDKDriverBaseC* driver);

}  // namespace TagDriverLink
