// CQorImageRaster: an image record (the class library's ImageInfoRecord: size, data address,
// two reserved words kept 0, width, length, bytes per line, image size, bits, samples, layout,
// resolutions) and the store that holds its bytes: one memory block, a list of blocks (pages
// grow band by band without a copy) or a temporary file (the part of a page beyond 64 MiB).
// Every operation answers false (or 0 bytes) when it fails and leaves the record as it was.
#pragma once

#include "blocks/CQorMemoryBlock.h"
#include "image/ImageInfoRecord.h"

class CQorImageRaster {
public:
    static constexpr DWORD kSpillSize = 64u * 1024 * 1024;
    // The largest image a raster describes (its size is a LONG of the record).
    static constexpr DWORD kMaximumImageSize = 0x7FFFFFFF;

    CQorImageRaster();
    CQorImageRaster(const CQorImageRaster&) = delete;
    CQorImageRaster& operator=(const CQorImageRaster&) = delete;
    virtual ~CQorImageRaster();

    // 0 is refused; the same type succeeds at once; another type moves the data into a new
    // store of that type (refused while the raster is type-locked).
    virtual bool SetType(int type);
    virtual int GetType() const;
    virtual void AttachStore(CQorStore* store);
    virtual bool TakeStore(CQorImageRaster& other);
    virtual CQorStore* DetachStore();
    virtual bool Seek(LONGLONG offset, int origin);
    virtual DWORD Tell() const;
    virtual DWORD Read(void* destination, DWORD count);
    virtual DWORD Write(const void* source, DWORD count);
    virtual DWORD ConsumingRead(void* destination, DWORD count);
    // Makes the default (list) store when there is none; size 0 also resets the record.
    virtual bool SetSize(DWORD size);
    virtual DWORD GetSize() const;
    virtual bool AppendStore(CQorStore* store);
    // The other raster's image behind this one's (64 MiB rule, see Append).
    virtual bool Append(CQorImageRaster& other);
    // A contiguous copy of the data (a file store is switched to memory first).
    virtual BYTE* GetBuffer();

    void SetTypeLocked(bool locked) { m_bTypeLocked = locked; }
    // Takes a record: refused unless its size field is sizeof(ImageInfoRecord) and width and
    // length are at least 1; bytes per line 0 are computed (pixel-interleaved); the store is
    // sized to length x bytes of one line, refused when that does not fit kMaximumImageSize.
    bool SetImageInfo(const ImageInfoRecord& record);
    const ImageInfoRecord& Info() const { return m_Record; }
    // Bytes of one line in the store (three planes for line-sequential colour).
    DWORD LineBytes() const;
    bool IsEmpty() const { return GetSize() == 0; }

    // An independent copy of `source` in one memory block.
    bool Copy(CQorImageRaster& source);
    // Takes `other`'s record and store; `other` is left empty.
    void Move(CQorImageRaster& other);
    bool CropLines(LONG first, LONG count);
    bool CropColumns(LONG first, LONG count);
    // Bytes per line become the packed width; lines move together.
    bool Repack();
    bool Invert();
    // Into an empty `target`: this raster's first chunk with the lines it holds.
    bool TakePiece(CQorImageRaster& target);
    // A Windows bitmap of the image in the temporary folder under the file name of `name`.
    bool SaveBitmap(const char* name);

private:
    void ResetRecord();

    CQorStore* m_pStore = nullptr;
    bool m_bTypeLocked = false;
    ImageInfoRecord m_Record{};
};

// Appends the raster's bytes to the dump file `fileName` in the trace file's folder, behind a
// 256-byte header whose height counts every line dumped so far.
bool DumpRaster(const char* fileName, CQorImageRaster& raster);
