// Reading and appending the records of a shading data file, byte-exact and bounded.
#include "imaging/shading/CShadingDataFile.h"

#include <span>

#include "base/ByteFields.h"

namespace {

namespace bf = tovex::base;

}  // namespace

// Writes field by field at fixed offsets, so the padding of the struct never reaches the file. The
// id takes byte 0, and the three 32-bit values start at 1, 5 and 9; a data size of 300 is stored
// as 2C 01 00 00.
void CShadingDataFile::EncodeHeader(const ShadingRecordHeader& header,
                                    BYTE (&bytes)[ShadingHeaderSize]) {
    std::span<std::uint8_t> out(bytes);
    out[0] = header.id;
    bf::WriteLittle32(out, 1, static_cast<std::uint32_t>(header.resolutionNumerator));
    bf::WriteLittle32(out, 5, static_cast<std::uint32_t>(header.resolutionDenominator));
    bf::WriteLittle32(out, 9, header.dataSize);
}

// The offsets must stay in step with EncodeHeader, or existing files become unreadable.
ShadingRecordHeader CShadingDataFile::DecodeHeader(const BYTE (&bytes)[ShadingHeaderSize]) {
    std::span<const std::uint8_t> in(bytes);
    ShadingRecordHeader header;
    header.id = in[0];
    header.resolutionNumerator = static_cast<LONG>(bf::ReadLittle32(in, 1));
    header.resolutionDenominator = static_cast<LONG>(bf::ReadLittle32(in, 5));
    header.dataSize = bf::ReadLittle32(in, 9);
    return header;
}

HANDLE CShadingDataFile::Open(LPCSTR fileName) {
    HANDLE handle = CQorFile::Open(fileName);
    // The result of ReadFirst is not passed on, so an empty file still opens and simply has a
    // count of 0.
    if (IsOpen()) {
        ReadFirst();
    }
    return handle;
}

bool CShadingDataFile::ReadHeaderAt(std::uint64_t position) {
    // Cleared first, so that a failed read leaves an empty header and not that of the previous
    // record.
    m_Header = {};
    // Seek takes a signed 32-bit offset, and a larger position would turn negative in the cast.
    if (position > 0x7FFFFFFFu) {
        return false;
    }
    Seek(static_cast<LONG>(position), FILE_BEGIN);
    BYTE bytes[ShadingHeaderSize] = {};
    if (Read(bytes, sizeof bytes) == 0) {
        return false;
    }
    // A partial header counts as read, its missing bytes zero.
    m_Header = DecodeHeader(bytes);
    m_qwDataPosition = position + ShadingHeaderSize;
    return true;
}

// Goes back to the first record. The count is only kept in m_dwCount: the walk through the records
// ends where the file does, not after that many steps.
bool CShadingDataFile::ReadFirst() {
    m_dwCount = 0;
    if (!IsOpen()) {
        return false;
    }
    Seek(0, FILE_BEGIN);
    BYTE count[ShadingCountSize] = {};
    if (Read(count, sizeof count) == 0) {
        return false;
    }
    m_dwCount = bf::ReadLittle32(std::span<const std::uint8_t>(count), 0);
    return ReadHeaderAt(ShadingCountSize);
}

bool CShadingDataFile::CurrentRecordFits() {
    return m_qwDataPosition + m_Header.dataSize <= GetSize();
}

// Skips the data of the current record to reach the next header. A record whose data runs past the
// end of the file stops the walk, since no header can follow it.
bool CShadingDataFile::Next() {
    if (!IsOpen() || !CurrentRecordFits()) {
        return false;
    }
    return ReadHeaderAt(m_qwDataPosition + m_Header.dataSize);
}

// The first match wins if several records share id and resolution. On success the match stays the
// current record, so ReadEntry can follow at once, and wanted.dataSize tells how large its buffer
// must be.
bool CShadingDataFile::FindEntry(ShadingRecordHeader& wanted) {
    if (!ReadFirst()) {
        return false;
    }
    while (m_Header.id != wanted.id ||
           !SameResolution(m_Header.resolutionNumerator, m_Header.resolutionDenominator,
                           wanted.resolutionNumerator, wanted.resolutionDenominator)) {
        if (!Next()) {
            return false;
        }
    }
    if (!CurrentRecordFits()) {
        return false;
    }
    wanted.dataSize = m_Header.dataSize;
    return true;
}

// Reads the data of the current record, so FindEntry or Next has to come first. A record without
// data returns the buffer unchanged, which keeps it distinct from the null of a failure.
BYTE* CShadingDataFile::ReadEntry(BYTE* buffer, DWORD capacity) {
    if (!IsOpen() || buffer == nullptr || m_Header.dataSize > capacity || !CurrentRecordFits() ||
        m_qwDataPosition > 0x7FFFFFFFu) {
        return nullptr;
    }
    Seek(static_cast<LONG>(m_qwDataPosition), FILE_BEGIN);
    if (m_Header.dataSize > 0 && Read(buffer, m_Header.dataSize) == 0) {
        return nullptr;
    }
    return buffer;
}

// Adds the record at the end without looking for an equal one, and FindEntry would go on returning
// the older. The current record is not moved to the new one.
bool CShadingDataFile::AppendEntry(BYTE id, LONG numerator, LONG denominator, const BYTE* data,
                                   DWORD size) {
    if (!IsOpen() || (data == nullptr && size > 0)) {
        return false;
    }
    DWORD count = 0;
    const DWORD fileSize = GetSize();
    if (fileSize >= ShadingCountSize) {
        Seek(0, FILE_BEGIN);
        BYTE bytes[ShadingCountSize] = {};
        if (Read(bytes, sizeof bytes) != sizeof bytes) {
            return false;
        }
        count = bf::ReadLittle32(std::span<const std::uint8_t>(bytes), 0);
    }
    BYTE header[ShadingHeaderSize];
    EncodeHeader({id, numerator, denominator, size}, header);
    // A file too short for the count is started afresh: a zero count goes in first to hold its
    // place, and the record follows directly.
    Seek(0, fileSize >= ShadingCountSize ? FILE_END : FILE_BEGIN);
    if (fileSize < ShadingCountSize) {
        BYTE zero[ShadingCountSize] = {};
        if (Write(zero, sizeof zero) != sizeof zero) {
            return false;
        }
    }
    if (Write(header, sizeof header) != sizeof header || (size > 0 && Write(data, size) != size)) {
        return false;
    }
    BYTE bytes[ShadingCountSize];
    // The count is raised last, so a failed write of header or data leaves the stored count as it
    // was.
    bf::WriteLittle32(std::span<std::uint8_t>(bytes), 0, count + 1);
    Seek(0, FILE_BEGIN);
    if (Write(bytes, sizeof bytes) != sizeof bytes) {
        return false;
    }
    m_dwCount = count + 1;
    return true;
}
