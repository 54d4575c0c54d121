// The record the still-image side keeps for each listed still-image device, and hands to the
// driver's still-image filter (SDKDevC::MatchSTI). Its first member is the device's name, so a
// filter may read the record as a text.
#pragma once

#include <windows.h>

struct StiDeviceRecord {
    static constexpr size_t NameSize = 128;
    static constexpr size_t InternalNameSize = 129;

    // The device description as ANSI text, cut to 127 characters and always terminated.
    char name[NameSize];
    // The device's internal name, always terminated.
    WCHAR internalName[InternalNameSize];
};
static_assert(sizeof(StiDeviceRecord) == 386);
