// The scan panel's settings on their way to the batch that runs. The scan thread works on a copy
// of the settings of its own, which only it may read or write; the panel and the application
// change the live values. PutSettingToNextPage on any other thread leaves the live values of the
// handed tags here, and the scan thread takes them into its copy when it starts its next page.
//
// Writers: the thread that leaves (the application's thread, the panel's call-back), under the
// hand-over's lock m_Lock, only while the batch runs (asked under the lock); the scan thread,
// which takes what waits at a page start and drops it at its end, under the same lock. A
// hand-over that arrives after the scan thread's end is refused, so that none waits for the next
// batch: that batch copies the live values afresh, and an older hand-over would overwrite them.
#pragma once

#include <windows.h>

#include <mutex>
#include <vector>

class SDKDriverBaseC;
class SDKTagLongC;

class PanelSettingsHandOver {
public:
    // A tag without values per window keeps one value, at this window number.
    static constexpr LONG WithoutWindows = 0x7FFFFFFF;

    // Element 0 of `tag` in window `window` (WithoutWindows: its one value).
    struct Value {
        SDKTagLongC* tag;
        LONG window;
        LONG value;
    };

    // Leaves `values` in place of any that wait, while `driver`'s scan thread runs; whether they
    // were left.
    bool Leave(std::vector<Value> values, const SDKDriverBaseC& driver);
    // What waits, in the order it was left (empty when nothing waits); nothing waits afterwards.
    std::vector<Value> Take();

private:
    std::mutex m_Lock;
    std::vector<Value> m_Values;
};
