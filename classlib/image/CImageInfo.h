// CImageInfo: the image object of the whole driver. Every page, strip, prescan and
// intermediate image is one: an ImageInfoRecord that describes a pixel buffer, the buffer, and
// the knowledge of who owns the two.
//
// Geometry: lines run top to bottom, pixels left to right; colour pixels are red, green, blue
// (in line order a line holds the red, green and blue planes one after the other); one-bit
// images keep the leftmost pixel in the most significant bit; 16-bit samples are little-endian.
// A buffer the image allocates itself has room for one spare line behind the described size.
//
// Allocation failures throw the integer ISIS code PIX_ERR_NOMEM after the memory retry policy's
// retries. The class takes no locks.
#pragma once

#include "image/ImageInfoRecord.h"

// A rectangle of an image: {x, y, width, height} in pixels and lines.
struct ImageRect {
    LONG x;
    LONG y;
    LONG width;
    LONG height;
};

class CImageInfo {
public:
    // Empty: no record until SetInfo or an allocation creates one.
    CImageInfo();
    // Adopts the caller's record (not owned, buffer not owned) and sets its buffer size to
    // LineSync x height.
    explicit CImageInfo(ImageInfoRecord* record);
    // An owned copy of the other's record and negative flag; the buffer is shared, not owned.
    CImageInfo(const CImageInfo& other);
    CImageInfo& operator=(const CImageInfo&) = delete;
    // Allocates a buffer; the sync follows from the width (lines 4-byte aligned).
    CImageInfo(LONG width, LONG height, LONG bitsPerSample, LONG samplesPerPixel, LONG order);
    // Allocates a buffer with the given sync.
    CImageInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
               LONG order);
    // Describes a caller's buffer without owning it; sync 0 means the one-plane default.
    CImageInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
               LONG order, LPBYTE buffer, LONG bufferSize);
    // The same with ownership and buffer kind (true: from VirtualAlloc) stored as given.
    CImageInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample, LONG samplesPerPixel,
               LONG order, LPBYTE buffer, LONG bufferSize, bool bufferOwned, bool virtualBuffer);
    // Allocates for the record's geometry and, with `copy`, copies the record's pixels.
    CImageInfo(const ImageInfoRecord& record, bool copy);
    virtual ~CImageInfo();

    // Buffer management (see the ownership rules at the top of CImageInfo.cpp).
    virtual LPBYTE AllocateMemory(SIZE_T size);
    virtual void FreeBuffer();
    virtual LPBYTE SetBuffer(LPBYTE buffer, LONG size);
    virtual LPBYTE Detach();
    virtual LPBYTE Attach(LPBYTE buffer);
    // Geometry setters.
    virtual LONG SetWidth(LONG width);
    virtual LONG SetHeight(LONG height);
    virtual LONG SetSync(LONG sync);
    virtual LONG SetBps(LONG bitsPerSample);
    virtual LONG SetBufferSize(LONG size);
    virtual LONG SetRGBOrder(LONG order);
    virtual void SetResolution(LONG x, LONG y);

    ImageInfoRecord* SetInfo(LONG width, LONG sync, LONG height, LONG bitsPerSample,
                             LONG samplesPerPixel, LONG order, LPBYTE buffer, LONG bufferSize);
    ImageInfoRecord* AllocateBuffer(LONG width, LONG sync, LONG height, LONG bitsPerSample,
                                    LONG samplesPerPixel, LONG order);

    // Accessors. They assert in debug builds that a record exists and read as an empty image
    // otherwise.
    LONG GetSize() const { return Info().lBufferSize; }
    LPBYTE GetPtr() const { return Info().lpBuffer; }
    LPBYTE GetBuffer() const { return Info().lpBuffer; }
    LONG XPos() const { return Info().lXpos; }
    LONG YPos() const { return Info().lYpos; }
    LONG Width() const { return Info().lWidth; }
    LONG Height() const { return Info().lHeight; }
    LONG Sync() const { return Info().lSync; }
    LONG LineSync() const;
    LONG Bps() const { return Info().lBps; }
    LONG Spp() const { return Info().lSpp; }
    LONG RGBOrder() const { return Info().lOrder; }
    LONG XResolution() const { return Info().lXResolution; }
    LONG YResolution() const { return Info().lYResolution; }
    LONG Resolution() const { return Info().lXResolution; }
    LONG BitsPerPixel() const { return Info().lBps * Info().lSpp; }
    bool IsNegative() const { return m_bNegative; }
    LPBYTE GetPixelPtr(LONG x, LONG y) const;
    ImageInfoRecord* GetInfo() const { return m_lpInfo; }
    ImageInfoRecord* CopyInfo(ImageInfoRecord* destination) const;
    void GetRect(LONG* x, LONG* y, LONG* width, LONG* height) const;
    // True when a line of one plane (Sync bytes) has room for the width's pixels.
    bool LinesHoldWidth() const;
    bool OwnsBuffer() const { return m_bBufferOwned; }
    bool IsVirtualBuffer() const { return m_bVirtualBuffer; }

    void Invert();
    bool SetNegative(bool negative);
    bool SetPositive(bool positive);
    // Records the pixel convention without touching the pixels (for images whose pixels were
    // made in that convention).
    void MarkNegative(bool negative) { m_bNegative = negative; }
    CImageInfo* Clone() const;
    CImageInfo* Duplicate() const;

    // Pixel access (CImageInfoPixels.cpp).
    BOOL GetBit(LONG x, LONG y) const;
    void SetBit(LONG x, LONG y, bool on);
    BYTE GetByte(LONG x, LONG y) const;
    void SetByte(LONG x, LONG y, BYTE value);
    WORD GetWord(LONG x, LONG y) const;
    void SetWord(LONG x, LONG y, WORD value);
    void GetLine(LPBYTE destination, LONG y) const;
    void GetColumn(LPBYTE destination, LONG x) const;
    void GetBlock(LPBYTE destination, LONG x, LONG y, LONG bytes, LONG count) const;
    void GetBlock(LPBYTE destination, LONG x, LONG y, LONG bytes, LONG destinationPitch,
                  LONG count) const;

    // Fills (CImageInfoFill.cpp). Colours as one number hold red in bits 16-23, green in 8-15
    // and blue in 0-7.
    void FillColumn(LONG x, LONG y, LONG count, DWORD value);
    void FillRow(LONG y, LONG x, LONG count, DWORD value);
    void FillRect(const ImageRect& rectangle, BYTE first, BYTE second, BYTE third);
    void FillOutside(const ImageRect& rectangle, BYTE first, BYTE second, BYTE third);
    void FillPadding(BYTE value);

    // Line layout (CImageInfoLayout.cpp).
    void RemovePadding(LONG x);
    void AlignSync(LONG alignment, LONG x);
    void ShiftLeft(LONG n);
    void ShiftRight(LONG n);
    void Shift(LONG n);
    void DeleteLines(LONG first, LONG count);
    void DeleteColumns(LONG start, LONG count);
    void Paste(LONG x, LONG y, const CImageInfo& source);

    // Whole-image transforms (CImageInfoTransform.cpp).
    bool FlipVertical();
    bool Mirror();
    void CropCenter(double fraction);
    void SetView(LONG x, LONG y, LONG width, LONG height);
    CImageInfo* Rotate(LONG angle) const;

    // Comparison and sums (CImageInfoCompare.cpp).
    bool IsEqual(const CImageInfo& other) const;
    bool IsDifferent(const CImageInfo& other) const { return !IsEqual(other); }
    ULONGLONG SumRect(const ImageRect& rectangle, ULONGLONG* count) const;
    ULONGLONG AverageRect(const ImageRect& rectangle) const;

    // Files (CImageInfoFiles.cpp): 1 when written, else 0.
    int SaveBitmap(LPCSTR fileName) const;
    int SaveTiff(LPCSTR fileName) const;

    // The sync that the class library gives a line of `width` pixels: the bit length of one
    // plane rounded up to 32 bits, in bytes.
    static LONG ComputeSync(LONG width, LONG bitsPerSample, LONG samplesPerPixel, LONG order);

protected:
    // The record, or an empty one when there is none.
    const ImageInfoRecord& Info() const;
    // The number of line planes: samples per pixel in line order, else 1.
    LONG Planes() const;
    // Tells the user that a layout is not served (the "No Code Here" message).
    static void ReportUnservedLayout(int line);
    // Allocates `size` bytes the way this image's buffer kind says; null when that fails.
    LPBYTE AllocateLikeBuffer(SIZE_T size) const;
    // Replaces the pixel buffer by `buffer` of the given kind, releasing the old one if owned;
    // the image owns the new buffer.
    void AdoptBuffer(LPBYTE buffer, bool virtualBuffer);
    // Copies `count` bytes starting at `offset` of the described buffer into `destination`;
    // bytes past the described size read as zero, so no read leaves a caller's buffer.
    void ReadBounded(LONGLONG offset, LPBYTE destination, SIZE_T count) const;

private:
    void CreateInfo();
    static void ReleaseMemory(LPBYTE buffer, bool virtualBuffer);

    ImageInfoRecord* m_lpInfo = nullptr;
    bool m_bInfoOwned = false;
    bool m_bBufferOwned = false;
    bool m_bVirtualBuffer = false;
    bool m_bNegative = false;
};
