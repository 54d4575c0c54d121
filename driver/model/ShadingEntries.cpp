// Reading, replacing and removing the records of the Tovex's stamped shading data file.
#include "model/ShadingEntries.h"

#include <cstdint>
#include <optional>
#include <span>

#include "base/ByteFields.h"
#include "base/CheckedArithmetic.h"

namespace {

namespace bf = tovex::base;

}  // namespace

HANDLE VobShadingFile::Open(LPCSTR fileName) {
    // The stamp is read even when the open failed; ReadStamp then leaves it at 0, so no value from
    // an earlier file survives.
    HANDLE handle = CShadingDataFile::Open(fileName);
    ReadStamp();
    return handle;
}

HANDLE VobShadingFile::OpenForReading(LPCSTR fileName) {
    // Both settings must be made before Open, which uses them.
    SetReadAccess().SetOpenExisting();
    return Open(fileName);
}

void VobShadingFile::ReadStamp() {
    m_dwStamp = 0;
    if (!IsOpen() || GetSize() < ShadingCountSize)
        return;
    Seek(0, FILE_BEGIN);
    BYTE bytes[ShadingCountSize] = {};
    if (Read(bytes, sizeof bytes) == sizeof bytes)
        m_dwStamp = bf::ReadLittle32(std::span<const std::uint8_t>(bytes), 0);
}

bool VobShadingFile::WriteStamp(DWORD stamp) {
    // Kept in memory even if the write fails, because ReplaceEntry writes this value again when it
    // has to start the file anew.
    m_dwStamp = stamp;
    if (!IsOpen())
        return false;
    BYTE bytes[ShadingCountSize];
    bf::WriteLittle32(std::span<std::uint8_t>(bytes), 0, stamp);
    Seek(0, FILE_BEGIN);
    return Write(bytes, sizeof bytes) == sizeof bytes;
}

// Walks the records from behind the stamp and returns the offset where the last complete one ends.
// A result of 0 means that nothing can be kept, not even the stamp.
DWORD VobShadingFile::WholeRecordsEnd() {
    const std::uint64_t size = GetSize();
    // Positions beyond 2 GB cannot be sought: such a file holds no record that is kept.
    if (size < ShadingCountSize || size > 0x7FFFFFFFu)
        return 0;
    std::uint64_t position = ShadingCountSize;
    while (position + ShadingHeaderSize <= size) {
        Seek(static_cast<LONG>(position), FILE_BEGIN);
        BYTE bytes[ShadingHeaderSize] = {};
        if (Read(bytes, sizeof bytes) != sizeof bytes)
            break;
        // Summed in 64 bits, so a damaged, huge data size cannot wrap round and seem to lie inside
        // the file.
        const std::uint64_t end = position + ShadingHeaderSize + DecodeHeader(bytes).dataSize;
        if (end > size)
            break;
        position = end;
    }
    return static_cast<DWORD>(position);
}

bool VobShadingFile::RemoveEntry(BYTE qualifier, LONG numerator, LONG denominator) {
    ShadingRecordHeader wanted{qualifier, numerator, denominator, 0};
    if (!IsOpen() || !FindEntry(wanted))
        return false;
    // FindEntry leaves the position behind the record's header.
    const DWORD dataPosition = GetPosition();
    const std::optional<DWORD> length = bf::TryAdd<DWORD>(wanted.dataSize, ShadingHeaderSize);
    // A record lies behind the stamp, so its data cannot start earlier than this; the check also
    // keeps the subtraction below from wrapping.
    if (dataPosition < ShadingHeaderSize + ShadingCountSize || !length)
        return false;
    // The cut starts at the header and covers header and data together, so the following records
    // close up without a gap.
    return RemoveRange(static_cast<LONG>(dataPosition - ShadingHeaderSize), *length, FILE_BEGIN) !=
           0xFFFFFFFFu;
}

// Removes every match, cuts off a broken tail and appends the new record. A failure after the
// removal leaves the file without this entry.
bool VobShadingFile::ReplaceEntry(const BYTE* data, BYTE qualifier, LONG numerator,
                                  LONG denominator, DWORD length) {
    if (!IsOpen() || (data == nullptr && length > 0))
        return false;
    // Each removal shortens the file, so the loop ends; a cut that fails ends it too.
    while (RemoveEntry(qualifier, numerator, denominator)) {
    }
    // A broken record would hide everything appended behind it.
    const DWORD end = WholeRecordsEnd();
    if (end != GetSize()) {
        Seek(static_cast<LONG>(end), FILE_BEGIN);
        if (!SetEndOfFile())
            return false;
    }
    // With an end of 0 the file is now empty. The stamp has to go in first, or the new record's
    // header would be taken for it.
    if (end == 0 && !WriteStamp(m_dwStamp))
        return false;
    BYTE header[ShadingHeaderSize];
    EncodeHeader({qualifier, numerator, denominator, length}, header);
    Seek(0, FILE_END);
    // A write that stops halfway leaves an incomplete record, which the next call cuts off through
    // WholeRecordsEnd.
    return Write(header, sizeof header) == sizeof header &&
           (length == 0 || Write(data, length) == length);
}

BYTE* VobShadingFile::ReadEntryIfFits(BYTE* buffer, BYTE qualifier, LONG numerator,
                                      LONG denominator, DWORD size) {
    ShadingRecordHeader wanted{qualifier, numerator, denominator, 0};
    // The stored size is compared before anything is copied, so a record larger than the buffer is
    // refused whole; a shorter one is accepted.
    if (buffer == nullptr || !IsOpen() || !FindEntry(wanted) || wanted.dataSize > size)
        return nullptr;
    return ReadEntry(buffer, size);
}
