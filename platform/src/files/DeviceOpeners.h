// The openers devices registered for their names (tovex/devices.h), as CreateFileA uses them.
#pragma once

#include <memory>

#include "tovex/devices.h"

namespace tovex::platform {

class DeviceOpeners {
public:
    // Asks the opener of the longest matching prefix; null with `error` set when no opener
    // claims the name or the opener refuses.
    static std::shared_ptr<FileObject> Open(const DeviceOpenRequest& request, DWORD& error);
};

}  // namespace tovex::platform
