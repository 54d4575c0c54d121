// The driver's registered setting tags: the list the look-ups walk (each tag with the id it was
// registered under), the tags the open and the start bound by name, and the two switches that
// every tag reads of the driver: the bulk-setting flag (many tags set at once, so enable rules do
// not apply) and the value cache of the batch loop.
//
// Owner: the application's thread writes the list and the bindings: the derived driver's
// construction registers the tags, the open and the start give them their ids and bind the named
// ones. None of that runs while a scan thread runs; the scan thread only looks tags up, and it
// sees the list as the start left it because its creation follows the start.
//
// Shared: the two switches. The bulk-setting flag is raised by whichever thread sets many tags
// at once (a tag's defaults, the start, a settings-file restore) and read by every checked tag
// access of either thread, so a default set by the application during a scan-ahead meets the
// scan thread's own checked sets; the value cache is switched by the batch loop on the scan
// thread and by tag references and stand-in hooks on the application's thread. Both are atomic.
#pragma once

#include <windows.h>

#include <atomic>
#include <vector>

#include "driverbase/SDKNamedTagsC.h"

class SDKTagBaseC;

struct DriverTagRegistry {
    struct TagListEntry {
        SDKTagBaseC* tag;
        WORD id;
    };

    std::vector<TagListEntry> m_TagList;
    SDKNamedTagsC m_NamedTags;
    SDKTagBaseC* m_pWindowTag = nullptr;
    SDKTagBaseC* m_pJobSepDetectedTag = nullptr;
    std::atomic<bool> m_bBulkSetting{false};
    std::atomic<bool> m_bCache{false};
};
