// One buffered page image of the driver (the last front or back page), kept for the prescan,
// the blank skip and the re-scan: its bytes in a large buffer that spills to a file beyond its
// memory limit, and whether a page is held.
#pragma once

#include <windows.h>

#include "buffers/CLargeBuffer.h"

class PageImageBuffer {
public:
    PageImageBuffer() = default;
    PageImageBuffer(const PageImageBuffer&) = delete;
    PageImageBuffer& operator=(const PageImageBuffer&) = delete;

    // Forgets the page: the bytes are freed and no page is held.
    void Clear() {
        m_Buffer.Free();
        m_bPagePresent = false;
        m_bEndOfPage = false;
        m_bImageFiltered = false;
        m_lLineBytes = 0;
    }
    bool IsPagePresent() const { return m_bPagePresent; }
    void SetPagePresent(bool present) { m_bPagePresent = present; }
    // The replay reached the page's end: the next replay call ends the page.
    bool IsEndOfPage() const { return m_bEndOfPage; }
    void SetEndOfPage(bool end) { m_bEndOfPage = end; }
    // The page's filtered image is held (the prescan's and the blank skip's).
    bool IsImageFiltered() const { return m_bImageFiltered; }
    void SetImageFiltered(bool filtered) { m_bImageFiltered = filtered; }
    // The bytes of one line of the held page.
    LONG GetLineBytes() const { return m_lLineBytes; }
    void SetLineBytes(LONG bytes) { m_lLineBytes = bytes; }
    CLargeBuffer& Buffer() { return m_Buffer; }
    void SetMemoryLimit(DWORD bytes) { m_Buffer.SetMemoryLimit(bytes); }
    DWORD GetMemoryLimit() const { return m_Buffer.GetMemoryLimit(); }

private:
    CLargeBuffer m_Buffer;
    bool m_bPagePresent = false;
    bool m_bEndOfPage = false;
    bool m_bImageFiltered = false;
    LONG m_lLineBytes = 0;
};

// The page buffers keep this many megabytes in memory unless BufferSize says otherwise.
inline constexpr LONG PageBufferDefaultMegabytes = 64;
// The memory limit of `megabytes` (the default when negative), counted in 64 bits and bounded
// to the 4095 whole megabytes a buffer's 32-bit limit holds.
DWORD PageBufferMemoryLimit(LONG megabytes);
