// The image raster: store types, sizes, append with the 64 MiB spill, copy, move, crops,
// repack, invert and taking a piece.
#include "raster/CQorImageRaster.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "base/CheckedArithmetic.h"
#include "raster/CQorStores.h"
#include "trace/CQorTrace.h"

using tovex::base::TryAdd;
using tovex::base::TryMultiply;

namespace {

// Upper bound of the scratch buffer in CopyStore: 2.5 MiB of data goes over in chunks of 1, 1 and
// 0.5 MiB.
constexpr DWORD kCopyChunk = 1u << 20;

// The numbers match what each store's GetType answers: 2 for the list, 3 for the file. An unknown
// type and a failed allocation both give null, so callers need a single test.
CQorStore* NewStore(int type) {
    switch (type) {
        case 1:
            return new (std::nothrow) CQorMemoryBlock;
        case 2:
            return new (std::nothrow) CQorListStore;
        case 3:
            return new (std::nothrow) CQorFileStore;
        default:
            return nullptr;
    }
}

// Copies every byte of `from` (from its start) into `to`, which is already sized.
bool CopyStore(CQorStore& from, CQorStore& to) {
    const DWORD size = from.GetSize();
    // An empty source counts as copied even when its seek fails, as it does on a file store that
    // has not been opened yet.
    if (!from.Seek(0, 0) || (size > 0 && !to.Seek(0, 0)))
        return size == 0;
    try {
        std::vector<BYTE> chunk(std::min(size, kCopyChunk));
        for (DWORD done = 0; done < size;) {
            const DWORD wanted = std::min(size - done, kCopyChunk);
            if (from.Read(chunk.data(), wanted) != wanted ||
                to.Write(chunk.data(), wanted) != wanted)
                return false;
            done += wanted;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The copy leaves both positions at the end, so they are rewound for the next reader.
    from.Seek(0, 0);
    to.Seek(0, 0);
    return true;
}

}  // namespace

CQorImageRaster::CQorImageRaster() {
    ResetRecord();
}

CQorImageRaster::~CQorImageRaster() {
    delete m_pStore;
}

void CQorImageRaster::ResetRecord() {
    m_Record = ImageInfoRecord{};
    m_Record.lSize = sizeof(ImageInfoRecord);
}

bool CQorImageRaster::SetType(int type) {
    if (type == 0)
        return false;
    // Tested before the lock, so a type-locked raster still accepts the type it already has.
    if (m_pStore != nullptr && m_pStore->GetType() == type)
        return true;
    if (m_bTypeLocked)
        return false;
    // The new store is filled completely before the old one is deleted. A failed copy therefore
    // frees only the new store and the raster keeps its data, at the price of both being held for
    // a moment.
    std::unique_ptr<CQorStore> store(NewStore(type));
    if (!store)
        return false;
    if (m_pStore != nullptr && m_pStore->GetSize() > 0) {
        if (!store->SetSize(m_pStore->GetSize()) || !CopyStore(*m_pStore, *store))
            return false;
    }
    delete m_pStore;
    m_pStore = store.release();
    return true;
}

int CQorImageRaster::GetType() const {
    return m_pStore != nullptr ? m_pStore->GetType() : 0;
}

// Takes ownership of the store and deletes the previous one. The record is not touched, so the
// caller must make it fit the new bytes, as Move and TakePiece do.
void CQorImageRaster::AttachStore(CQorStore* store) {
    if (store == m_pStore)
        return;
    delete m_pStore;
    m_pStore = store;
}

// Hands over the bytes only: both records stay as they are, unlike Move, which also takes the
// record and resets the other one.
bool CQorImageRaster::TakeStore(CQorImageRaster& other) {
    if (&other == this)
        return false;
    AttachStore(other.DetachStore());
    return true;
}

// The caller owns the result. The record goes on describing the lines that left until it is reset
// or replaced.
CQorStore* CQorImageRaster::DetachStore() {
    CQorStore* store = m_pStore;
    m_pStore = nullptr;
    return store;
}

bool CQorImageRaster::Seek(LONGLONG offset, int origin) {
    return m_pStore != nullptr && m_pStore->Seek(offset, origin);
}

DWORD CQorImageRaster::Tell() const {
    return m_pStore != nullptr ? m_pStore->Tell() : 0;
}

DWORD CQorImageRaster::Read(void* destination, DWORD count) {
    return m_pStore != nullptr ? m_pStore->Read(destination, count) : 0;
}

DWORD CQorImageRaster::Write(const void* source, DWORD count) {
    return m_pStore != nullptr ? m_pStore->Write(source, count) : 0;
}

DWORD CQorImageRaster::ConsumingRead(void* destination, DWORD count) {
    return m_pStore != nullptr ? m_pStore->ConsumingRead(destination, count) : 0;
}

bool CQorImageRaster::SetSize(DWORD size) {
    if (size > kMaximumImageSize)
        return false;
    if (m_pStore == nullptr && (m_pStore = NewStore(2)) == nullptr)
        return false;
    if (!m_pStore->SetSize(size)) {
        CQorTrace::Get().Trace("SetSize error size=%d", static_cast<int>(size));
        return false;
    }
    // The reset must come before lBufferSize is set. For other sizes only lBufferSize changes;
    // height and bytes per line remain the caller's business.
    if (size == 0)
        ResetRecord();
    m_Record.lBufferSize = static_cast<LONG>(size);
    return true;
}

DWORD CQorImageRaster::GetSize() const {
    return m_pStore != nullptr ? m_pStore->GetSize() : 0;
}

// Ownership passes with the call, even when no list store can be made. The record does not follow:
// height and lBufferSize stay unchanged, while Append for rasters updates both.
bool CQorImageRaster::AppendStore(CQorStore* store) {
    if (store == nullptr)
        return false;
    if (m_pStore == nullptr && (m_pStore = NewStore(2)) == nullptr) {
        delete store;
        return false;
    }
    return m_pStore->Append(store);
}

DWORD CQorImageRaster::LineBytes() const {
    // A negative lSync counts as 0, which the callers that divide or move by lines test for. With
    // lSync 1000, three-sample LINE_ORDER gives 3000 bytes, while PIXEL_ORDER gives 1000 because
    // lSync then already spans all samples.
    const auto sync = static_cast<DWORD>(std::max<LONG>(m_Record.lSync, 0));
    return m_Record.lSpp == 3 && m_Record.lOrder == LINE_ORDER ? 3 * sync : sync;
}

bool CQorImageRaster::SetImageInfo(const ImageInfoRecord& record) {
    if (record.lSize != static_cast<LONG>(sizeof(ImageInfoRecord)) || record.lWidth < 1 ||
        record.lHeight < 1 || record.lBps < 1 || record.lSpp < 1)
        return false;
    ImageInfoRecord taken = record;
    taken.lXpos = 0;
    taken.lYpos = 0;
    // Lines are padded to 4 bytes: 1001 pixels of 3 samples at 8 bits are 24024 bits, plus 31 is
    // 24055, / 32 gives 751, * 4 gives 3004 bytes. The order is overwritten to match, so the size
    // below uses one plane.
    if (taken.lSync == 0) {
        const auto bits = TryMultiply<LONG>(taken.lSpp, taken.lBps, taken.lWidth);
        const auto padded = bits ? TryAdd<LONG>(*bits, 31) : std::nullopt;
        if (!padded)
            return false;
        taken.lSync = *padded / 32 * 4;
        taken.lOrder = PIXEL_ORDER;
    }
    if (taken.lSync < 0)
        return false;
    const LONG planes = taken.lSpp == 3 && taken.lOrder == LINE_ORDER ? 3 : 1;
    // Multiplied with an overflow check before anything is changed: 70000 bytes per line by 40000
    // lines exceeds a LONG and is refused.
    const auto size = TryMultiply<LONG>(taken.lSync, planes, taken.lHeight);
    if (!size)
        return false;
    // SetSize writes into m_Record, so the old record is kept to be put back on failure. The size
    // is at least 1 here, so SetSize cannot reset the new record.
    const ImageInfoRecord before = m_Record;
    m_Record = taken;
    if (!SetSize(static_cast<DWORD>(*size))) {
        m_Record = before;
        return false;
    }
    m_Record.lBufferSize = *size;
    return true;
}

bool CQorImageRaster::Append(CQorImageRaster& other) {
    if (&other == this)
        return false;
    if (other.IsEmpty())
        return true;
    const bool wasEmpty = IsEmpty();
    const ImageInfoRecord before = m_Record;
    // The first band gives the page its width, layout and resolutions. Height and size start at 0
    // so that the sums below count the band once: 0 + 128 lines, then 128 + 128. Later bands add
    // only height and bytes, so they must share the first band's layout.
    if (wasEmpty) {
        m_Record = other.m_Record;
        m_Record.lHeight = 0;
        m_Record.lBufferSize = 0;
    }
    const auto height = TryAdd<LONG>(m_Record.lHeight, other.m_Record.lHeight);
    const auto size =
        TryAdd<LONG>(static_cast<LONG>(GetSize()), static_cast<LONG>(other.GetSize()));
    if (!height || !size) {
        m_Record = before;
        return false;
    }
    if (m_pStore == nullptr && (m_pStore = NewStore(2)) == nullptr) {
        m_Record = before;
        return false;
    }
    // A long page keeps its further bands in temporary files, so that memory stays bounded.
    if ((GetSize() > kSpillSize || other.GetSize() > kSpillSize) && GetType() == 2 &&
        other.GetType() != 2 && !other.SetType(3)) {
        m_Record = before;
        return false;
    }
    // Detaching first means the band's store belongs to the receiving store from here on; the list
    // and file stores delete it themselves if they fail. In a list, a band moved to a file is
    // linked like any other block, so a long page can mix memory and file stores.
    if (!m_pStore->Append(other.DetachStore())) {
        m_Record = before;
        return false;
    }
    // The record grows only once the bytes are in, and the band's record is reset because its
    // store is gone.
    m_Record.lHeight = *height;
    m_Record.lBufferSize = *size;
    other.ResetRecord();
    return true;
}

BYTE* CQorImageRaster::GetBuffer() {
    // A file store has no address to give, so its data moves to memory first; this fails while the
    // type is locked. A list store merges its blocks instead. Either way earlier addresses go
    // stale, so fetch the buffer again after such a call.
    if (GetType() == 3 && !SetType(1))
        return nullptr;
    BYTE* buffer = m_pStore != nullptr ? m_pStore->GetBuffer() : nullptr;
    m_Record.lpBuffer = buffer;
    return buffer;
}

bool CQorImageRaster::Copy(CQorImageRaster& source) {
    if (&source == this)
        return false;
    CQorTrace& trace = CQorTrace::Get();
    ImageInfoRecord record = source.m_Record;
    // A list is not asked for its buffer, because that would merge the source's blocks. Its bytes
    // are read block by block through Read below.
    if (source.GetType() != 2) {
        record.lpBuffer = source.m_pStore != nullptr ? source.m_pStore->GetBuffer() : nullptr;
        record.lBufferSize = static_cast<LONG>(source.GetSize());
    }
    // With the old store gone, SetType has no data to carry over and just makes an empty memory
    // block.
    delete m_pStore;
    m_pStore = nullptr;
    if (!SetType(1)) {
        trace.WriteLine("CQorImageRaster::Copy SetType Failed");
        return false;
    }
    const DWORD size = source.GetSize();
    if (size > 0 && !SetSize(size)) {
        trace.Trace("CQorImageRaster::Copy SetSize Failed (%d)", static_cast<int>(size));
        return false;
    }
    m_Record = record;
    if (!source.Seek(0, 0) && size > 0) {
        trace.WriteLine("CQorImageRaster::Copy Seek Failed");
        return false;
    }
    // Reads straight into the block's memory, so no second buffer is needed, whatever kind of
    // store the source has.
    if (size > 0 && source.Read(m_pStore->GetBuffer(), size) != size) {
        trace.WriteLine("CQorImageRaster::Copy Read Failed");
        return false;
    }
    if (size > 0 && !Seek(0, 0)) {
        trace.WriteLine("CQorImageRaster::Copy Seek SEEK_SET Failed");
        return false;
    }
    if (size > 0 && !source.Seek(0, 0)) {
        trace.WriteLine("CQorImageRaster::Copy src.Seek SEEK_SET Failed");
        return false;
    }
    // The record came from the source, so the address must be replaced by this raster's own.
    m_Record.lpBuffer = m_pStore->GetBuffer();
    m_Record.lBufferSize = static_cast<LONG>(size);
    return true;
}

void CQorImageRaster::Move(CQorImageRaster& other) {
    if (&other == this)
        return;
    m_Record = other.m_Record;
    AttachStore(other.DetachStore());
    other.ResetRecord();
}

bool CQorImageRaster::CropLines(LONG first, LONG count) {
    if (count < 1 || first < 0 || count > m_Record.lHeight)
        return false;
    first = std::min(first, m_Record.lHeight - count);
    const DWORD lineBytes = LineBytes();
    // The move below needs all lines in one contiguous block, which GetBuffer provides by merging
    // or loading the store.
    BYTE* buffer = GetBuffer();
    if (buffer == nullptr || lineBytes == 0)
        return false;
    // Keeping the leading lines moves nothing.
    if (first != 0)
        std::memmove(buffer, buffer + static_cast<std::size_t>(first) * lineBytes,
                     static_cast<std::size_t>(count) * lineBytes);
    if (!m_pStore->SetSize(static_cast<DWORD>(count) * lineBytes))
        return false;
    m_Record.lHeight = count;
    m_Record.lBufferSize = count * static_cast<LONG>(lineBytes);
    return true;
}

bool CQorImageRaster::CropColumns(LONG first, LONG count) {
    if (count < 1 || first < 0 || count > m_Record.lWidth)
        return false;
    first = std::min(first, m_Record.lWidth - count);
    const bool grey = m_Record.lBps == 8 && m_Record.lSpp == 1;
    const bool colour = m_Record.lBps == 8 && m_Record.lSpp == 3;
    if (!grey && !colour)
        return true;  // other depths are left as they are
    BYTE* buffer = GetBuffer();
    if (buffer == nullptr)
        return false;
    const DWORD oldLine = LineBytes();
    const bool planes = colour && m_Record.lOrder == LINE_ORDER;
    const DWORD sampleBytes = colour && !planes ? 3 : 1;
    const DWORD keptPerPlane = static_cast<DWORD>(count) * sampleBytes;
    const DWORD planeCount = planes ? 3 : 1;
    const DWORD newLine = keptPerPlane * planeCount;
    const auto oldSync = static_cast<DWORD>(m_Record.lSync);
    for (LONG line = 0; line < m_Record.lHeight; ++line) {
        for (DWORD plane = 0; plane < planeCount; ++plane) {
            const BYTE* from = buffer + static_cast<std::size_t>(line) * oldLine + plane * oldSync +
                               static_cast<DWORD>(first) * sampleBytes;
            BYTE* to = buffer + static_cast<std::size_t>(line) * newLine + plane * keptPerPlane;
            std::memmove(to, from, keptPerPlane);
        }
    }
    if (!m_pStore->SetSize(newLine * static_cast<DWORD>(m_Record.lHeight)))
        return false;
    m_Record.lWidth = count;
    // The kept lines are packed, so any padding of the old lines is gone.
    m_Record.lSync = static_cast<LONG>(keptPerPlane);
    m_Record.lBufferSize = static_cast<LONG>(newLine) * m_Record.lHeight;
    return true;
}

bool CQorImageRaster::Repack() {
    // In LINE_ORDER each plane is a row of its own, so only PIXEL_ORDER colour counts three
    // samples per pixel.
    const LONG samples = m_Record.lSpp == 3 && m_Record.lOrder == PIXEL_ORDER ? 3 : 1;
    const auto bits = TryMultiply<LONG>(m_Record.lBps, m_Record.lWidth, samples);
    if (!bits || *bits < 1)
        return false;
    // Rounded up to whole bytes: 1001 pixels of 1 bit take 126 bytes, so a padded line of 128
    // loses 2.
    const LONG newSync = (*bits + 7) / 8;
    // Lines can only shrink here; widening them front to back would overwrite rows not yet moved.
    if (newSync > m_Record.lSync)
        return false;
    if (newSync == m_Record.lSync)
        return true;
    BYTE* buffer = GetBuffer();
    if (buffer == nullptr)
        return false;
    const DWORD planes = m_Record.lSpp == 3 && m_Record.lOrder == LINE_ORDER ? 3 : 1;
    const auto oldSync = static_cast<DWORD>(m_Record.lSync);
    // Ascending order is required, since each row lands at or before its old place. Every plane of
    // a line counts as one row.
    for (DWORD row = 0; row < static_cast<DWORD>(m_Record.lHeight) * planes; ++row)
        std::memmove(buffer + static_cast<std::size_t>(row) * newSync,
                     buffer + static_cast<std::size_t>(row) * oldSync, newSync);
    const DWORD size = static_cast<DWORD>(newSync) * planes * static_cast<DWORD>(m_Record.lHeight);
    if (!m_pStore->SetSize(size))
        return false;
    m_Record.lSync = newSync;
    m_Record.lBufferSize = static_cast<LONG>(size);
    return true;
}

bool CQorImageRaster::Invert() {
    BYTE* buffer = GetBuffer();
    if (buffer == nullptr)
        return false;
    const DWORD size = GetSize();
    // Flips every stored byte, including any padding at the line ends.
    for (DWORD i = 0; i < size; ++i)
        buffer[i] = static_cast<BYTE>(~buffer[i]);
    return true;
}

bool CQorImageRaster::TakePiece(CQorImageRaster& target) {
    if (&target == this || !target.IsEmpty() || m_pStore == nullptr || LineBytes() == 0)
        return false;
    // What comes off depends on the store: a list gives its first block without copying, a file
    // store gives nothing and the call fails.
    CQorStore* chunk = m_pStore->DetachFirstChunk();
    if (chunk == nullptr)
        return false;
    const DWORD chunkSize = chunk->GetSize();
    // Only whole lines count: a chunk of 96000 bytes at 3000 per line is 32 lines, leaving 96 of a
    // 128-line page.
    const auto lines = static_cast<LONG>(chunkSize / LineBytes());
    target.AttachStore(chunk);
    target.m_Record = m_Record;
    target.m_Record.lHeight = lines;
    target.m_Record.lBufferSize = static_cast<LONG>(chunkSize);
    m_Record.lHeight = std::max<LONG>(m_Record.lHeight - lines, 0);
    m_Record.lBufferSize = static_cast<LONG>(GetSize());
    return true;
}
