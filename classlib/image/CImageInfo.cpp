// CImageInfo: the record, the geometry rules, ownership of record and buffer, allocation with
// retry, and the accessors.
//
// Ownership: an image is empty (no record), describes a buffer (record, buffer not owned) or
// owns its buffer. The buffer kind says how an owned buffer is released: VirtualFree for a
// VirtualAlloc region, delete[] for a heap block. FreeBuffer keeps the ownership flag with a
// null address; Detach hands the buffer back to the caller.
#include "image/CImageInfo.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

#include "base/CheckedArithmetic.h"
#include "buffers/ByteHelpers.h"
#include "buffers/MemoryRetryPolicy.h"
#include "IsisErrorCodes.h"
#include "windows.h"

namespace {

// Manages an image record together with the pixel buffer it points to. Constructors that allocate
// go through AllocateBuffer, which checks the geometry, gets memory from AllocateMemory and stores
// the result with SetInfo; the others take over an address or record they are given. Setters make
// a missing record through CreateInfo, and a change of line length or height also rewrites the
// recorded size, but leaves the memory as it is. Accessors read through Info, which falls back on
// the constant below when there is no record.
const ImageInfoRecord kEmptyRecord{};

}  // namespace

CImageInfo::CImageInfo() = default;

CImageInfo::CImageInfo(ImageInfoRecord* record) : m_lpInfo(record) {
    if (m_lpInfo != nullptr) {
        // The size goes into the caller's own record. Called from a constructor, the virtual
        // SetBufferSize is the one of this class, even for a derived object.
        SetBufferSize(static_cast<LONG>(static_cast<LONGLONG>(LineSync()) * Height()));
    }
}

// The buffer ownership flag keeps its default of false, so destroying the copy leaves the shared
// pixels alone. The pixels must outlive every use of the copy.
CImageInfo::CImageInfo(const CImageInfo& other) : m_bNegative(other.m_bNegative) {
    CreateInfo();
    if (other.m_lpInfo != nullptr) {
        *m_lpInfo = *other.m_lpInfo;
    }
}

CImageInfo::CImageInfo(LONG width, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
                       LONG order) {
    AllocateBuffer(width, ComputeSync(width, bitsPerSample, samplesPerPixel, order), height,
                   bitsPerSample, samplesPerPixel, order);
}

CImageInfo::CImageInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
                       LONG order) {
    AllocateBuffer(width, sync, height, bitsPerSample, samplesPerPixel, order);
}

CImageInfo::CImageInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
                       LONG order, LPBYTE buffer, LONG bufferSize) {
    // The default counts one plane only, whatever the samples per pixel.
    if (sync == 0) {
        sync = ComputeSync(width, bitsPerSample, 1, LINE_ORDER);
    }
    SetInfo(width, sync, height, bitsPerSample, samplesPerPixel, order, buffer, bufferSize);
}

CImageInfo::CImageInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
                       LONG order, LPBYTE buffer, LONG bufferSize, bool bufferOwned,
                       bool virtualBuffer)
    : CImageInfo(width, sync, height, bitsPerSample, samplesPerPixel, order, buffer, bufferSize) {
    // The flags are set after the delegated constructor, which only stores the address. With
    // ownership, the destructor releases the buffer, so the kind must match how the memory was
    // obtained.
    m_bBufferOwned = bufferOwned;
    m_bVirtualBuffer = virtualBuffer;
}

CImageInfo::CImageInfo(const ImageInfoRecord& record, bool copy) {
    // Only geometry is taken from the record; its position and resolution are not carried over.
    AllocateBuffer(record.lWidth, record.lSync, record.lHeight, record.lBps, record.lSpp,
                   record.lOrder);
    if (copy && record.lpBuffer != nullptr && record.lBufferSize > 0) {
        // Never more than the record says its buffer holds.
        SafeCopyMemory(GetPtr(), record.lpBuffer,
                       static_cast<size_t>(std::min(record.lBufferSize, GetSize())));
    }
}

CImageInfo::~CImageInfo() {
    // The buffer goes first, because its address is held in the record that is deleted next.
    CImageInfo::FreeBuffer();
    if (m_bInfoOwned) {
        delete m_lpInfo;
    }
}

// Counts the bits of a line and rounds up to 4-byte words. Ten 8-bit pixels of three samples in
// pixel order are 240 bits: 7 whole words give 28 bytes and the remainder adds 4, so 32. In line
// order one plane has 80 bits, giving 12. A negative or overflowing product gives 0.
LONG CImageInfo::ComputeSync(LONG width, LONG bitsPerSample, LONG samplesPerPixel, LONG order) {
    const std::optional<LONGLONG> bits =
        order != LINE_ORDER
            ? tovex::base::TryMultiply<LONGLONG>(width, bitsPerSample, samplesPerPixel)
            : tovex::base::TryMultiply<LONGLONG>(width, bitsPerSample);
    if (!bits || *bits < 0) {
        return 0;
    }
    // Below 2^63 bits, rounding up to whole words cannot overflow once the bytes are counted.
    return tovex::base::TryConvert<LONG>(*bits / 32 * 4 + (*bits % 32 != 0 ? 4 : 0)).value_or(0);
}

const ImageInfoRecord& CImageInfo::Info() const {
    assert(m_lpInfo != nullptr && "CImgInf: no image information record");
    return m_lpInfo != nullptr ? *m_lpInfo : kEmptyRecord;
}

LONG CImageInfo::Planes() const {
    return RGBOrder() == LINE_ORDER ? Spp() : 1;
}

// In line order a sync of 12 with three samples per pixel gives 36 bytes per image line. In other
// orders the sync already covers all samples, so the factor is 1.
LONG CImageInfo::LineSync() const {
    return static_cast<LONG>(static_cast<LONGLONG>(Sync()) * Planes());
}

// An existing record is kept, whether owned or adopted, so setters on an adopted record write into
// the caller's structure. A failing new throws std::bad_alloc here, not the integer code.
void CImageInfo::CreateInfo() {
    if (m_lpInfo != nullptr) {
        return;
    }
    m_lpInfo = new ImageInfoRecord{};
    m_lpInfo->lSize = sizeof(ImageInfoRecord);
    m_bInfoOwned = true;
}

// Overwrites the buffer address without releasing the former buffer and without touching the
// ownership flags, so the caller must settle both. Position and resolution keep their values.
ImageInfoRecord* CImageInfo::SetInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample,
                                     LONG samplesPerPixel, LONG order, LPBYTE buffer,
                                     LONG bufferSize) {
    CreateInfo();
    m_lpInfo->lWidth = width;
    m_lpInfo->lSync = sync;
    m_lpInfo->lHeight = height;
    m_lpInfo->lBps = bitsPerSample;
    m_lpInfo->lSpp = samplesPerPixel;
    m_lpInfo->lOrder = order;
    m_lpInfo->lpBuffer = buffer;
    m_lpInfo->lBufferSize = bufferSize;
    return m_lpInfo;
}

ImageInfoRecord* CImageInfo::AllocateBuffer(LONG width, LONG sync, LONG height, LONG bitsPerSample,
                                            LONG samplesPerPixel, LONG order) {
    const LONG planes = order == LINE_ORDER ? samplesPerPixel : 1;
    // A geometry whose size, spare line included, cannot be described in a LONG is as
    // unavailable as memory that is missing.
    if (sync < 0 || height < 0 || planes < 1) {
        throw static_cast<int>(PIX_ERR_NOMEM);
    }
    // Each step is checked for overflow on its own. A sync of 32 with 3 planes and 100 lines gives
    // a line of 96 bytes, a recorded size of 9600 and an allocation of 9696.
    const std::optional<LONG> lineLength = tovex::base::TryMultiply<LONG>(sync, planes);
    const std::optional<LONG> bufferSize =
        lineLength ? tovex::base::TryMultiply<LONG>(*lineLength, height) : std::nullopt;
    const std::optional<LONG> allocatedSize =
        bufferSize ? tovex::base::TryAdd<LONG>(*bufferSize, *lineLength) : std::nullopt;
    if (!allocatedSize) {
        throw static_cast<int>(PIX_ERR_NOMEM);
    }
    // The buffer this image may already own is released once the new one exists.
    LPBYTE previous = m_bBufferOwned && m_lpInfo != nullptr ? m_lpInfo->lpBuffer : nullptr;
    // Saved now because a successful AllocateMemory overwrites the flag with the kind of the new
    // buffer, while the old one must be released by its own kind.
    bool previousVirtual = m_bVirtualBuffer;

    LPBYTE buffer = AllocateWithRetries(
        [&]() -> LPBYTE {
            // Only the out-of-memory code becomes null, which is turned back into that code after
            // the retries; other codes pass through. Since this class's AllocateMemory sets its
            // flags only on success, a failure leaves the old buffer and record in place.
            try {
                return AllocateMemory(static_cast<SIZE_T>(*allocatedSize));
            } catch (int code) {
                if (code != PIX_ERR_NOMEM) {
                    throw;
                }
                return nullptr;
            }
        },
        "retry CImageInfo::AllocateBuffer\r\n");
    if (buffer == nullptr) {
        throw static_cast<int>(PIX_ERR_NOMEM);
    }
    if (previous != nullptr) {
        ReleaseMemory(previous, previousVirtual);
    }
    // The recorded size excludes the spare line.
    return SetInfo(width, sync, height, bitsPerSample, samplesPerPixel, order, buffer, *bufferSize);
}

// VirtualAlloc refuses a size of zero, so an empty image gets a one-byte heap block and still has
// a non-null address. The flags change here but the record does not: the caller must store the
// returned address.
LPBYTE CImageInfo::AllocateMemory(SIZE_T size) {
    LPBYTE buffer = nullptr;
    bool virtualBuffer = size != 0;
    if (virtualBuffer) {
        buffer = static_cast<LPBYTE>(
            VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        if (buffer == nullptr) {
            throw static_cast<int>(PIX_ERR_NOMEM);
        }
    } else {
        buffer = new (std::nothrow) BYTE[1];
        if (buffer == nullptr) {
            throw static_cast<int>(PIX_ERR_NOMEM);
        }
    }
    m_bBufferOwned = true;
    m_bVirtualBuffer = virtualBuffer;
    return buffer;
}

void CImageInfo::ReleaseMemory(LPBYTE buffer, bool virtualBuffer) {
    if (virtualBuffer) {
        // MEM_RELEASE requires a size of 0 and the base address of the region, so the address must
        // be exactly the one VirtualAlloc returned.
        VirtualFree(buffer, 0, MEM_RELEASE);
    } else {
        delete[] buffer;
    }
}

// The ownership flag stays set, so the null address is what keeps a second call, or the
// destructor, from releasing the buffer twice.
void CImageInfo::FreeBuffer() {
    if (m_bBufferOwned && m_lpInfo != nullptr && m_lpInfo->lpBuffer != nullptr) {
        ReleaseMemory(m_lpInfo->lpBuffer, m_bVirtualBuffer);
        m_lpInfo->lpBuffer = nullptr;
    }
}

// Both kinds come back zeroed, and a size of 0 still yields a real block. Unlike AllocateMemory,
// this changes no flags and does not throw, so the old buffer stays usable until AdoptBuffer swaps
// it.
LPBYTE CImageInfo::AllocateLikeBuffer(SIZE_T size) const {
    if (m_bVirtualBuffer) {
        return static_cast<LPBYTE>(
            VirtualAlloc(nullptr, size == 0 ? 1 : size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    }
    return new (std::nothrow) BYTE[size == 0 ? 1 : size]();
}

// The old buffer is released first, so an owned buffer must not be passed back in. Sync, height
// and recorded size are not updated; the caller sets them to fit the new buffer.
void CImageInfo::AdoptBuffer(LPBYTE buffer, bool virtualBuffer) {
    FreeBuffer();
    CreateInfo();
    m_lpInfo->lpBuffer = buffer;
    m_bBufferOwned = true;
    m_bVirtualBuffer = virtualBuffer;
}

void CImageInfo::ReadBounded(LONGLONG offset, LPBYTE destination, SIZE_T count) const {
    LONGLONG size = GetSize();
    // An offset outside the described buffer leaves nothing available, and the destination is then
    // all zeros. With a size of 100, offset 90 and count 16, 10 bytes are copied and 6 are zeroed.
    LONGLONG available = offset >= 0 && offset < size ? size - offset : 0;
    SIZE_T copied = std::min<SIZE_T>(count, static_cast<SIZE_T>(available));
    if (copied > 0) {
        std::memmove(destination, GetPtr() + offset, copied);
    }
    if (copied < count) {
        std::memset(destination + copied, 0, count - copied);
    }
}

// Compares in bits, so partly used bytes count exactly: 10 pixels of three 8-bit samples in pixel
// order need 240 bits, which a sync of 30 just holds.
bool CImageInfo::LinesHoldWidth() const {
    LONGLONG bits = static_cast<LONGLONG>(Width()) * Bps();
    if (RGBOrder() != LINE_ORDER) {
        bits *= Spp();
    }
    return Width() >= 0 && Bps() > 0 && Spp() > 0 && bits <= static_cast<LONGLONG>(Sync()) * 8;
}

// An image that owns its buffer ignores the new address and returns its own, so comparing the
// result with the argument shows whether it was taken. The recorded size is left as it was.
LPBYTE CImageInfo::SetBuffer(LPBYTE buffer, LONG /*size*/) {
    if (!m_bBufferOwned) {
        CreateInfo();
        m_lpInfo->lpBuffer = buffer;
        // The kind decides how a later re-layout allocates its wider buffer.
        m_bVirtualBuffer = true;
    }
    return GetPtr();
}

// The record keeps the address, so the image goes on describing the pixels without owning them.
// The kind flag is cleared, so a caller that must release the buffer has to read IsVirtualBuffer
// beforehand.
LPBYTE CImageInfo::Detach() {
    if (!m_bBufferOwned) {
        return nullptr;
    }
    m_bBufferOwned = false;
    m_bVirtualBuffer = false;
    return GetPtr();
}

// Refused while the ownership flag is set. FreeBuffer alone does not clear that flag; Detach does.
// Unlike SetBuffer, this leaves the kind flag as it is.
LPBYTE CImageInfo::Attach(LPBYTE buffer) {
    if (m_bBufferOwned) {
        return nullptr;
    }
    CreateInfo();
    m_lpInfo->lpBuffer = buffer;
    return buffer;
}

LONG CImageInfo::SetWidth(LONG width) {
    CreateInfo();
    m_lpInfo->lWidth = width;
    return width;
}

LONG CImageInfo::SetHeight(LONG height) {
    CreateInfo();
    m_lpInfo->lHeight = height;
    SetBufferSize(static_cast<LONG>(static_cast<LONGLONG>(LineSync()) * height));
    return height;
}

LONG CImageInfo::SetSync(LONG sync) {
    CreateInfo();
    m_lpInfo->lSync = sync;
    SetBufferSize(static_cast<LONG>(static_cast<LONGLONG>(LineSync()) * Height()));
    return sync;
}

// Changes the description only; the pixels are not converted to the new depth.
LONG CImageInfo::SetBps(LONG bitsPerSample) {
    CreateInfo();
    LONG oldBits = Bps();
    if (bitsPerSample == oldBits) {
        return bitsPerSample;
    }
    LONG sync = 0;
    if (oldBits > 0) {
        // Scales the existing sync, so extra room in the lines is kept in proportion, then rounds
        // up to 4 bytes. A sync of 12 going from 8 bits to 1 gives 1, rounded to 4; going to 16
        // bits it gives 24.
        sync = static_cast<LONG>(((static_cast<LONGLONG>(Sync()) * bitsPerSample / oldBits) + 3) &
                                 ~LONGLONG{3});
    } else {
        // No old depth to scale from: the line length follows from the width instead.
        sync = ComputeSync(Width(), bitsPerSample, Spp(), RGBOrder());
    }
    m_lpInfo->lBps = bitsPerSample;
    SetSync(sync);
    return bitsPerSample;
}

LONG CImageInfo::SetBufferSize(LONG size) {
    CreateInfo();
    m_lpInfo->lBufferSize = size;
    return size;
}

LONG CImageInfo::SetRGBOrder(LONG order) {
    CreateInfo();
    m_lpInfo->lOrder = order;
    return order;
}

// A y of zero or less keeps the stored vertical resolution, so the horizontal one can be set
// alone.
void CImageInfo::SetResolution(LONG x, LONG y) {
    CreateInfo();
    m_lpInfo->lXResolution = x;
    if (y > 0) {
        m_lpInfo->lYResolution = y;
    }
}

// Multiplies before dividing by 8, which gives the byte that contains the pixel: x = 10 at one bit
// and one sample is byte 1 of its line. In line order the address lies in the first plane. The
// coordinates are not checked.
LPBYTE CImageInfo::GetPixelPtr(LONG x, LONG y) const {
    LONGLONG column = RGBOrder() == LINE_ORDER ? x : static_cast<LONGLONG>(x) * Spp();
    return GetPtr() + static_cast<LONGLONG>(y) * LineSync() + column * Bps() / 8;
}

ImageInfoRecord* CImageInfo::CopyInfo(ImageInfoRecord* destination) const {
    if (destination != nullptr) {
        *destination = Info();
    }
    return destination;
}

void CImageInfo::GetRect(LONG* x, LONG* y, LONG* width, LONG* height) const {
    if (x != nullptr) {
        *x = XPos();
    }
    if (y != nullptr) {
        *y = YPos();
    }
    if (width != nullptr) {
        *width = Width();
    }
    if (height != nullptr) {
        *height = Height();
    }
}

// Covers the whole described size, line padding included.
void CImageInfo::Invert() {
    if (GetPtr() != nullptr && GetSize() > 0) {
        InvertBytes(GetPtr(), static_cast<size_t>(GetSize()));
    }
}

// Pixels are inverted only when the flag changes, so repeating a call does not undo the first one.
bool CImageInfo::SetNegative(bool negative) {
    if (negative != m_bNegative) {
        Invert();
        m_bNegative = negative;
    }
    return m_bNegative;
}

// Returns whether the image is now positive: for true, SetNegative(false) returns false, which is
// negated to true.
bool CImageInfo::SetPositive(bool positive) {
    return !SetNegative(!positive);
}

CImageInfo* CImageInfo::Clone() const {
    CImageInfo* clone = nullptr;
    // An allocation failure arrives either as the integer code for the pixel buffer or as
    // bad_alloc for the object or its record; both become null.
    try {
        clone = new CImageInfo(Width(), Sync(), Height(), Bps(), Spp(), RGBOrder());
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The allocating constructor takes geometry only, so resolution and the negative flag are
    // added here. Pixels and position are not copied.
    clone->SetResolution(XResolution(), YResolution());
    clone->m_bNegative = m_bNegative;
    return clone;
}

CImageInfo* CImageInfo::Duplicate() const {
    CImageInfo* duplicate = Clone();
    if (duplicate != nullptr && GetPtr() != nullptr) {
        // The smaller size limits the copy, because a described buffer may be recorded with a size
        // other than sync times planes times height, which is what the duplicate has.
        SafeCopyMemory(duplicate->GetPtr(), GetPtr(),
                       static_cast<size_t>(std::min(GetSize(), duplicate->GetSize())));
    }
    return duplicate;
}

void CImageInfo::ReportUnservedLayout(int line) {
    char text[64];
    std::snprintf(text, sizeof(text), "No Code Here %s : %d", "cimginf", line);
    // The call blocks until the user closes the box.
    MessageBoxA(nullptr, text, nullptr, MB_OK);
}
