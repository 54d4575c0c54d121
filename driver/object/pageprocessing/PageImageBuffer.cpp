// The page buffers' memory limit, and what a buffer does with its page's image.
#include "object/pageprocessing/PageImageBuffer.h"

#include <algorithm>
#include <cstdint>

#include "image/CImageInfo.h"
#include "logs/DriverLog.h"

namespace {
constexpr std::uint64_t Megabyte = 1048576;
constexpr std::uint64_t LargestMegabytes = 0xFFFFFFFFull / Megabyte;
}  // namespace

PageImageBuffer::PageImageBuffer() = default;

PageImageBuffer::~PageImageBuffer() = default;

void PageImageBuffer::Clear() {
    // The next page is written from the start, not behind where this one ended.
    m_Buffer.Free();
    m_Buffer.Clear();
    DeleteImage("Sdk_Qor_Define(1144)", "pPage");
    m_bPagePresent = false;
    m_bEndOfPage = false;
    m_bImageFiltered = false;
    m_bPrescanned = false;
    m_bBlankTested = false;
    m_bMerged = false;
    m_lLineBytes = 0;
    m_Settings = ForwardTagsC();
    m_BlankCheck = {};
}

void PageImageBuffer::SetImage(CImageInfo* image) {
    if (image != m_pPage.get())
        DeleteImage("Sdk_Qor_Define(1144)", "pPage");
    m_pPage.reset(image);
}

void PageImageBuffer::DeleteImage(const char* where, const char* name) {
    if (m_pPage == nullptr)
        return;
    DriverLogPrintf("%s : delete %s 0x%08x", where, name,
                    static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(m_pPage.get())));
    m_pPage.reset();
}

DWORD PageBufferMemoryLimit(LONG megabytes) {
    const std::uint64_t counted =
        megabytes < 0 ? PageBufferDefaultMegabytes : static_cast<std::uint64_t>(megabytes);
    return static_cast<DWORD>(std::min(counted, LargestMegabytes) * Megabyte);
}
