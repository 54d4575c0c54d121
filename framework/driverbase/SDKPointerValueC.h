// What a tag that holds an address offers besides its LONG value: the application's call-backs
// and handles (YieldProc, PreviewCallback, WiaHandle, NetworkYieldProc, ...) are pointer-sized,
// so such tags keep the whole value. The tag messages set and read them through this class.
#pragma once

#include <windows.h>

class SDKPointerValueC {
public:
    virtual ~SDKPointerValueC() = default;
    virtual LONG_PTR GetPointerValue() = 0;
    virtual void SetPointerValue(LONG_PTR value) = 0;
};
