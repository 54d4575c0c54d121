// One buffered page image of the driver (the last front or back page), kept for the prescan,
// the blank skip and the re-scan: its bytes in a large buffer that spills to a file beyond its
// memory limit, whether a page is held, and the page's filtered image when one was made.
#pragma once

#include <windows.h>

#include <memory>

#include "buffers/CLargeBuffer.h"
#include "imaging/records/ForwardTagsC.h"

class CImageInfo;

// The blank test's request and answer beside a held page's filter settings: asked for, the
// slider's fraction in thousandths, the binarisation level, the dot-count threshold, and the
// result (1 blank).
struct BlankCheckFields {
    BYTE bOn = 0;
    LONG lSliceThousandths = 0;
    LONG lBinarisationLevel = 0;
    LONG lDotThreshold = 0;
    BYTE bResult = 0;
};

class PageImageBuffer {
public:
    PageImageBuffer();
    ~PageImageBuffer();
    PageImageBuffer(const PageImageBuffer&) = delete;
    PageImageBuffer& operator=(const PageImageBuffer&) = delete;

    // Forgets the page: the bytes are freed, the image deleted (with its driver-log line) and
    // every flag cleared.
    void Clear();
    bool IsPagePresent() const { return m_bPagePresent; }
    void SetPagePresent(bool present) { m_bPagePresent = present; }
    // The replay reached the page's end: the next replay call ends the page.
    bool IsEndOfPage() const { return m_bEndOfPage; }
    void SetEndOfPage(bool end) { m_bEndOfPage = end; }
    // The page's filtered image is held (the prescan's and the blank skip's).
    bool IsImageFiltered() const { return m_bImageFiltered; }
    void SetImageFiltered(bool filtered) { m_bImageFiltered = filtered; }
    // The page came from the panel's prescan.
    bool IsPrescanned() const { return m_bPrescanned; }
    void SetPrescanned(bool prescanned) { m_bPrescanned = prescanned; }
    // The page is a spread page: the front and back images joined into this buffer's.
    bool IsMerged() const { return m_bMerged; }
    void SetMerged(bool merged) { m_bMerged = merged; }
    // The blank test has judged the held page.
    bool IsBlankTested() const { return m_bBlankTested; }
    void SetBlankTested(bool tested) { m_bBlankTested = tested; }
    // The bytes of one line of the held page.
    LONG GetLineBytes() const { return m_lLineBytes; }
    void SetLineBytes(LONG bytes) { m_lLineBytes = bytes; }
    CLargeBuffer& Buffer() { return m_Buffer; }
    void SetMemoryLimit(DWORD bytes) { m_Buffer.SetMemoryLimit(bytes); }
    DWORD GetMemoryLimit() const { return m_Buffer.GetMemoryLimit(); }
    // The page's filtered image (null for none), owned by the buffer; TakeImage hands it over.
    CImageInfo* GetImage() const { return m_pPage.get(); }
    void SetImage(CImageInfo* image);
    CImageInfo* TakeImage() { return m_pPage.release(); }
    // Deletes the image alone, with the driver-log line "<where> : delete <name> 0x........".
    void DeleteImage(const char* where, const char* name);
    // The page's filter settings (the page parameter block the held page is filtered with)
    // and its blank test; both cleared with the page.
    ForwardTagsC& Settings() { return m_Settings; }
    BlankCheckFields& BlankCheck() { return m_BlankCheck; }

private:
    CLargeBuffer m_Buffer;
    std::unique_ptr<CImageInfo> m_pPage;
    bool m_bPagePresent = false;
    bool m_bEndOfPage = false;
    bool m_bImageFiltered = false;
    bool m_bPrescanned = false;
    bool m_bBlankTested = false;
    bool m_bMerged = false;
    LONG m_lLineBytes = 0;
    ForwardTagsC m_Settings;
    BlankCheckFields m_BlankCheck;
};

// The page buffers keep this many megabytes in memory unless BufferSize says otherwise.
inline constexpr LONG PageBufferDefaultMegabytes = 64;
// The memory limit of `megabytes` (the default when negative), counted in 64 bits and bounded
// to the 4095 whole megabytes a buffer's 32-bit limit holds.
DWORD PageBufferMemoryLimit(LONG megabytes);
