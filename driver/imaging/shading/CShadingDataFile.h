// The maker's binary shading data files: a 4-byte record count, then records of a 13-byte
// header (id, resolution numerator and denominator, data size; little-endian, no padding) and
// their data. Records are found by id and resolution (equal cross products: 1200/2 finds 600/1).
// Every read is bounded: a record that runs past the end of the file ends the search, and a
// record larger than the caller's buffer is refused.
#pragma once

#include <windows.h>

#include <cstdint>

#include "files/CQorFile.h"

struct ShadingRecordHeader {
    BYTE id = 0;
    LONG resolutionNumerator = 0;
    LONG resolutionDenominator = 0;
    DWORD dataSize = 0;
};

constexpr DWORD ShadingCountSize = 4;
constexpr DWORD ShadingHeaderSize = 13;

class CShadingDataFile : public CQorFile {
public:
    CShadingDataFile() = default;

    // Opens with the access and creation values set beforehand, then ReadFirst.
    HANDLE Open(LPCSTR fileName) override;
    // Reads the count and the first header; false when the file is not open or holds nothing.
    bool ReadFirst();
    // Steps to the first record with the wanted id and resolution; its data size goes into
    // `wanted`. False at the end of the file (or at a record that runs past it).
    bool FindEntry(ShadingRecordHeader& wanted);
    // The next record's header; false when there is none or the current one runs past the end.
    bool Next();
    // The current record's data into `buffer` of `capacity` bytes; `buffer`, or null when the
    // record is larger than the capacity, runs past the end of the file or nothing was read.
    BYTE* ReadEntry(BYTE* buffer, DWORD capacity);
    // Appends a record (the header's data size is `size`) and counts it in the file's count.
    // The file must be open for reading and writing (the file class's default). False when it
    // is not open or a read or write falls short.
    bool AppendEntry(BYTE id, LONG numerator, LONG denominator, const BYTE* data, DWORD size);

    DWORD GetRecordCount() const { return m_dwCount; }
    const ShadingRecordHeader& GetHeader() const { return m_Header; }

    // The header's bytes as they are stored, and back.
    static void EncodeHeader(const ShadingRecordHeader& header, BYTE (&bytes)[ShadingHeaderSize]);
    static ShadingRecordHeader DecodeHeader(const BYTE (&bytes)[ShadingHeaderSize]);

private:
    bool ReadHeaderAt(std::uint64_t position);
    // The current record's data lies wholly inside the file.
    bool CurrentRecordFits();

    DWORD m_dwCount = 0;
    ShadingRecordHeader m_Header;
    std::uint64_t m_qwDataPosition = 0;
};

// Two resolutions are equal when their cross products are.
inline bool SameResolution(LONG numerator1, LONG denominator1, LONG numerator2, LONG denominator2) {
    return static_cast<LONGLONG>(numerator1) * denominator2 ==
           static_cast<LONGLONG>(numerator2) * denominator1;
}
