// Page containers of the run-time module: a container keeps the tags and the data of one page
// and gives them back. Containers are known by handles that the module hands out; an unknown
// handle is refused, never dereferenced.
#pragma once

#include <windows.h>

#include <map>
#include <vector>

struct PageContainer {
    std::map<LONG, LONG_PTR> tags;
    std::vector<BYTE> data;
    bool ended = false;
};

namespace PageContainers {

LONG New(LONG_PTR* handle);
LONG Free(LONG_PTR handle);
LONG SetTag(LONG_PTR handle, LONG tag, LONG_PTR value);
LONG GetTag(LONG_PTR handle, LONG tag, LONG_PTR* value);
LONG AddData(LONG_PTR handle, const void* data, LONG byteCount);
LONG EndData(LONG_PTR handle);
// A copy of the container's content; false for an unknown handle.
bool Snapshot(LONG_PTR handle, PageContainer& content);

}  // namespace PageContainers
