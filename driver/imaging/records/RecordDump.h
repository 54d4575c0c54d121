// The driver-log dump of the records a 2169 message carries: one line per field, under the
// prefixes "lpForwardTags->" and "lpAddonParam->". Nothing is written while the log is off.
#pragma once

#include "imaging/records/AddonParamC.h"
#include "imaging/records/ForwardTagsBlock.h"

void DumpForwardTags(const ForwardTagsBlock& record);
void DumpAddonParam(const AddonParamC& record);
// Dumps the record at `address` by its type word (1 or 2); a null address or another type
// writes nothing.
void DumpPointerRecord(const void* address);
