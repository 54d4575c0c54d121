// One page in a run-time page container: the filter stage collects a page's image tags and data
// into it between the window start and the window done and reads the page back through a pipe.
// The container is freed when the page is closed or the object goes.
#pragma once

#include <windows.h>

class RuntimePageContainer {
public:
    RuntimePageContainer() = default;
    RuntimePageContainer(const RuntimePageContainer&) = delete;
    RuntimePageContainer& operator=(const RuntimePageContainer&) = delete;
    ~RuntimePageContainer();

    // Each answers 0 or the run-time module's negative answer.
    LONG Open();
    LONG SetTag(LONG tag, LONG_PTR value);
    // The tag's value, or `fallback` when the container does not hold it.
    LONG_PTR QueryTag(LONG tag, LONG_PTR fallback);
    LONG PutData(const void* data, DWORD byteCount);
    LONG EndPage();
    void Close();

    bool IsOpen() const { return m_Handle != 0; }
    LONG_PTR Handle() const { return m_Handle; }
    // The data bytes put into the page so far.
    DWORD64 DataBytes() const { return m_DataBytes; }

private:
    LONG_PTR m_Handle = 0;
    DWORD64 m_DataBytes = 0;
};
